#include "cli/command_line_run.hpp"

#include "cli/exit_status.hpp"
#include "cli/replacement_turn.hpp"
#include "cli/send_program.hpp"
#include "cli/threads/examination_threads.hpp"
#include "engine/conversion_run.hpp"
#include "engine/document/splice_summary.hpp"
#include "engine/elf/elf32.hpp"
#include "engine/findings/shown_lines.hpp"
#include "engine/input_bytes.hpp"
#include "platform/file_identity.hpp"
#include "platform/file_watch.hpp"
#include "platform/input_read.hpp"
#include "platform/system_path.hpp"

#include <string>

namespace dz {

namespace {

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
    bool takesLines() const override { return false; }
};

// Compares the files as the command line names them, byte for byte, whatever
// the engine's text of their names; an input on standard input by the file
// it reads, if any.
bool destinationIsInput(const CommandLinePaths& paths) {
    if (!paths.output) {
        return false;
    }
    return paths.input ? platform::sameFile(*paths.input, *paths.output)
                       : platform::isStandardInput(*paths.output);
}

Text warningCount(const Findings& findings) {
    std::size_t count = 0;
    for (const auto& [kind, found] : findings.counts) {
        count += found;
    }
    return count == 0 ? Text(u"no warnings")
                      : decimalText(count) + (count == 1 ? u" warning" : u" warnings");
}

// The line that tells what became of the destination, when there is one to
// tell: what the program's blocks became (--into), how the run went (--watch).
void reportDelivery(const RunSettings& run, const DocumentDelivery& delivery,
                    const Findings& findings) {
    std::optional<Text> line;
    if (const ProgramSplice* splice = delivery.splice()) {
        line = spliceSummary(splice->blocks, splice->leftOut);
    } else if (run.watching) {
        line = u"written";
    }
    if (line) {
        run.messages.aboutDone(run.paths.outputArgument,
                               run.watching ? *line + u"; " + warningCount(findings) : *line);
    }
}

// The program given to --into, as its bytes; none without it or when it
// cannot be read, which is then told.
// The stamp is taken first: a program saved while it is read has another
// one by the time it would be replaced.
bool readProgram(const RunSettings& run, std::optional<ReadProgram>& program) {
    if (!run.options.into || run.options.check) {
        return true;
    }
    FileStamp stamp = platform::stampOf(*run.paths.output);
    InputBytes bytes = platform::readInput(*run.paths.output, {}, platform::InputHolding::Copy);
    if (!bytes.outcome.ok()) {
        bool missing = !platform::stampOf(*run.paths.output).exists;
        run.messages.aboutFile(run.paths.outputArgument,
                               bytes.outcome.reason() +
                                   (missing ? u"; --into puts the blocks into a program that "
                                              u"exists: create it empty first, or write a new "
                                              u"file with -o"
                                            : u""));
        return false;
    }
    program.emplace(ReadProgram{{bytes.bytes().begin(), bytes.bytes().end()}, stamp});
    return true;
}

// The exit status of a run whose findings kept its document back, which
// --strict tells.
int withheld(const RunSettings& run, const Findings& findings) {
    if (findings.empty()) {
        return 0;
    }
    if (!run.options.check) {
        Text line = u"not written: " + warningCount(findings) +
                    u", and --strict writes no document with warnings";
        if (run.paths.output) {
            run.messages.aboutFile(run.paths.outputArgument, line);
        } else {
            run.messages.aboutStandardOutput(line);
        }
    }
    return strictWarnings;
}

} // namespace

InputBytes readCheckedInput(const CommandLinePaths& paths, platform::InputHolding holding,
                            std::string_view cutShortLine) {
    platform::FirstBytesCheck check{elf::identLength, elf::elfIdentProblem};
    return paths.input ? platform::readInput(*paths.input, check, holding, cutShortLine)
                       : platform::readStandardInput(check, cutShortLine);
}

