#pragma once

#include "cli/cli_environment.hpp"
#include "cli/cli_options.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/document_delivery.hpp"
#include "cli/messages.hpp"
#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"
#include "engine/watch/file_stamp.hpp"
#include "platform/input_read.hpp"

namespace dz {

// What the runs of one command line share.
struct RunSettings {
    const CliOptions& options;
    const CliEnvironment& environment;
    const CommandLinePaths& paths;
    Clock& clock;
    Messages& messages;
    Interrupted interrupted; // none: the interrupts end the process
    bool watching = false;   // each run says how it went, with the count of warnings
};

// The input, refused from its first bytes when they are no ELF32
// little-endian file's, so that no time goes into reading the rest. A mapped
// input cut short while it is read ends the process with cutShortLine.
InputBytes readCheckedInput(const CommandLinePaths& paths, platform::InputHolding holding,
                            std::string_view cutShortLine = {});

// One conversion of the input read, and its messages: the program's bytes
// read for --into, the document delivered, the warnings, the failure or
// what became of the destination. The exit status.
int convertAndReport(const RunSettings& run, InputBytes input);

// With --send, after a conversion that ended with `status`: the sending of
// what it wrote when it succeeded without a finding that --strict counts.
// The exit status.
int sendWritten(const RunSettings& run, int status);

// The conversion, then, with --send and when it succeeded without a
// finding that --strict counts, the sending of what it wrote.
int convertAndSend(const RunSettings& run, InputBytes input);

} // namespace dz
