#pragma once

#include "block_emission.hpp"
#include "file_selection.hpp"
#include "ports.hpp"

namespace dz {

// What a run reads and tells, whatever becomes of its document.
struct RunPorts {
    InputFiles& input;
    Clock& clock;
    LogView& log;
};

// One complete Join or Merge conversion: the log, and the document written
// into output as it is made, then delivered. Returns at once, with success,
// when no input is selected.
Outcome convertInto(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                    const RunPorts& ports, DocumentOutput& output);

struct RunReport {
    Outcome outcome = Outcome::success();
    Text document; // empty when the input was not converted
};

// The window's conversion: the document held whole, then the destination
// file and the clipboard.
RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports);

} // namespace dz