namespace {

// Refused before anything is opened: a FIFO would hold the run in its open,
// a device or a folder would take no document. False, with its message, for
// such a destination.
bool destinationTakesTheDocument(const RunSettings& run) {
    const CliOptions& options = run.options;
    const CommandLinePaths& paths = run.paths;
    if (!paths.output || options.check) {
        return true;
    }
    if (Outcome kind = platform::takesAFile(*paths.output); !kind.ok()) {
        run.messages.aboutFile(paths.outputArgument,
                               options.into ? kind.reason() : u"not written: " + kind.reason());
        return false;
    }
    if (platform::namesStandardInput(*paths.output)) {
        run.messages.aboutFile(paths.outputArgument, Text(options.into ? u"" : u"not written: ") +
                                                         u"standard input, not a destination");
        return false;
    }
    return true;
}

// Taken before the program is read, held until its replacement is in place
// (the end of the run): another run's replacement in between would be lost.
// False, with its message, when the turn never came.
bool takeTurn(const RunSettings& run, platform::ReplacementLock& turn) {
    const CommandLinePaths& paths = run.paths;
    if (!paths.output || run.options.check) {
        return true;
    }
    Outcome taken = wordedTurn(turn.take(*paths.output, run.interrupted));
    if (!taken.ok()) {
        run.messages.aboutFile(paths.outputArgument, u"not written: " + taken.reason());
        return false;
    }
    return true;
}

ConversionRequest requestOf(const RunSettings& run) {
    const CliOptions& options = run.options;
    FindingsGate gate = options.check    ? FindingsGate::Examine
                        : options.strict ? FindingsGate::Withhold
                                         : FindingsGate::Write;
    return {options.mode,
            options.cfunction ? BlockKeyword::Cfunction : BlockKeyword::Csub,
            run.paths.selection,
            destinationIsInput(run.paths),
            options.allWarnings ? keepAll : linesPerKind,
            gate};
}

// What became of a run that converted the input: its warnings, then the
// document withheld, not delivered, delivered from an input that changed, or
// delivered. The exit status.
int reportRun(const RunSettings& run, const RunReport& report, const DocumentDelivery& delivery,
              const InputUnchanged& inputUnchanged) {
    const CliOptions& options = run.options;
    const CommandLinePaths& paths = run.paths;
    Messages& messages = run.messages;
    if (!options.quiet) {
        for (const FindingLine& line : findingLines(report.findings)) {
            messages.warning(options.input, line);
        }
    }
    if (report.withheld) {
        return withheld(run, report.findings);
    }
    if (!report.outcome.ok()) {
        if (paths.output) {
            messages.aboutFile(paths.outputArgument, u"not written: " + report.outcome.reason());
        } else {
            messages.aboutStandardOutput(report.outcome.reason());
        }
        return failure;
    }
    // A document already on standard output cannot be held back: the
    // failure says what it is worth.
    if (!paths.output && inputUnchanged && !inputUnchanged()) {
        messages.aboutFile(options.input, Text(inputChanged));
        return failure;
    }
    reportDelivery(run, delivery, report.findings);
    return options.strict && !report.findings.empty() ? strictWarnings : 0;
}

} // namespace

int convertAndReport(const RunSettings& run, InputBytes input) {
    const CliOptions& options = run.options;
    const CommandLinePaths& paths = run.paths;
    if (!input.outcome.ok()) {
        run.messages.aboutFile(options.input, input.outcome.reason());
        return failure;
    }
    platform::ReplacementLock turn;
    if (!destinationTakesTheDocument(run) || !takeTurn(run, turn)) {
        return failure;
    }
    std::optional<ReadProgram> program;
    if (!readProgram(run, program)) {
        return failure;
    }
    MessageLog verboseLog(run.messages);
    SilentLog silentLog;
    LogView& log = options.verbose ? static_cast<LogView&>(verboseLog) : silentLog;
    InputUnchanged inputUnchanged = input.unchanged;
    DocumentDelivery delivery(paths, std::move(program), run.interrupted, inputUnchanged,
                              run.environment.out, options.verbose ? &log : nullptr);
    ExaminationThreads examiner;
    RunReport report = convertElf(std::move(input), requestOf(run), {run.clock, log, &examiner},
                                  delivery.output());
    if (!report.converted) {
        bool aboutOutput = paths.output && report.failurePath == paths.selection.outputPath;
        run.messages.aboutFile(aboutOutput ? paths.outputArgument : options.input,
                               report.outcome.reason());
        return failure;
    }
    return reportRun(run, report, delivery, inputUnchanged);
}

int sendWritten(const RunSettings& run, int status) {
    if (status != 0 || !run.options.send) {
        return status;
    }
    return sendProgram(run.paths.outputArgument, *run.options.send, run.environment, run.messages);
}

int convertAndSend(const RunSettings& run, InputBytes input) {
    return sendWritten(run, convertAndReport(run, std::move(input)));
}

} // namespace dz
