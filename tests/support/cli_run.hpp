#pragma once

#include <string>
#include <vector>

namespace dz::test {

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

// The command line converter run in this process on these arguments (the
// program's name left out), its standard output and error captured, its
// date line at SOURCE_DATE_EPOCH sourceDateEpoch.
CliRun runCli(std::vector<std::string> arguments, std::string sourceDateEpoch = "1700000000");

} // namespace dz::test
