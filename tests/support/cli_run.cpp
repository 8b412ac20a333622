#include "tests/support/cli_run.hpp"

#include "cli/cli_main.hpp"
#include "tests/support/captured_stream.hpp"

namespace dz::test {

CliRun runCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "derirazazevu-cli");
    CapturedStream out;
    CapturedStream err;
    CliEnvironment environment{"1700000000", out.get(), err.get()};
    CliRun run;
    run.status = cliMain(arguments, environment);
    run.out = out.text();
    run.err = err.text();
    return run;
}

} // namespace dz::test
