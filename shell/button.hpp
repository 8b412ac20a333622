#pragma once

#include "shell/control_layout.hpp"

#include <windows.h>

namespace dz::shell {

HWND createPushButton(HWND parent, int id, const wchar_t* caption, ControlPlace place);

// groupStart: the first radio button of its group.
HWND createRadioButton(HWND parent, int id, const wchar_t* caption, ControlPlace place,
                       bool groupStart);

bool isChecked(HWND radioButton);

} // namespace dz::shell
