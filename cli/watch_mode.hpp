#pragma once

#include "cli/cli_environment.hpp"
#include "cli/cli_options.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/messages.hpp"
#include "engine/base/local_time.hpp"
#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"
#include "engine/watch/file_stamp.hpp"

namespace dz {

// --watch: converts, then again each time the input has changed and settled,
// one line on standard error for each run with its time, until an interrupt
// (Ctrl-C) ends the watch with status 0; an interrupt during a write leaves
// the destination as it was. An input that changed while it was read is
// read again once it has settled. A failed run is told and the watch goes
// on.
int watchInput(const CliOptions& options, const CliEnvironment& environment,
               const CommandLinePaths& paths, Clock& clock, Messages& messages);

} // namespace dz
