#include "cli/watch_mode.hpp"

#include "cli/command_line_run.hpp"
#include "cli/exit_status.hpp"
#include "engine/watch/settled_change.hpp"
#include "platform/file_watch.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/local_clock.hpp"

#include <cstdio>
#include <string>

namespace dz {

namespace {

// Long enough for a linker's pauses between its writes, short enough not to
// be noticed.
constexpr int settleMilliseconds = 200;
// Runs into a program that another program keeps saving meanwhile, before
// the watch waits for the next build instead.
constexpr int programAttempts = 3;

std::string timeOfDay(const LocalTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

// A conversion of the watch, whose lines on standard error carry the time
// of day.
int convertWithTimeOfDay(const RunSettings& run, InputBytes input) {
    run.messages.setRunTime(timeOfDay(platform::localTime()));
    int status = convertAndReport(run, std::move(input));
    std::fflush(run.environment.err);
    return status;
}

// A program saved by another program (an editor) during the run is left as
// saved, and the run fails: the blocks go into it again, as it now stands.
// What was written is sent once, after the conversion that wrote it, so that
// a failed send is not taken for such a save.
void convertUntilKept(const RunSettings& run, InputBytes input) {
    for (int attempt = 1;; ++attempt) {
        FileStamp program = platform::stampOf(*run.paths.output);
        int status = convertWithTimeOfDay(run, std::move(input));
        if (!run.options.into || status != failure || attempt == programAttempts ||
            platform::stampOf(*run.paths.output) == program || platform::interruptCaught()) {
            sendWritten(run, status);
            std::fflush(run.environment.err);
            return;
        }
        input = readCheckedInput(run.paths, platform::InputHolding::Copy);
    }
}

// The line that opens the watch: what is watched, where it goes, how it ends.
Text watchStart(const CliOptions& options, const CommandLinePaths& paths) {
    Text line = u"watching: each finished build is converted " +
                Text(options.into ? u"into " : u"to ") + fromUtf8(paths.outputArgument);
    if (options.send) {
        line += u" and sent to " + fromUtf8(options.send->port);
    }
    return line + u"; Ctrl-C ends the watch";
}

} // namespace

// The input is copied, not mapped: the linker may rewrite it while it is
// converted, which would end a mapped run.
int watchInput(const CliOptions& options, const CliEnvironment& environment,
               const CommandLinePaths& paths, Clock& clock, Messages& messages) {
    platform::catchInterrupts();
    RunSettings run{options, environment, paths, clock, messages, platform::interruptCaught, true};
    platform::FileWatch watch(*paths.input);
    FileStamp handled = watch.stamp();
    messages.aboutDone(options.input, watchStart(options, paths));
    convertUntilKept(run, readCheckedInput(paths, platform::InputHolding::Copy));
    while (!platform::interruptCaught()) {
        std::optional<FileStamp> change = nextSettledChange(watch, handled, settleMilliseconds);
        if (!change) {
            break;
        }
        handled = *change;
        InputBytes input = readCheckedInput(paths, platform::InputHolding::Copy);
        if (watch.stamp() == *change && !platform::interruptCaught()) {
            convertUntilKept(run, std::move(input));
        }
    }
    return 0;
}

} // namespace dz
