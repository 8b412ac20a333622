#pragma once

#include "cli/cli_environment.hpp"

#include <string>
#include <vector>

namespace dz {

// The whole command line converter: arguments (program name first; UTF-8 on
// Windows, the bytes as given elsewhere) in, exit status out.
int cliMain(const std::vector<std::string>& arguments, const CliEnvironment& environment);

} // namespace dz
