#pragma once

// Paths as the system names files, and their parts. posix/ and win32/ each
// implement these functions.

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"

#include <string>
#include <string_view>

namespace dz::platform {

// A path as the system names files (the bytes as given on POSIX, UTF-16 on
// Windows), and the separators of its parts, in text and in a command line
// argument's bytes. The engine's text form of a path only names and shows
// files.
#ifdef _WIN32
using SystemPath = Text;
inline constexpr TextView pathSeparators = u"\\/";
inline constexpr std::string_view argumentSeparators = "\\/";
#else
using SystemPath = std::string;
inline constexpr TextView pathSeparators = u"/";
inline constexpr std::string_view argumentSeparators = "/";
#endif

// The system path of a command line argument (UTF-8 on Windows, where the
// arguments arrive wide; the bytes as given elsewhere).
SystemPath argumentPath(const std::string& argument);

// The system path of a path the engine holds as text.
SystemPath systemPathOf(const Text& path);

// The folder of the path: "." for a bare name, the root for a name at the
// root (on Windows also a drive's own folder, "C:" for a drive-relative name).
SystemPath folderOf(const SystemPath& path);

// The last part of the path, the file's own name.
SystemPath namePart(const SystemPath& path);

// Whether the path can take a document as a file: it names a regular file or
// nothing yet; else why not: it names a folder (or ends in a separator), a
// FIFO, a socket or a device, its links followed. Opens nothing, so that no
// FIFO is waited on.
Outcome takesAFile(const SystemPath& path);

} // namespace dz::platform
