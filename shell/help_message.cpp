#include "shell/help_message.hpp"

#include <array>

namespace dz::shell {

namespace {

constexpr std::array<TextView, 17> helpLines = {
    u"When choosing the name of the file for the Basic output, ",
    u"if you don't specify any extension, '.BAS' will be appended automatically.",
    u"",
    u"Choose 'Join' Or 'Merge' To define the output format",
    u"'Join' is typically used For individual CFunctions, each function in the .ELF file",
    u"is given its own header, all the CFunctions are output to a single file but can",
    u"then be copied and pasted as required. When 'Join' is chosen the 'main' function",
    u"is a dummy and is NOT included in the output.",
    u"'Merge' is used For CFunctions such as drivers where one C function can",
    u"be called from another.",
    u"",
    u"You can rerun with the same input and destination files",
    u"by selecting 'Join' or 'Merge' again.",
    u"",
    u"'New' will allow you to select different source (ELF) and destination (BAS) files.",
    u"",
    u"As well as writing to the destination BAS file, the output is copied to the clipboard.",
};

} // namespace

Text helpText() {
    Text text(helpLines.front());
    for (std::size_t k = 1; k < helpLines.size(); ++k) {
        text += u"\r\n";
        text += helpLines[k];
    }
    return text;
}

void showHelp(const ShellDialogs& dialogs) {
    dialogs.showMessage(helpText(), u"Help:");
}

} // namespace dz::shell
