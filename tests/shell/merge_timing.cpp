// Times a Merge of a 256 KiB code section in the real window, from the click
// to the filled log, file and clipboard. Prints the figures; asserts nothing.

#include "tests/shell/large_elf.hpp"
#include "tests/shell/window_harness.hpp"
#include "tests/support/scratch_folder.hpp"

#include <cstdio>
#include <string>

using namespace dz;
using namespace dz::shell;
using namespace dz::shell::testing;

namespace {

double milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

} // namespace

int main() {
    test::ScratchFolder folder;
    Text input = folder.text(u"large.elf");
    Text destination = folder.text(u"large.bas");
    test::writeBytes(input, largeElf(256 * 1024));
    ScriptedDialogs scripted;
    scripted.openAnswers.push_back(input);
    scripted.saveAnswers.push_back(destination);
    Shell shell;
    shell.dialogs = scripted.dialogs();
    if (!shell.isOpen()) {
        std::fprintf(stderr, "merge_timing: the main window cannot be created\n");
        return 1;
    }
    click(GetDlgItem(shell.window.hwnd(), newId));

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    click(GetDlgItem(shell.window.hwnd(), mergeId));
    QueryPerformanceCounter(&end);
    std::vector<Text> lines = logLines(shell.window.log());
    std::string file = test::readBytes(destination);
    Text clipboard = clipboardText();
    std::printf("Merge of a 256 KiB code section: %.0f ms (%zu log lines, %zu file bytes, %zu "
                "clipboard characters)\n",
                milliseconds(start, end), lines.size(), file.size(), clipboard.size());

    return file.empty() || clipboard.empty() ? 1 : 0;
}
