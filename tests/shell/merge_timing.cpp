// Times a Merge of a 256 KiB code section in the real window, from the click
// to the filled log, file and clipboard, and for comparison the same log lines
// inserted into the control one at a time. Prints the figures; asserts nothing.

#include "tests/shell/window_harness.hpp"
#include "tests/support/elf_builder.hpp"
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

// A code section of codeBytes (a multiple of 4096) at 9D000000 holding
// functions of 1024 words, the last one "main", each calling the one before it
// with an absolute jal.
std::vector<std::uint8_t> largeElf(std::uint32_t codeBytes) {
    constexpr std::uint32_t textAddress = 0x9D000000;
    constexpr std::uint32_t functionBytes = 4096;
    std::uint32_t functions = codeBytes / functionBytes;
    std::vector<std::uint32_t> words;
    std::vector<test::ElfSymbol> symbols;
    for (std::uint32_t f = 0; f < functions; ++f) {
        std::uint32_t callee = textAddress + (f == 0 ? 0 : f - 1) * functionBytes;
        for (std::uint32_t w = 0; w < functionBytes / 4; ++w) {
            words.push_back(w % 16 == 3 ? 0x0C000000 | (callee >> 2 & 0x03FFFFFF) : 0x24840000 + w);
        }
        symbols.push_back({f + 1 == functions ? "main" : "f" + std::to_string(f),
                           textAddress + f * functionBytes});
    }
    return test::buildElf(textAddress, words, symbols).bytes;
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
