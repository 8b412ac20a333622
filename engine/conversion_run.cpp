#include "engine/conversion_run.hpp"

#include "engine/document/date_line.hpp"
#include "engine/elf/elf_file.hpp"
#include "engine/findings/source_places.hpp"
#include "engine/function_log.hpp"

#include <optional>
#include <variant>

namespace dz {

namespace {

// An input at least this large is examined while the document goes to the
// disk; a smaller one's examination is short and runs after the document is
// made.
constexpr std::size_t smallestInputExaminedBeside = std::size_t{1} << 20;

void logOpening(ConversionMode mode, const FileSelection& selection, LogView& log) {
    log.clear();
    log.appendLine(u"'  processing " + selection.inputPath);
    log.appendLine(u"'  saving to  " + selection.outputPath);
    log.appendLine(u" ");
    log.appendLine(mode == ConversionMode::Merge ? u"'  Using merge Mode" : u"'  Using join Mode");
    log.appendLine(u" ");
}

// Lists the functions in the log and writes the dated document into the output.
void writeDocument(const BlockSettings& base, const elf::ElfFile& file, const RunPorts& ports,
                   DocumentOutput& output) {
    logFunctions(file, ports.log);
    ports.log.appendLine(u"");
    BlockSettings settings = base;
    settings.entryOffset = file.entryOffset();
    const elf::FunctionTable& starts = file.documentedBlockStarts();
    CodeWords code = codeWords(file);
    output.expect(documentSize(settings, starts, code));
    startDocument(output, settings.baseName, ports.clock.now());
    output.writeBlocks(DocumentBlocks(settings, starts, code));
    ports.log.appendLine(u" ");
    ports.log.appendLine(u" ");
}

struct Refusal {
    Text path;
    Text reason;
};

std::optional<Refusal> refusalOf(const ConversionRequest& request,
                                 const elf::ElfFormatError* elfError) {
    const FileSelection& selection = request.selection;
    if (elfError) {
        return Refusal{selection.inputPath, elfError->message};
    }
    if (!selection.outputPath.empty() && request.destinationIsInput) {
        return Refusal{selection.inputPath,
                       u"the destination " + selection.outputPath + u" is this very file"};
    }
    if (holdsControlCharacter(selection.baseName)) {
        return Refusal{selection.outputPath,
                       u"the block name taken from this file name holds a control character"};
    }
    return std::nullopt;
}

// The findings, each at an address that the input's line tables place
// with its C file and line.
Findings placedFindings(const elf::ElfFile& file, const ConversionRequest& request,
                        const RunPorts& ports) {
    RangeExaminer inTurn;
    Findings findings =
        examine(file, request.mode, request.selection.baseName, request.findingsPerKind,
                request.wording, ports.examiner ? *ports.examiner : inTurn);
    placeFindings(file, findings);
    return findings;
}

RunReport failed(Text path, Text reason) {
    RunReport report;
    report.outcome = Outcome::failure(std::move(reason));
    report.failurePath = std::move(path);
    return report;
}

} // namespace

RunReport convertElf(InputBytes input, const ConversionRequest& request, const RunPorts& ports,
                     DocumentOutput& output) {
    const FileSelection& selection = request.selection;
    ConversionMode mode = request.mode;
    logOpening(mode, selection, ports.log);
    if (!input.outcome.ok()) {
        ports.log.appendLine(u"'  Cannot read " + selection.inputPath + u": " +
                             input.outcome.reason() + u"; nothing was written or copied");
        return failed(selection.inputPath, input.outcome.reason());
    }
    elf::OpenedElfFile opened = elf::openElfFile(input.bytes());
    const elf::ElfFormatError* elfError = std::get_if<elf::ElfFormatError>(&opened);
    if (std::optional<Refusal> refusal = refusalOf(request, elfError)) {
        ports.log.appendLine(u"'  Cannot convert " + refusal->path + u": " + refusal->reason +
                             u"; nothing was written or copied");
        return failed(std::move(refusal->path), std::move(refusal->reason));
    }
    BlockSettings settings{mode, request.keyword, selection.baseName, {}};
    std::optional<elf::ElfFile> file = std::move(std::get<elf::ElfFile>(opened));
    RunReport report;
    report.converted = true;
    bool examinedFirst = request.gate != FindingsGate::Write;
    if (examinedFirst) {
        report.findings = placedFindings(*file, request, ports);
        if (request.gate == FindingsGate::Examine || !report.findings.empty()) {
            report.withheld = true;
            return report;
        }
    }
    writeDocument(settings, *file, ports, output);
    // The blocks are made: the input is needed only by the examination, and
    // freed once it is done, as unmapping a large input takes a while.
    auto examination = [&] {
        if (!examinedFirst) {
            report.findings = placedFindings(*file, request, ports);
        }
        file.reset();
        input = {};
    };
    // A large input is examined while the document goes its way to the
    // disk, which waits for the last pieces and the disk about as long. The
    // document takes its place only after the examination: a mapped input
    // cut short while it is examined ends the run, which must leave the
    // destination as it was.
    if (input.bytes().size() >= smallestInputExaminedBeside) {
        output.settleWhile(examination);
    } else {
        examination();
    }
    report.outcome = output.deliver();
    if (!report.outcome.ok()) {
        report.failurePath = selection.outputPath;
    }
    return report;
}

} // namespace dz
