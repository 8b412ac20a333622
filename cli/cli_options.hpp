#pragma once

#include "block_emission.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dz {

struct CliOptions {
    ConversionMode mode = ConversionMode::Merge;
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> name;
    bool cfunction = false;
    bool verbose = false;
    bool strict = false;      // warnings make the exit status 3
    bool allWarnings = false; // every warning, not at most 10 of a kind
};

struct ParsedArguments {
    std::optional<CliOptions> options; // nothing: exit with exitCode
    int exitCode = 0;
};

// Parses the arguments (UTF-8, program name first). Help and version are
// printed to out; a usage error goes to err with the usage, exit status 2.
ParsedArguments parseArguments(const std::vector<std::string>& arguments, std::FILE* out,
                               std::FILE* err);

} // namespace dz
