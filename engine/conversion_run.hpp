#pragma once

#include "engine/block_emission.hpp"
#include "engine/document/document_output.hpp"
#include "engine/file_selection.hpp"
#include "engine/findings/examination.hpp"
#include "engine/findings/range_examiner.hpp"
#include "engine/findings/shown_lines.hpp"
#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"

#include <vector>

namespace dz {

// What a run tells, whatever becomes of its document.
struct RunPorts {
    Clock& clock;
    LogView& log;
    const RangeExaminer* examiner = nullptr; // none: the code's ranges in turn
};

// Whether findings keep a run's document from its output.
enum class FindingsGate {
    Write,    // written whatever is found
    Withhold, // nothing written when there are findings
    Examine,  // the findings only: nothing written either way
};

struct RunReport {
    Outcome outcome = Outcome::success();
    bool converted = false; // the input was read and the document made
    bool withheld = false;  // the gate kept the document from the output
    Text failurePath;       // the file a failure is about
    Findings findings;      // for the front ends to show; never in the document
};

// A conversion as the front end decided it before the run.
struct ConversionRequest {
    ConversionMode mode = ConversionMode::Merge;
    BlockKeyword keyword = BlockKeyword::Csub;
    FileSelection selection;
    bool destinationIsInput = false; // the destination names the input's own file
    // Bounds the findings kept of each kind; all are counted.
    std::size_t findingsPerKind = linesPerKind;
    FindingsGate gate = FindingsGate::Write;
    FindingWording wording = commandLineWording; // the front end's
};

// One complete Join or Merge conversion of the input read already: the log,
// and the document written into output as it is made, then delivered. An
// input that could not be read or is not a whole ELF32 little-endian file, a
// destination that is the input itself and a base name with a control
// character are refused with one log line, before any line reaches the
// output. Past the gate, the input is examined before anything is made, and
// the output is left untouched when the gate withholds it.
RunReport convertElf(InputBytes input, const ConversionRequest& request, const RunPorts& ports,
                     DocumentOutput& output);

} // namespace dz
