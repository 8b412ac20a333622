#include "cli/cli_main.hpp"

#include "cli/cli_options.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/encoded_document.hpp"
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

// The document's way to the destination file at its system path (the
// engine's text path only names it), through a replacement opened with the
// first bytes: a refused run leaves no trace.
class DestinationBytes {
  public:
    explicit DestinationBytes(platform::SystemPath path) : path_(std::move(path)) {}

    void write(std::string_view bytes) {
        if (open().ok()) {
            file_.write(bytes);
        }
    }
    Outcome finish() { return open().ok() ? file_.commit() : *opened_; }

  private:
    const Outcome& open() {
        if (!opened_) {
            opened_ = file_.open(path_);
        }
        return *opened_;
    }

    platform::SystemPath path_;
    platform::ReplacementFile file_;
    std::optional<Outcome> opened_;
};

// The document as it is made: to the destination file, or to standard
// output.
class DocumentWay {
  public:
    DocumentWay(const CommandLinePaths& paths, std::FILE* out, LogView* echo)
        : file_(paths.output.value_or(platform::SystemPath())), stream_(out),
          document_(write(paths), finish(paths), paths.selection.outputPath, echo) {}

    DocumentOutput& output() { return document_; }

  private:
    EncodedDocument::Write write(const CommandLinePaths& paths) {
        if (paths.output) {
            return [this](std::string_view bytes) { file_.write(bytes); };
        }
        return [this](std::string_view bytes) { stream_.write(bytes); };
    }
    EncodedDocument::Finish finish(const CommandLinePaths& paths) {
        if (paths.output) {
            return [this] { return file_.finish(); };
        }
        return [this] { return stream_.finish(); };
    }

    DestinationBytes file_;
    StreamBytes stream_;
    EncodedDocument document_;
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
    platform::setInputCutShortLine(
        Messages::fileLine(options.input, u"the file was cut short while it was read"));
    InputBytes input = readCheckedInput(paths);
    if (!input.outcome.ok()) {
        messages.aboutFile(options.input, input.outcome.reason());
        return failure;
    }
    ReadInput reader(std::move(input));
    CommandLineIdentity identity(paths);
    MessageLog verboseLog(messages);
    SilentLog silentLog;
    LogView& log = options.verbose ? static_cast<LogView&>(verboseLog) : silentLog;
    DocumentWay way(paths, environment.out, options.verbose ? &log : nullptr);
    RunReport report = convertInto(options.mode, !options.cfunction, paths.selection,
                                   {reader, *clock, log, &identity}, way.output(),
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
    int success = options.strict && !report.findings.empty() ? strictWarnings : 0;
    if (!report.outcome.ok()) {
        if (paths.output) {
            messages.aboutFile(paths.outputArgument, u"not written: " + report.outcome.reason());
        } else {
            messages.aboutStandardOutput(report.outcome.reason());
        }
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
