#include "cli/watch_mode.hpp"

#include "cli/command_line_run.hpp"
#include "engine/settled_change.hpp"
#include "platform/file_watch.hpp"
#include "platform/interrupt_cleanup.hpp"

#include <cstdio>
#include <string>

namespace dz {

namespace {

// Long enough for a linker's pauses between its writes, short enough not to
// be noticed.
constexpr int settleMilliseconds = 200;

std::string timeOfDay(const LocalTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

void convertNow(const RunSettings& run, InputBytes input) {
    run.messages.setRunTime(timeOfDay(platform::localTime()));
    convertInput(run, std::move(input));
    std::fflush(run.environment.err);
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
    convertNow(run, readCheckedInput(paths, platform::InputHolding::Copy));
    while (!platform::interruptCaught()) {
        std::optional<FileStamp> change = nextSettledChange(watch, handled, settleMilliseconds);
        if (!change) {
            break;
        }
        handled = *change;
        InputBytes input = readCheckedInput(paths, platform::InputHolding::Copy);
        if (watch.stamp() == *change && !platform::interruptCaught()) {
            convertNow(run, std::move(input));
        }
    }
    return 0;
}

} // namespace dz
