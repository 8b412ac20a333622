#include "cli/cli_main.hpp"

#include "cli/command_line_run.hpp"
#include "cli/exit_status.hpp"
#include "cli/send_program.hpp"
#include "cli/source_date.hpp"
#include "cli/standard_streams.hpp"
#include "cli/watch_mode.hpp"
#include "engine/base/text.hpp"
#include "engine/conversion_run.hpp"
#include "platform/input_read.hpp"
#include "platform/local_clock.hpp"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace dz {

namespace {

std::unique_ptr<Clock> clockFor(const CliEnvironment& environment, bool& valid) {
    valid = true;
    if (!environment.sourceDateEpoch) {
        return std::make_unique<platform::LocalClock>();
    }
    std::optional<std::int64_t> seconds = parseEpochSeconds(*environment.sourceDateEpoch);
    valid = seconds.has_value();
    return std::make_unique<FixedClock>(utcTime(seconds.value_or(0)));
}

int convert(const CliOptions& options, const CliEnvironment& environment, Messages& messages) {
    messages.setQuiet(options.quiet);
    if (options.sendOnly) {
        return sendProgram(options.input, *options.send, environment, messages);
    }
    bool validEpoch = true;
    std::unique_ptr<Clock> clock = clockFor(environment, validEpoch);
    if (!validEpoch) {
        messages.general(u"SOURCE_DATE_EPOCH is not a count of seconds");
        return usageError;
    }
    if (options.name && holdsControlCharacter(fromUtf8(*options.name))) {
        messages.usage(u"--name: the name holds a control character, which would break the "
                       u"document's lines");
        return usageError;
    }
    CommandLinePaths paths = commandLinePaths(options);
    // -o naming standard output under another name (/dev/stdout) leaves no
    // file to watch or send.
    if (!paths.output && (options.watch || options.send)) {
        messages.usage(options.watch ? u"--watch needs -o FILE or --into PROGRAM"
                                     : u"--send needs -o FILE or --into PROGRAM");
        return usageError;
    }
    if (options.watch) {
        return watchInput(options, environment, paths, *clock, messages);
    }
    RunSettings run{options, environment, paths, *clock, messages, {}};
    std::string cutShort =
        Messages::fileLine(options.input, u"the file was cut short while it was read");
    return convertAndSend(run, readCheckedInput(paths, platform::InputHolding::MayMap, cutShort));
}

int run(const std::vector<std::string>& arguments, const CliEnvironment& environment,
        Messages& messages) {
    ParsedArguments parsed = parseArguments(arguments);
    if (!parsed.usageError.empty()) {
        messages.usage(fromUtf8(parsed.usageError));
        return usageError;
    }
    if (!parsed.options) {
        if (std::optional<Text> problem = writeToStream(environment.out, parsed.help)) {
            messages.aboutStandardOutput(*problem);
            return failure;
        }
        return 0;
    }
    return convert(*parsed.options, environment, messages);
}

} // namespace

int cliMain(const std::vector<std::string>& arguments, const CliEnvironment& environment) {
    Messages messages(environment.err);
    int status = failure;
    try {
        status = run(arguments, environment, messages);
    } catch (const std::bad_alloc&) {
        messages.general(u"not enough memory");
        status = failure;
    }
    // Warnings or a failure that could not be told (standard error closed
    // or full) are not a success.
    if (std::fflush(environment.err) != 0 || std::ferror(environment.err)) {
        status = status == 0 ? failure : status;
    }
    return status;
}

} // namespace dz
