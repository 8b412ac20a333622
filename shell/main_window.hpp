#pragma once

#include "engine/base/text.hpp"
#include "shell/control_layout.hpp"
#include "shell/owned_handles.hpp"

#include <windows.h>

#include <functional>
#include <vector>

namespace dz::shell {

// The program's window with the controls of controlLayout at the screen's DPI, fitted to and
// centred on the screen's work area (fittedLayout), shown, "CSUB" selected, open to dropped files.
// It destroys the window, and then the log's font, when it goes. It stays where it is: the window
// procedure holds its address.
class MainWindow {
  public:
    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // False when the window could not be created.
    bool isOpen() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_.get(); }
    // The log control now in place: clearing the log replaces it.
    HWND log() const { return GetDlgItem(hwnd_.get(), logId); }

    // Gives the control the focus, and gives it back to it whenever the window
    // is activated again, until the focus moves on.
    void focus(int controlId);

    std::function<void(int buttonId)> onButton;          // a click on a push button
    std::function<void(std::vector<Text> paths)> onDrop; // files dropped onto the window

    // For the window procedure: on deactivation, the control with the focus
    // is remembered; on activation it gets the focus again (false: none was).
    void rememberFocus();
    bool restoreFocus();
    // For the window procedure: the window went to a screen of this DPI; the
    // system suggests its new place.
    void followDpi(int dpi, const RECT& suggested);

  private:
    OwnedFont logFont_; // these outlive the window, whose controls use them
    OwnedFont guiFont_; // none at the system's DPI: the stock font serves
    OwnedWindow hwnd_;
    int focusId_ = 0; // the control to focus on activation; 0: none
};

bool isCsubSelected(const MainWindow& window);

// Runs until the window is asked to close; the window itself stays.
void runMessageLoop(const MainWindow& window);

} // namespace dz::shell
