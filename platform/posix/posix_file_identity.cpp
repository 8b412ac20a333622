#include "platform/file_identity.hpp"

#include <sys/stat.h>

namespace dz::platform {

bool sameFile(const SystemPath& first, const SystemPath& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace dz::platform
