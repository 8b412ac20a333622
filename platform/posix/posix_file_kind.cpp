#include "platform/files.hpp"
#include "platform/posix/posix_system_error.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace dz::platform {

std::optional<Text> notAFile(const SystemPath& path) {
    if (path.ends_with('/')) {
        return systemReason(EISDIR);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt; // made new, or refused with its reason when opened
    }
    if (S_ISDIR(info.st_mode)) {
        return systemReason(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return u"not a regular file";
    }
    return std::nullopt;
}

} // namespace dz::platform
