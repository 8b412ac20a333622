#include "platform/posix/posix_system_error.hpp"
#include "platform/system_path.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace dz::platform {

Outcome takesAFile(const SystemPath& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A name ending in "/" is a folder's, and there is none to hold a
        // file; anything else is made new, or refused when it is opened.
        return path.ends_with('/') ? systemFailure(errno) : Outcome::success();
    }
    if (path.ends_with('/') && !S_ISDIR(info.st_mode)) {
        return systemFailure(ENOTDIR);
    }
    if (S_ISDIR(info.st_mode)) {
        return systemFailure(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return Outcome::failure(u"not a regular file");
    }
    return Outcome::success();
}

} // namespace dz::platform
