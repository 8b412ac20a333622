#pragma once

#include "cli/cli_options.hpp"
#include "engine/file_selection.hpp"
#include "platform/system_path.hpp"

#include <optional>
#include <string>

namespace dz {

// The files of a command line in the two forms they take: the system's path,
// opened and created exactly as given, and the engine's text, which only
// names the document's block and date line and shows up in the log.
struct CommandLinePaths {
    FileSelection selection;
    std::optional<platform::SystemPath> input;  // none: standard input ("-")
    std::optional<platform::SystemPath> output; // none: standard output (no -o, or "-o -");
                                                // with --into, the program
    std::string outputArgument;                 // the destination as messages show it
};

CommandLinePaths commandLinePaths(const CliOptions& options);

} // namespace dz
