#pragma once

#include "cli/cli_environment.hpp"
#include "cli/cli_options.hpp"
#include "cli/messages.hpp"

#include <string>

namespace dz {

// Puts the BASIC program file into the interpreter on the serial port, as
// the settings say, and tells how it went in one line: the exit status, 0
// or 1. The program file is only read. On a terminal a progress line shows
// the blocks or lines sent meanwhile; Ctrl-C cancels the transfer.
int sendProgram(const std::string& programArgument, const SendSettings& settings,
                const CliEnvironment& environment, Messages& messages);

} // namespace dz
