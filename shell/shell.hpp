#pragma once

// The program's process-wide records and the operations behind its buttons.

#include "engine/file_selection.hpp"
#include "platform/local_clock.hpp"
#include "shell/file_ports.hpp"
#include "shell/log_view.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_dialogs.hpp"
#include "shell/window_clipboard.hpp"

#include <vector>

namespace dz::shell {

// Opens the main window and binds its buttons; the window goes with the shell,
// which stays where it is: the buttons hold its address.
struct Shell {
    Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // False when the main window could not be created.
    bool isOpen() const { return window.isOpen(); }

    ShellDialogs dialogs = systemDialogs();
    FileSelection selection;
    MainWindow window;
    RichEditLog log{window.log()};
    FileInput input;
    FileDestination destination;
    FileIdentityCheck identity;
    platform::LocalClock clock;
    WindowClipboard clipboard{window.hwnd()};
    bool busy = false; // a button's or a drop's operation is under way
};

// What a click on the button with this id does: "Merge", "Join", "New" or
// "Help". After New's dialogs and the Help box the button has the focus again.
// Nothing, while another operation is under way.
void pressButton(Shell& shell, int buttonId);

// Files dropped onto the window: the first becomes the input (takeFiles).
void dropFiles(Shell& shell, const std::vector<Text>& paths);

// Before the message loop: the files of the command line, the input and
// perhaps the destination, are taken (takeFiles); without any, New's dialogs
// ask for them, and for a refused input the open dialog asks for another,
// keeping the destination given. Then "Merge" has the focus.
void startUp(Shell& shell, const std::vector<Text>& files);

} // namespace dz::shell
