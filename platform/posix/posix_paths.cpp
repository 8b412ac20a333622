#include "platform/system_path.hpp"

namespace dz::platform {

SystemPath folderOf(const SystemPath& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

SystemPath namePart(const SystemPath& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace dz::platform
