#include "tests/support/cli_run.hpp"

#include "cli/cli_environment.hpp"
#include "cli/cli_main.hpp"
#include "tests/support/captured_stream.hpp"

#include <utility>

namespace dz::test {

CliRun runCli(std::vector<std::string> arguments, std::string sourceDateEpoch) {
    arguments.insert(arguments.begin(), "derirazazevu-cli");
    CapturedStream out;
    CapturedStream err;
    CliEnvironment environment{std::move(sourceDateEpoch), out.get(), err.get()};
    CliRun run;
    run.status = cliMain(arguments, environment);
    run.out = out.text();
    run.err = err.text();
    return run;
}

} // namespace dz::test
