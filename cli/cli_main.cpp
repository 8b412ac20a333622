#include "cli/cli_main.hpp"

#include "cli/cli_options.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/document_way.hpp"
#include "cli/messages.hpp"
#include "cli/source_date.hpp"
#include "cli/standard_streams.hpp"
#include "engine/conversion_run.hpp"
#include "engine/elf32.hpp"
#include "engine/finding_lines.hpp"
#include "platform/file_identity.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <memory>
#include <new>

namespace dz {

namespace {

constexpr int failure = 1;
constexpr int usageError = 2;
constexpr int strictWarnings = 3;

// Hands the engine the input the command line has already read and checked.
class ReadInput final : public InputFiles {
  public:
    explicit ReadInput(InputBytes input) : input_(std::move(input)) {}
    InputBytes readInput(const Text&) override { return std::move(input_); }

  private:
    InputBytes input_;
};

class MessageLog final : public LogView {
  public:
    explicit MessageLog(Messages& messages) : messages_(messages) {}
    void clear() override {}
    void appendLine(TextView line) override { messages_.logLine(line); }

  private:
    Messages& messages_;
};

class SilentLog final : public LogView {
  public:
    void clear() override {}
    void appendLine(TextView) override {}
};

std::unique_ptr<Clock> clockFor(const CliEnvironment& environment, bool& valid) {
    valid = true;
    if (!environment.sourceDateEpoch) {
        return std::make_unique<platform::LocalClock>();
    }
    std::optional<std::int64_t> seconds = parseEpochSeconds(*environment.sourceDateEpoch);
    valid = seconds.has_value();
    return std::make_unique<FixedClock>(utcTime(seconds.value_or(0)));
}

// The input, refused from its first bytes when they are no ELF32
// little-endian file's, so that no time goes into reading the rest.
InputBytes readCheckedInput(const CommandLinePaths& paths) {
    platform::FirstBytesCheck check{elf32::identLength, elf32::elfIdentProblem};
    return paths.input ? platform::readInput(*paths.input, check)
                       : platform::readStandardInput(check);
}

// Compares the files as the command line names them, byte for byte, whatever
// the engine's text of their names.
class CommandLineIdentity final : public FileIdentity {
  public:
    explicit CommandLineIdentity(const CommandLinePaths& paths) : paths_(paths) {}
    bool sameFile(const Text&, const Text&) override {
        return paths_.input && paths_.output && platform::sameFile(*paths_.input, *paths_.output);
    }

  private:
    const CommandLinePaths& paths_;
};

// What the runs of one command line share.
struct RunSettings {
    const CliOptions& options;
    const CliEnvironment& environment;
    const CommandLinePaths& paths;
    Clock& clock;
    Messages& messages;
    Interrupted interrupted; // none: the interrupts end the process
    bool watching = false;
};

Text numberText(std::size_t number) {
    std::string digits = std::to_string(number);
    return Text(digits.begin(), digits.end());
}

Text warningCount(const Findings& findings) {
    std::size_t count = 0;
    for (const auto& [kind, found] : findings.counts) {
        count += found;
    }
    return count == 0 ? Text(u"no warnings")
                      : numberText(count) + (count == 1 ? u" warning" : u" warnings");
}

// The line that tells what became of the destination, when there is one to
// tell: what the program's blocks became (--into), how the run went (--watch).
void reportDelivery(const RunSettings& run, const DocumentWay& way, const Findings& findings) {
    std::optional<Text> line;
    if (const ProgramSplice* splice = way.splice()) {
        line = spliceSummary(splice->blocks);
    } else if (run.watching) {
        line = u"written";
    }
    if (line) {
        run.messages.aboutFile(run.paths.outputArgument,
                               run.watching ? *line + u"; " + warningCount(findings) : *line);
    }
}

// The program given to --into, as its bytes; none without it or when it
// cannot be read, which is then told.
bool readProgram(const RunSettings& run, std::optional<std::string>& program) {
    if (!run.options.into) {
        return true;
    }
    InputBytes bytes = platform::readInput(*run.paths.output, {});
    if (!bytes.outcome.ok()) {
        run.messages.aboutFile(run.paths.outputArgument, bytes.outcome.reason());
        return false;
    }
    program.emplace(bytes.bytes.begin(), bytes.bytes.end());
    return true;
}

// One conversion of the input read, with its messages; the exit status.
int convertInput(const RunSettings& run, InputBytes input) {
    const CliOptions& options = run.options;
    const CommandLinePaths& paths = run.paths;
    Messages& messages = run.messages;
    if (!input.outcome.ok()) {
        messages.aboutFile(options.input, input.outcome.reason());
        return failure;
    }
    std::optional<std::string> program;
    if (!readProgram(run, program)) {
        return failure;
    }
    ReadInput reader(std::move(input));
    CommandLineIdentity identity(paths);
    MessageLog verboseLog(messages);
    SilentLog silentLog;
    LogView& log = options.verbose ? static_cast<LogView&>(verboseLog) : silentLog;
    DocumentWay way(paths, std::move(program), run.interrupted, run.environment.out,
                    options.verbose ? &log : nullptr);
    RunReport report = convertInto(options.mode, !options.cfunction, paths.selection,
                                   {reader, run.clock, log, &identity}, way.output(),
                                   options.allWarnings ? keepAll : linesPerKind);
    if (!report.converted) {
        bool aboutOutput = paths.output && report.failurePath == paths.selection.outputPath;
        messages.aboutFile(aboutOutput ? paths.outputArgument : options.input,
                           report.outcome.reason());
        return failure;
    }
    for (const Text& line : findingLines(report.findings)) {
        messages.warning(options.input, line);
    }
    if (!report.outcome.ok()) {
        if (paths.output) {
            messages.aboutFile(paths.outputArgument, u"not written: " + report.outcome.reason());
        } else {
            messages.aboutStandardOutput(report.outcome.reason());
        }
        return failure;
    }
    reportDelivery(run, way, report.findings);
    return options.strict && !report.findings.empty() ? strictWarnings : 0;
}

int convert(const CliOptions& options, const CliEnvironment& environment, Messages& messages) {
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
    RunSettings run{options, environment, paths, *clock, messages, {}};
    return convertInput(run, readCheckedInput(paths));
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
    std::fflush(environment.err);
    return status;
}

} // namespace dz
