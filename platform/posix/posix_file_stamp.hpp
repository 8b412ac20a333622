#pragma once

#include "engine/watch/file_stamp.hpp"

#include <sys/stat.h>

namespace dz::platform {

// The stamp of a file the system has examined.
inline FileStamp stampOfInfo(const struct stat& info) {
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace dz::platform
