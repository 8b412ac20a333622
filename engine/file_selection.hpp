#pragma once

#include "engine/base/text.hpp"

namespace dz {

// The files a conversion reads and writes, and the name its blocks carry.
struct FileSelection {
    Text inputPath;  // the ELF file; empty: nothing to convert
    Text outputPath; // the destination; empty: none
    Text baseName;   // names the Merge block and the date line
};

// The separators of a path's parts on Windows; on POSIX only "/" separates.
inline constexpr TextView windowsSeparators = u"\\/";

// The characters after the last separator.
Text filePart(TextView path, TextView separators = windowsSeparators);

struct DestinationName {
    Text outputPath;
    Text baseName;
};

// ".bas" is appended when the file part holds no "."; the base name is the
// file part before its first ".". No destination gives the base name "test".
DestinationName nameDestination(TextView chosenPath, TextView separators = windowsSeparators);

} // namespace dz
