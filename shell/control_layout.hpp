#pragma once

// Where the main window's controls stand: the one table the window is built
// from and that `DeriraZazevu.exe --layout` reports, in the figures of a
// 96-DPI screen.

#include <windows.h>

#include <string>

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

struct ControlPlace {
    int x;
    int y;
    int width;
    int height;
};

enum class ControlKind { log, pushButton, firstRadioButton, radioButton };

struct ControlLayout {
    ControlId id;
    ControlKind kind;
    const wchar_t* caption;
    ControlPlace place; // in client coordinates
};

inline constexpr DWORD mainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

inline constexpr int clientWidth = 780;
inline constexpr int clientHeight = 640;

// In tab order.
inline constexpr ControlLayout controlLayout[] = {
    {logId, ControlKind::log, L"", {5, 35, 760, 600}},
    {mergeId, ControlKind::pushButton, L"Merge", {5, 5, 120, 25}},
    {joinId, ControlKind::pushButton, L"Join", {130, 5, 120, 25}},
    {newId, ControlKind::pushButton, L"New", {260, 5, 120, 25}},
    {helpId, ControlKind::pushButton, L"Help", {390, 5, 120, 25}},
    {csubId, ControlKind::firstRadioButton, L"CSUB", {540, 5, 80, 20}},
    {cfunctionId, ControlKind::radioButton, L"CFUNCTION", {620, 5, 80, 20}},
};

// Where the control stands at this DPI with its caption in this font (null:
// the stock dialog font): the table's place scaled, and a radio button wider
// where its caption needs more room than the table gives it.
ControlPlace placeAtDpi(const ControlLayout& control, int dpi, HFONT font);

// The window laid out at a DPI within the room its client area has on the
// screen (the work area less the window's frame): the DPI the controls are
// laid out at, the screen's unless the row above the log would not fit across
// even so; the client size; and the log's place. Where the window would
// stand out of the work area, the log is made smaller by as much, and
// nothing else moves.
struct FittedLayout {
    int dpi;
    SIZE client;
    ControlPlace log;
};

FittedLayout fittedLayout(int dpi, SIZE room);

// Where the control stands in the fitted layout, in this font (null: the
// stock dialog font).
ControlPlace placeInLayout(const ControlLayout& control, const FittedLayout& layout, HFONT font);

// The room for the client area of a window of this style at this DPI in a
// work area.
SIZE clientRoom(const RECT& workArea, DWORD style, int dpi);

// "client WIDTH HEIGHT", then a line "ID X Y WIDTH HEIGHT CAPTION" per
// control, each ending in LF, at the system's DPI on the primary screen's
// work area: for scripts that click the controls.
std::string layoutReport();

} // namespace dz::shell
