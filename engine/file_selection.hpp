#pragma once

#include "engine/text.hpp"

namespace dz {

// The files a conversion reads and writes, and the name its blocks carry.
struct FileSelection {
    Text inputPath;  // the ELF file; empty: nothing to convert
    Text outputPath; // the destination; empty: none
    Text baseName;   // names the Merge block and the date line
};

// The characters after the last "\" or "/".
Text filePart(TextView path);

struct DestinationName {
    Text outputPath;
    Text baseName;
};

// ".bas" is appended when the file part holds no "."; the base name is the
// file part before its first ".". No destination gives the base name "test".
DestinationName nameDestination(TextView chosenPath);

} // namespace dz
