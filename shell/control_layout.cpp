#include "shell/control_layout.hpp"

#include "platform/win32/win32_text.hpp"
#include "shell/dpi.hpp"

#include <commctrl.h>

#include <algorithm>

namespace dz::shell {

namespace {

// The width the button's caption needs in this font, as the button itself
// tells it; 0 where it cannot.
int idealWidth(const ControlLayout& control, HFONT font) {
    HWND button = CreateWindowExW(0, L"Button", control.caption, WS_POPUP | BS_AUTORADIOBUTTON, 0,
                                  0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (button == nullptr) {
        return 0;
    }
    HGDIOBJ shown = font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
    SIZE ideal{0, 0};
    if (!SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
        ideal.cx = 0;
    }
    DestroyWindow(button);
    return static_cast<int>(ideal.cx);
}

// The row above the log, to the right edge of its last control, with a
// margin; and the least the window keeps: the row and a log of a few lines.
constexpr int rowWidth = 705;
constexpr int leastHeight = 140;
constexpr int leastLogWidth = 200;
constexpr int leastLogHeight = 100;
// Below this the controls' captions would not be legible.
constexpr int leastDpi = 48;

const ControlLayout& logLayout() {
    return controlLayout[0];
}

} // namespace

FittedLayout fittedLayout(int dpi, SIZE room) {
    int fitted = dpi;
    while (fitted > leastDpi &&
           (atDpi(rowWidth, fitted) > room.cx || atDpi(leastHeight, fitted) > room.cy)) {
        --fitted;
    }
    const ControlPlace& log = logLayout().place;
    FittedLayout layout{fitted,
                        {atDpi(clientWidth, fitted), atDpi(clientHeight, fitted)},
                        {atDpi(log.x, fitted), atDpi(log.y, fitted), atDpi(log.width, fitted),
                         atDpi(log.height, fitted)}};
    if (int excess = layout.client.cx - room.cx; excess > 0) {
        int shrink = std::min(excess, layout.log.width - atDpi(leastLogWidth, fitted));
        layout.client.cx -= std::max(shrink, 0);
        layout.log.width -= std::max(shrink, 0);
    }
    if (int excess = layout.client.cy - room.cy; excess > 0) {
        int shrink = std::min(excess, layout.log.height - atDpi(leastLogHeight, fitted));
        layout.client.cy -= std::max(shrink, 0);
        layout.log.height -= std::max(shrink, 0);
    }
    return layout;
}

ControlPlace placeInLayout(const ControlLayout& control, const FittedLayout& layout, HFONT font) {
    return control.kind == ControlKind::log ? layout.log : placeAtDpi(control, layout.dpi, font);
}

SIZE clientRoom(const RECT& workArea, DWORD style, int dpi) {
    SIZE frame = outerSize({0, 0}, style, dpi);
    return {workArea.right - workArea.left - frame.cx, workArea.bottom - workArea.top - frame.cy};
}

ControlPlace placeAtDpi(const ControlLayout& control, int dpi, HFONT font) {
    const ControlPlace& place = control.place;
    ControlPlace scaled{atDpi(place.x, dpi), atDpi(place.y, dpi), atDpi(place.width, dpi),
                        atDpi(place.height, dpi)};
    if (control.kind == ControlKind::firstRadioButton || control.kind == ControlKind::radioButton) {
        scaled.width = std::max(scaled.width, idealWidth(control, font));
    }
    return scaled;
}

std::string layoutReport() {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    FittedLayout layout = fittedLayout(systemDpi(), clientRoom(work, mainWindowStyle, systemDpi()));
    std::string report = "client " + std::to_string(layout.client.cx) + " " +
                         std::to_string(layout.client.cy) + "\n";
    for (const ControlLayout& control : controlLayout) {
        ControlPlace place = placeInLayout(control, layout, nullptr);
        report += std::to_string(control.id) + " " + std::to_string(place.x) + " " +
                  std::to_string(place.y) + " " + std::to_string(place.width) + " " +
                  std::to_string(place.height) + " " + toUtf8(platform::fromWide(control.caption)) +
                  "\n";
    }
    return report;
}

} // namespace dz::shell
