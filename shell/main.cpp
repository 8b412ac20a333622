#include "shell/command_line.hpp"
#include "shell/shell.hpp"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <string>

namespace {

// "--layout": the controls' places on standard output, for the end-to-end test.
int printLayout() {
    std::string report = dz::shell::layoutReport();
    DWORD written = 0;
    bool ok = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(),
                        static_cast<DWORD>(report.size()), &written, nullptr) &&
              written == report.size();
    return ok ? 0 : 1;
}

} // namespace

// "DeriraZazevu.exe FILE.elf [FILE.bas]", as "Open with" or a shortcut
// starts it; further arguments are ignored.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<dz::Text> files = dz::shell::commandLineArguments(GetCommandLineW());
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (files == std::vector<dz::Text>{u"--layout"}) {
        return printLayout(); // the radio buttons' room is measured in their own font
    }
    files.resize(std::min<std::size_t>(files.size(), 2));
    for (dz::Text& file : files) {
        file = dz::shell::absolutePath(file);
    }
    CoInitialize(nullptr); // the file dialogs use COM
    {
        dz::shell::Shell shell;
        if (shell.isOpen()) {
            // The user is asked for the files not given before anything else.
            dz::shell::startUp(shell, files);
            dz::shell::runMessageLoop(shell.window);
        }
    }
    CoUninitialize();
    return 0;
}
