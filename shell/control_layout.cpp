#include "shell/control_layout.hpp"

#include "platform/win32/win32_text.hpp"

namespace dz::shell {

std::string layoutReport() {
    std::string report =
        "client " + std::to_string(clientWidth) + " " + std::to_string(clientHeight) + "\n";
    for (const ControlLayout& control : controlLayout) {
        const ControlPlace& place = control.place;
        report += std::to_string(control.id) + " " + std::to_string(place.x) + " " +
                  std::to_string(place.y) + " " + std::to_string(place.width) + " " +
                  std::to_string(place.height) + " " + toUtf8(platform::fromWide(control.caption)) +
                  "\n";
    }
    return report;
}

} // namespace dz::shell
