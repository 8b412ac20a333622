#include "shell/dropped_files.hpp"

#include "platform/win32/win32_text.hpp"

namespace dz::shell {

std::vector<Text> droppedPaths(HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<Text> paths;
    paths.reserve(count);
    for (UINT k = 0; k < count; ++k) {
        std::vector<wchar_t> path(DragQueryFileW(drop, k, nullptr, 0) + 1);
        DragQueryFileW(drop, k, path.data(), static_cast<UINT>(path.size()));
        paths.push_back(platform::fromWide(path.data()));
    }
    return paths;
}

} // namespace dz::shell
