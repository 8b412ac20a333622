// Times a Merge of a 256 KiB code section in the real window, from the click
// to the filled log, file and clipboard, and for comparison the same log lines
// inserted into the control one at a time. Prints the figures; asserts nothing.

#include "large_elf.hpp"
#include "window_harness.hpp"

#include "win32_text.hpp"

#include <cstdio>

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

bool writeFile(const Text& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileW(platform::wideChars(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              0, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

} // namespace

int main() {
    TemporaryFolder folder;
    Text input = folder.path(u"large.elf");
    Text destination = folder.path(u"large.bas");
    if (!writeFile(input, largeElf(256 * 1024))) {
        std::fprintf(stderr, "merge_timing: cannot write %s\n", toUtf8(input).c_str());
        return 1;
    }
    ScriptedDialogs scripted;
    scripted.openAnswers.push_back(input);
    scripted.saveAnswers.push_back(destination);
    Shell shell;
    shell.dialogs = scripted.dialogs();
    if (!openShell(shell)) {
        std::fprintf(stderr, "merge_timing: the main window cannot be created\n");
        return 1;
    }
    click(GetDlgItem(shell.window.hwnd, newId));

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    click(GetDlgItem(shell.window.hwnd, mergeId));
    QueryPerformanceCounter(&end);
    std::vector<Text> lines = logLines(shell.window.log);
    std::string file = testing::fileBytes(destination);
    Text clipboard = clipboardText();
    std::printf("Merge of a 256 KiB code section: %.0f ms (%zu log lines, %zu file bytes, %zu "
                "clipboard characters)\n",
                milliseconds(start, end), lines.size(), file.size(), clipboard.size());

    closeShell(shell);
    return file.empty() || clipboard.empty() ? 1 : 0;
}
