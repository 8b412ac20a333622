#pragma once

// The window's figures are those of a 96-DPI screen; they are scaled to the
// screen the window stands on, which the manifest says the program follows.

#include <windows.h>

namespace dz::shell {

inline constexpr int designDpi = 96;

// The DPI of the screen as the system reports it to the program (that of
// the primary screen).
int systemDpi();

// The DPI of the screen the window stands on; the system's where the system
// cannot tell one screen from another.
int windowDpi(HWND hwnd);

// A 96-DPI figure at this DPI.
inline int atDpi(int value, int dpi) {
    return MulDiv(value, dpi, designDpi);
}

// The outer size of a window of this style (no menu, no extended style)
// whose client area is this size at this DPI.
SIZE outerSize(SIZE client, DWORD style, int dpi);

// The stock dialog font (DEFAULT_GUI_FONT), made anew at another DPI than the
// system's; null at the system's, where the stock font serves.
HFONT guiFontForDpi(int dpi);

} // namespace dz::shell
