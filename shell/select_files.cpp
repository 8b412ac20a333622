#include "shell/select_files.hpp"

namespace dz::shell {

void selectFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log) {
    log.clear();
    selection.inputPath =
        dialogs.askOpenPath({u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*"});
    if (selection.inputPath.empty()) {
        return;
    }
    askDestination(selection, dialogs);
    logSelection(selection, log);
}

void askDestination(FileSelection& selection, const ShellDialogs& dialogs) {
    DestinationName destination =
        nameDestination(dialogs.askSavePath({u".BAS file", u"BAS File|*.bas|All files (*.*)|*.*"}));
    selection.outputPath = std::move(destination.outputPath);
    selection.baseName = std::move(destination.baseName);
}

void logSelection(const FileSelection& selection, LogView& log) {
    log.clear();
    log.appendLine(u"'  processing " + selection.inputPath);
    log.appendLine(u"'  saving to  " + selection.outputPath);
    log.appendLine(u" ");
    log.appendLine(u"'  Select Merge or Join to start processing");
    log.appendLine(u" ");
}

} // namespace dz::shell
