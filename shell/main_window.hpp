#pragma once

#include <windows.h>

#include <functional>

namespace dz::shell {

enum ControlId : int {
    logId = 1,
    mergeId = 5,
    joinId = 6,
    newId = 7,
    helpId = 8,
    csubId = 9,
    cfunctionId = 10,
};

struct MainWindow {
    HWND hwnd = nullptr;
    HWND log = nullptr;
    HWND csub = nullptr;
    HFONT logFont = nullptr;
    std::function<void(int buttonId)> onButton; // a click on a push button
};

// Creates the window centred on the screen with its seven controls, "CSUB"
// selected, and shows it. The window must stay where it is while open. False
// when the window cannot be created.
bool openMainWindow(MainWindow& window);

void closeMainWindow(MainWindow& window);

bool isCsubSelected(const MainWindow& window);

// Runs until the window is asked to close; the window itself stays.
void runMessageLoop(const MainWindow& window);

} // namespace dz::shell
