#pragma once

#include "block_emission.hpp"
#include "examination.hpp"
#include "file_selection.hpp"
#include "finding_lines.hpp"
#include "ports.hpp"

#include <vector>

namespace dz {

struct RunReport {
    bool converted = false;   // the input was read and the document built
    bool fileWritten = false; // the destination holds the document
    Text document;
    Text failure;      // why the input was not converted or the destination not written
    Text failurePath;  // the file the failure is about
    Findings findings; // for the front ends to show; never in the document
};

// One complete Join or Merge conversion: log, document, destination file and
// clipboard. Returns at once when no input is selected. An input that is not
// a whole ELF32 little-endian file, a destination that is the input itself
// and a base name with a control character are refused with one log line,
// before anything is written.
// findingsPerKind bounds the findings kept of each kind; all are counted.
RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports, std::size_t findingsPerKind = linesPerKind);

// Whether the text holds a character below U+0020, which would break the
// document's lines.
bool holdsControlCharacter(TextView text);

} // namespace dz
