#include "cli_main.hpp"

#include "cli_options.hpp"
#include "command_line_paths.hpp"
#include "conversion_run.hpp"
#include "elf_identity.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "relocation_warnings.hpp"
#include "source_date.hpp"
#include "standard_streams.hpp"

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

// Writes the destination at its system path; the engine's text path only
// names it.
class SystemDestination final : public Destination {
  public:
    explicit SystemDestination(platform::SystemPath path) : path_(std::move(path)) {}
    WriteOutcome replaceWith(const Text&, TextView document) override {
        platform::ReplacementFile file;
        platform::Outcome outcome = file.open(path_);
        if (outcome.ok()) {
            file.writeText(document);
            outcome = file.commit();
        }
        return outcome.ok() ? WriteOutcome{true, {}} : WriteOutcome{false, outcome.reason()};
    }

  private:
    platform::SystemPath path_;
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
    platform::FirstBytesCheck check{elfIdentLength, [](std::span<const std::uint8_t> first) {
                                        std::optional<std::string> problem = elfIdentProblem(first);
                                        return problem ? std::optional<Text>(widenLatin1(*problem))
                                                       : std::nullopt;
                                    }};
    return paths.input ? platform::readInput(*paths.input, check)
                       : platform::readStandardInput(check);
}

int convert(const CliOptions& options, const CliEnvironment& environment, Messages& messages) {
    bool validEpoch = true;
    std::unique_ptr<Clock> clock = clockFor(environment, validEpoch);
    if (!validEpoch) {
        messages.general(u"SOURCE_DATE_EPOCH is not a count of seconds");
        return usageError;
    }
    CommandLinePaths paths = commandLinePaths(options);
    InputBytes input = readCheckedInput(paths);
    if (!input.opened) {
        messages.aboutFile(options.input, input.failure);
        return failure;
    }
    if (std::optional<std::string> problem = elfIdentityProblem(input.bytes)) {
        messages.aboutFile(options.input, widenLatin1(*problem));
        return failure;
    }
    std::size_t warnings = 0;
    relocationWarnings(input.bytes, options.mode, [&](const std::string& warning) {
        messages.warning(options.input, warning);
        ++warnings;
    });
    int success = options.strict && warnings > 0 ? strictWarnings : 0;
    ReadInput reader(std::move(input));
    SystemDestination destination(paths.output.value_or(platform::SystemPath()));
    MessageLog verboseLog(messages);
    SilentLog silentLog;
    LogView& log = options.verbose ? static_cast<LogView&>(verboseLog) : silentLog;
    Ports ports{reader, destination, nullptr, *clock, log};
    RunReport report = runConversion(options.mode, !options.cfunction, paths.selection, ports);
    if (!paths.output) {
        if (std::optional<Text> problem = writeDocumentToStream(environment.out, report.document)) {
            messages.aboutStandardOutput(*problem);
            return failure;
        }
        return success;
    }
    if (!report.fileWritten) {
        messages.aboutFile(paths.outputArgument, u"not written: " + report.failure);
        return failure;
    }
    return success;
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
