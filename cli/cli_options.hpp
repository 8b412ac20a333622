#pragma once

#include "engine/block_emission.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dz {

struct CliOptions {
    ConversionMode mode = ConversionMode::Merge;
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> into; // the BASIC program whose blocks the document replaces
    std::optional<std::string> name;
    bool cfunction = false;
    bool verbose = false;
    bool strict = false;      // warnings make the exit status 3 and keep the document back
    bool check = false;       // the warnings only: nothing written
    bool allWarnings = false; // every warning, not at most 10 of a kind
    bool watch = false;       // convert again whenever the input changes
};

struct ParsedArguments {
    std::optional<CliOptions> options; // nothing: the help, the version or a usage error
    std::string help;                  // the help or the version, for standard output
    std::string usageError;            // one line, without the program's name
};

// Parses the arguments (program name first). A lone "-" is an argument, "--"
// ends the options.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

} // namespace dz
