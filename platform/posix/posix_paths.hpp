#pragma once

// The parts of a POSIX path, as the files beside it are found.

#include <string>

namespace dz::platform {

// The folder of the path: "." for a bare name, "/" for a name at the root.
inline std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of the path, the file's own name.
inline std::string namePart(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace dz::platform
