// Times reruns in the real program: starts DeriraZazevu.exe with an ELF file
// and a destination on its command line, presses "Merge" RUNS times, "Join"
// once, "Merge" again (a log that differs from the one before throughout) and
// then "New", from another process as a click would, and prints for
// each run the time from the press to the filled log, file and clipboard (the
// press returns when the window has done its work) with the program's working
// set then and at its peak, and for New the time to its open dialog. Asserts
// nothing.
// Usage: rerun_timing EXE ELF BAS RUNS

#include "platform/win32/win32_text.hpp"
#include "shell/control_layout.hpp"
#include "tests/shell/timing.hpp"
#include "tests/shell/window_harness.hpp"

#include <richedit.h>

#include <cstdio>
#include <string>

using namespace dz;
using namespace dz::shell;
using namespace dz::shell::testing;

namespace {

constexpr DWORD waitMilliseconds = 60000;

struct Search {
    DWORD process;
    const wchar_t* title;
    HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (process == search->process && IsWindowVisible(hwnd) &&
        std::wstring(title) == search->title) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The process's visible top-level window with this title, once it shows.
HWND waitForWindow(DWORD process, const wchar_t* title) {
    for (DWORD waited = 0; waited < waitMilliseconds; waited += 5) {
        Search search{process, title};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        Sleep(5);
    }
    return nullptr;
}

long long fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// Presses the button as a click does and returns when the window has handled
// it, or false after the wait.
bool press(HWND button) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10 * waitMilliseconds,
                               &result) != 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fputs("usage: rerun_timing EXE ELF BAS RUNS\n", stderr);
        return 2;
    }
    std::wstring elf = argv[2], bas = argv[3];
    int runs = std::stoi(argv[4]);
    std::wstring commandLine =
        L"\"" + std::wstring(argv[1]) + L"\" \"" + elf + L"\" \"" + bas + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION program{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program)) {
        std::fprintf(stderr, "rerun_timing: the program cannot be started\n");
        return 1;
    }
    int status = 1;
    if (HWND main = waitForWindow(program.dwProcessId, L"DeriraZazevu")) {
        WaitForInputIdle(program.hProcess, waitMilliseconds);
        status = 0;
        for (int run = 1; run <= runs + 2 && status == 0; ++run) {
            bool join = run == runs + 1;
            DeleteFileW(bas.c_str());
            LARGE_INTEGER start = now();
            bool done = press(GetDlgItem(main, join ? joinId : mergeId));
            double elapsed = millisecondsSince(start);
            auto lines = SendMessageW(GetDlgItem(main, logId), EM_GETLINECOUNT, 0, 0);
            std::size_t clipboard = clipboardText().size();
            long long file = fileSize(bas);
            WorkingSet memory = workingSet(program.hProcess);
            std::printf("%s %2d: %6.0f ms (%ld log lines, %lld file bytes, %zu clipboard "
                        "characters; working set %.0f MiB, peak %.0f MiB)\n",
                        join ? "Join " : "Merge", run, elapsed, static_cast<long>(lines), file,
                        clipboard, memory.now, memory.peak);
            std::fflush(stdout);
            status = done && file > 0 && clipboard > 0 ? 0 : 1;
        }
        auto lines = SendMessageW(GetDlgItem(main, logId), EM_GETLINECOUNT, 0, 0);
        LARGE_INTEGER start = now();
        PostMessageW(GetDlgItem(main, newId), BM_CLICK, 0, 0);
        HWND dialog = waitForWindow(program.dwProcessId, L".ELF file");
        double elapsed = millisecondsSince(start);
        std::printf("New's open dialog: %.0f ms (the log held %ld lines)\n", elapsed,
                    static_cast<long>(lines));
        if (dialog == nullptr) {
            status = 1;
        } else {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(program.hProcess, waitMilliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(program.hProcess, 1);
        status = 1;
    }
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    return status;
}
