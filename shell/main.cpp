#include "shell/shell.hpp"

#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <string_view>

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

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    if (std::wstring_view(commandLine) == L"--layout") {
        return printLayout();
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitialize(nullptr); // the file dialogs use COM
    {
        dz::shell::Shell shell;
        if (shell.isOpen()) {
            // The user is asked for the files before anything else.
            dz::shell::pressButton(shell, dz::shell::newId);
            dz::shell::runMessageLoop(shell.window);
        }
    }
    CoUninitialize();
    return 0;
}
