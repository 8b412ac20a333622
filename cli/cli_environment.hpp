#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace dz {

// What the command line takes from its process besides the arguments.
struct CliEnvironment {
    std::optional<std::string> sourceDateEpoch;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

} // namespace dz
