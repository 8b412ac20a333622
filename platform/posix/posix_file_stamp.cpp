#include "platform/posix/posix_file_stamp.hpp"
#include "platform/file_stamp.hpp"

namespace dz::platform {

FileStamp stampOf(const SystemPath& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return stampOfInfo(info);
}

} // namespace dz::platform
