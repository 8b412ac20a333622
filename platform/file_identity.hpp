#pragma once

// Whether two paths name one file, whatever their spelling: the device and
// inode on POSIX, the volume serial number and file index on Windows.
// posix/ and win32/ each implement sameFile.

#include "engine/ports.hpp"
#include "platform/files.hpp"

namespace dz::platform {

// False when either file does not exist or cannot be examined.
bool sameFile(const SystemPath& first, const SystemPath& second);
// Whether standard input is the file at the path (a file given with "<").
bool isStandardInput(const SystemPath& path);

class FileIdentityCheck final : public FileIdentity {
  public:
    bool sameFile(const Text& first, const Text& second) override {
        return platform::sameFile(systemPathOf(first), systemPathOf(second));
    }
};

} // namespace dz::platform
