#pragma once

#include "shell/control_layout.hpp"
#include "shell/owned_handles.hpp"

#include <windows.h>

#include <functional>

namespace dz::shell {

// The program's window with the controls of controlLayout, centred on the screen, shown,
// "CSUB" selected. It destroys the window, and then the log's font, when it
// goes. It stays where it is: the window procedure holds its address.
class MainWindow {
  public:
    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // False when the window could not be created.
    bool isOpen() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_.get(); }
    HWND log() const { return log_; }

    std::function<void(int buttonId)> onButton; // a click on a push button

  private:
    OwnedFont logFont_; // outlives the window, whose log uses it
    OwnedWindow hwnd_;
    HWND log_ = nullptr; // a child: destroyed with the window
};

bool isCsubSelected(const MainWindow& window);

// Runs until the window is asked to close; the window itself stays.
void runMessageLoop(const MainWindow& window);

} // namespace dz::shell
