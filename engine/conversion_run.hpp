#pragma once

#include "block_emission.hpp"
#include "file_selection.hpp"
#include "ports.hpp"

namespace dz {

struct RunReport {
    bool converted = false;   // the input was read and the document built
    bool fileWritten = false; // the destination holds the document
    Text document;
    Text failure; // why the input was not read or the destination not written
};

// One complete Join or Merge conversion: log, document, destination file and
// clipboard. Returns at once when no input is selected.
RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports);

} // namespace dz
