#pragma once

// The push button that Return presses, as a dialog keeps it: the one styled
// BS_DEFPUSHBUTTON. The main window answers DM_GETDEFID and DM_SETDEFID with
// it, which IsDialogMessage asks and tells.

#include <windows.h>

namespace dz::shell {

// 0: no push button is the default.
void setDefaultButton(HWND window, int buttonId);

// DM_GETDEFID's answer: the id with DC_HASDEFID, or 0 when there is none.
LRESULT defaultButtonReply(HWND window);

// The push button with the focus becomes the default, however it got the
// focus; with the focus elsewhere, none is.
void defaultToFocusedButton(HWND window);

} // namespace dz::shell
