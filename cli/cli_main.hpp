#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dz {

struct CliEnvironment {
    std::optional<std::string> sourceDateEpoch;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// The whole command line converter: arguments (program name first; UTF-8 on
// Windows, the bytes as given elsewhere) in, exit status out.
int cliMain(const std::vector<std::string>& arguments, const CliEnvironment& environment);

} // namespace dz
