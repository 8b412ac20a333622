#include "cli_main.hpp"

#include "cli_options.hpp"
#include "conversion_run.hpp"
#include "file_identity.hpp"
#include "file_selection.hpp"
#include "files.hpp"
#include "finding_lines.hpp"
#include "source_date.hpp"

#include <algorithm>
#include <memory>

namespace dz {

namespace {

constexpr int failure = 1;
constexpr int usageError = 2;
constexpr int strictWarnings = 3;
constexpr std::size_t chunkCharacters = 1 << 16;

// Hands the engine the input the command line has already read and checked.
class ReadInput final : public InputFiles {
  public:
    explicit ReadInput(InputBytes input) : input_(std::move(input)) {}
    InputBytes readInput(const Text&) override { return std::move(input_); }

  private:
    InputBytes input_;
};

class StreamLog final : public LogView {
  public:
    explicit StreamLog(std::FILE* stream) : stream_(stream) {}
    void clear() override {}
    void appendLine(TextView line) override {
        std::string bytes = platform::fileBytes(line);
        bytes.push_back('\n');
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
    }

  private:
    std::FILE* stream_;
};

class SilentLog final : public LogView {
  public:
    void clear() override {}
    void appendLine(TextView) override {}
};

bool writeDocument(std::FILE* stream, TextView document) {
    bool written = true;
    forEachChunk(document, chunkCharacters, [&](TextView chunk) {
        std::string bytes = platform::fileBytes(chunk);
        written = written && std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    });
    return std::fflush(stream) == 0 && written;
}

FileSelection selectionFor(const CliOptions& options) {
    DestinationName destination = nameDestination(fromUtf8(options.output.value_or("")));
    Text baseName = options.name ? fromUtf8(*options.name) : destination.baseName;
    return {fromUtf8(options.input), destination.outputPath, baseName};
}

void complain(const CliEnvironment& environment, TextView path, TextView reason) {
    std::string line = "derirazazevu-cli: " + platform::fileBytes(path) + ": " +
                       platform::fileBytes(reason) + "\n";
    std::fputs(line.c_str(), environment.err);
}

std::unique_ptr<Clock> clockFor(const CliEnvironment& environment, bool& valid) {
    valid = true;
    if (!environment.sourceDateEpoch) {
        return std::make_unique<platform::LocalClock>();
    }
    std::optional<std::int64_t> seconds = parseEpochSeconds(*environment.sourceDateEpoch);
    valid = seconds.has_value();
    return std::make_unique<FixedClock>(utcTime(seconds.value_or(0)));
}

// Warnings go out in the file encoding, but for the ellipsis of "… and N more
// like this", which goes out as UTF-8 where that encoding lacks it.
std::string warningBytes(TextView text) {
    constexpr char16_t ellipsis = u'\u2026';
    std::string bytes;
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t end = std::min(text.find(ellipsis, begin), text.size());
        bytes += platform::fileBytes(text.substr(begin, end - begin));
        if (end < text.size()) {
            std::string own = platform::fileBytes(TextView(&ellipsis, 1));
            bytes += own == "?" ? "\xE2\x80\xA6" : own;
        }
        begin = end + 1;
    }
    return bytes;
}

void warn(const CliEnvironment& environment, TextView path, const Findings& findings) {
    std::string prefix = "derirazazevu-cli: " + platform::fileBytes(path) + ": warning: ";
    for (const Text& line : findingLines(findings)) {
        std::fputs((prefix + warningBytes(line) + "\n").c_str(), environment.err);
    }
}

int convert(const CliOptions& options, const CliEnvironment& environment) {
    bool validEpoch = true;
    std::unique_ptr<Clock> clock = clockFor(environment, validEpoch);
    if (!validEpoch) {
        std::fputs("derirazazevu-cli: SOURCE_DATE_EPOCH is not a count of seconds\n",
                   environment.err);
        return usageError;
    }
    if (options.name && holdsControlCharacter(fromUtf8(*options.name))) {
        std::fputs("derirazazevu-cli: --name: the name holds a control character, which would "
                   "break the document's lines\n",
                   environment.err);
        return usageError;
    }
    FileSelection selection = selectionFor(options);
    InputBytes input = platform::readWholeFile(selection.inputPath);
    if (!input.opened) {
        complain(environment, selection.inputPath, input.failure);
        return failure;
    }
    ReadInput reader(std::move(input));
    platform::FileDestination destination;
    platform::FileIdentityCheck identity;
    StreamLog verboseLog(environment.err);
    SilentLog silentLog;
    LogView& log = options.verbose ? static_cast<LogView&>(verboseLog) : silentLog;
    Ports ports{reader, destination, nullptr, *clock, log, &identity};
    RunReport report = runConversion(options.mode, !options.cfunction, selection, ports,
                                     options.allWarnings ? keepAll : linesPerKind);
    if (!report.converted) {
        complain(environment, report.failurePath, report.outcome.reason());
        return failure;
    }
    warn(environment, selection.inputPath, report.findings);
    int success = options.strict && !report.findings.empty() ? strictWarnings : 0;
    if (selection.outputPath.empty()) {
        return writeDocument(environment.out, report.document) ? success : failure;
    }
    if (!report.outcome.ok()) {
        complain(environment, selection.outputPath, u"not written: " + report.outcome.reason());
        return failure;
    }
    return success;
}

} // namespace

int cliMain(const std::vector<std::string>& arguments, const CliEnvironment& environment) {
    ParsedArguments parsed = parseArguments(arguments, environment.out, environment.err);
    if (!parsed.options) {
        return parsed.exitCode;
    }
    return convert(*parsed.options, environment);
}

} // namespace dz
