#pragma once

// The program's process-wide records and the operations behind its buttons.

#include "file_identity.hpp"
#include "file_selection.hpp"
#include "files.hpp"
#include "log_view.hpp"
#include "main_window.hpp"
#include "shell_dialogs.hpp"
#include "win32_clipboard.hpp"

namespace dz::shell {

struct Shell {
    ShellDialogs dialogs = systemDialogs();
    FileSelection selection;
    MainWindow window;
    RichEditLog log;
    platform::FileInput input;
    platform::FileDestination destination;
    platform::FileIdentityCheck identity;
    platform::LocalClock clock;
    platform::WindowClipboard clipboard;
};

// Opens the main window and binds its buttons. The shell must stay where it
// is until closeShell.
bool openShell(Shell& shell);

// What a click on the button with this id does: "Merge", "Join", "New" or
// "Help".
void pressButton(Shell& shell, int buttonId);

void closeShell(Shell& shell);

} // namespace dz::shell
