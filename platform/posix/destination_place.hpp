#pragma once

#include "engine/base/outcome.hpp"
#include "platform/posix/posix_descriptor.hpp"

#include <string>

namespace dz::platform {

// Where a destination's file lives once every symbolic link on its path is
// followed: its folder, opened, and its name there (which may not exist yet).
// The links are followed here, part by part, rather than by the kernel, so
// that another user's link in a folder anyone may write to (a sticky /tmp) is
// refused wherever it stands in the path, the folders above the file too.
struct DestinationPlace {
    Descriptor folder;      // open for reading, as a folder
    std::string folderPath; // the folder's path, made of folders only
    std::string name;
    Outcome outcome = Outcome::success(); // why there is no such place

    // The file's whole path, its links followed.
    std::string path() const;
};

DestinationPlace placeOfDestination(const std::string& path);

} // namespace dz::platform
