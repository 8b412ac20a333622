#pragma once

#include "engine/watch/file_stamp.hpp"
#include "platform/system_path.hpp"

namespace dz::platform {

// The file's identity, size and time of its last write, its links followed;
// a file that cannot be examined does not exist. posix/ and win32/ each
// implement it.
FileStamp stampOf(const SystemPath& path);

} // namespace dz::platform
