// Times a Merge in the real window, from the click to the filled log, file
// and clipboard, beside the bare rich edit of the log given the same text in
// one insertion, each with its process's working set. Prints the figures;
// asserts nothing.
//   merge_timing            a generated program of 256 KiB of code
//   merge_timing ELF        that program
// Then the same text goes into a fresh control of the log at once, into one
// made as the log's was before its scroll bars stayed, and into one as the log
// fills it, each in a process of its own (merge_timing --bare TEXT,
// --bare-bars-as-needed TEXT, --log TEXT), so that no measurement holds
// another's memory.

#include "platform/win32/win32_text.hpp"
#include "shell/dpi.hpp"
#include "shell/log_view.hpp"
#include "tests/shell/large_elf.hpp"
#include "tests/shell/timing.hpp"
#include "tests/shell/window_harness.hpp"
#include "tests/support/scratch_folder.hpp"

#include <richedit.h>

#include <cstdio>
#include <string>
#include <utility>

using namespace dz;
using namespace dz::shell;
using namespace dz::shell::testing;

namespace {

// "working set W MiB, peak P MiB" of this process.
std::string workingSetText() {
    WorkingSet memory = workingSet(GetCurrentProcess());
    char text[96];
    std::snprintf(text, sizeof(text), "working set %.0f MiB, peak %.0f MiB", memory.now,
                  memory.peak);
    return text;
}

enum class Fill { atOnce, atOnceBarsAsNeeded, asTheLog };

const std::pair<const wchar_t*, Fill> fills[] = {
    {L"--bare", Fill::atOnce},
    {L"--bare-bars-as-needed", Fill::atOnceBarsAsNeeded},
    {L"--log", Fill::asTheLog},
};

const char* fillName(Fill fill) {
    switch (fill) {
    case Fill::atOnce:
        return "the bare rich edit, the same text at once";
    case Fill::atOnceBarsAsNeeded:
        return "the bare rich edit with scroll bars as needed, at once";
    case Fill::asTheLog:
        return "the log's filling of its control, the same text";
    }
    return "";
}

// The log's control as it was made before its scroll bars stayed: each bar
// shown only while the text needs it.
HWND controlWithBarsAsNeeded(HWND parent, ControlPlace place) {
    LoadLibraryW(L"RICHED20.DLL");
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    HWND control =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit20W", L"", style, place.x, place.y, place.width,
                        place.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    return control;
}

// The text in the log's font and window size, until it is painted: inserted
// at once as a plain edit would be, or as the log fills its control.
int timeControl(const Text& textFile, Fill fill) {
    Text text = fromUtf8(test::readBytes(textFile));
    HWND window =
        CreateWindowExW(0, L"Static", L"bare rich edit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        800, 680, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND control = fill == Fill::atOnceBarsAsNeeded
                       ? controlWithBarsAsNeeded(window, controlLayout[0].place)
                       : createLogControl(window, logId, controlLayout[0].place);
    HFONT font = createLogFont(systemDpi());
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    UpdateWindow(window);
    RichEditLog log{control};
    LARGE_INTEGER start = now();
    if (fill == Fill::asTheLog) {
        for (std::size_t from = 0, end = 0; end != Text::npos; from = end + 1) {
            end = text.find(u'\n', from);
            log.appendLine(TextView(text).substr(from, end == Text::npos ? end : end - from));
        }
        log.flush();
    } else {
        SendMessageW(control, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(platform::wideChars(text)));
    }
    UpdateWindow(control);
    double elapsed = millisecondsSince(start);
    std::printf("  %s: %.0f ms (%ld lines; %s)\n", fillName(fill), elapsed,
                static_cast<long>(SendMessageW(control, EM_GETLINECOUNT, 0, 0)),
                workingSetText().c_str());
    std::fflush(stdout);
    DestroyWindow(window);
    DeleteObject(font);
    return 0;
}

int runChild(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        return 1;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(status);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    for (const auto& [option, fill] : fills) {
        if (argc == 3 && std::wstring(argv[1]) == option) {
            return timeControl(platform::fromWide(argv[2]), fill);
        }
    }
    test::ScratchFolder folder;
    Text input = folder.text(u"large.elf");
    Text destination = folder.text(u"large.bas");
    std::string program = "a 256 KiB code section";
    if (argc == 2) {
        input = platform::fromWide(argv[1]);
        program = toUtf8(input);
    } else {
        test::writeBytes(input, largeElf(256 * 1024));
    }
    ScriptedDialogs scripted;
    scripted.openAnswers.push_back(input);
    scripted.saveAnswers.push_back(destination);
    Text logText;
    {
        Shell shell;
        shell.dialogs = scripted.dialogs();
        if (!shell.isOpen()) {
            std::fprintf(stderr, "merge_timing: the main window cannot be created\n");
            return 1;
        }
        click(GetDlgItem(shell.window.hwnd(), newId));

        LARGE_INTEGER start = now();
        click(GetDlgItem(shell.window.hwnd(), mergeId));
        double elapsed = millisecondsSince(start);
        logText = controlText(shell.window.log());
        std::size_t lines = logLines(shell.window.log()).size();
        std::size_t file = test::readBytes(destination).size();
        std::size_t clipboard = clipboardText().size();
        std::printf("Merge of %s: %.0f ms (%zu log lines, %zu characters; %zu file bytes, %zu "
                    "clipboard characters; %s)\n",
                    program.c_str(), elapsed, lines, logText.size(), file, clipboard,
                    workingSetText().c_str());
        std::fflush(stdout);
        if (file == 0 || clipboard == 0) {
            return 1;
        }
    }
    Text textFile = folder.text(u"log.txt");
    test::writeBytes(textFile, toUtf8(logText));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    int status = 0;
    for (const auto& [option, fill] : fills) {
        status |= runChild(L"\"" + std::wstring(self) + L"\" " + option + L" \"" +
                           std::wstring(platform::wideChars(textFile)) + L"\"");
    }
    return status;
}
