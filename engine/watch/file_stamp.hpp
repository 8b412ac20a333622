#pragma once

#include <cstdint>

namespace dz {

// What a file looks like from outside: a write, a replacement by rename, a
// deletion and a new file each change it.
struct FileStamp {
    bool exists = false;
    std::uint64_t volume = 0; // device, or volume serial number
    std::uint64_t file = 0;   // inode, or file index
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's units
    bool operator==(const FileStamp&) const = default;
};

} // namespace dz
