#include "shell.hpp"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitialize(nullptr); // the file dialogs use COM
    {
        dz::shell::Shell shell;
        if (dz::shell::openShell(shell)) {
            // The user is asked for the files before anything else.
            dz::shell::pressButton(shell, dz::shell::newId);
            dz::shell::runMessageLoop(shell.window);
        }
        dz::shell::closeShell(shell);
    }
    CoUninitialize();
    return 0;
}
