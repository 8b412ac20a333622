#pragma once

// Whether two paths name one file, whatever their spelling: the device and
// inode on POSIX, the volume serial number and file index on Windows.
// posix/ and win32/ each implement sameFile.

#include "platform/system_path.hpp"

namespace dz::platform {

// False when either file does not exist or cannot be examined.
bool sameFile(const SystemPath& first, const SystemPath& second);
// Whether standard input is the file at the path (a file given with "<").
bool isStandardInput(const SystemPath& path);
// Whether the path is another name of a standard stream rather than a file
// of its own: a link or device (/dev/stdout, /dev/fd/0) that leads to the
// file, pipe or terminal the stream is. False on Windows, whose files have
// no such names (CONOUT$ is a device, refused as one).
bool namesStandardOutput(const SystemPath& path);
bool namesStandardInput(const SystemPath& path);

} // namespace dz::platform
