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

} // namespace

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
    int dpi = systemDpi();
    std::string report = "client " + std::to_string(atDpi(clientWidth, dpi)) + " " +
                         std::to_string(atDpi(clientHeight, dpi)) + "\n";
    for (const ControlLayout& control : controlLayout) {
        ControlPlace place = placeAtDpi(control, dpi, nullptr);
        report += std::to_string(control.id) + " " + std::to_string(place.x) + " " +
                  std::to_string(place.y) + " " + std::to_string(place.width) + " " +
                  std::to_string(place.height) + " " + toUtf8(platform::fromWide(control.caption)) +
                  "\n";
    }
    return report;
}

} // namespace dz::shell
