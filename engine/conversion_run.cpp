#include "conversion_run.hpp"

#include "address_text.hpp"
#include "byte_reader.hpp"
#include "elf32.hpp"
#include "elf_scan.hpp"
#include "output_document.hpp"

#include <algorithm>
#include <optional>

namespace dz {

namespace {

void logOpening(ConversionMode mode, const FileSelection& selection, LogView& log) {
    log.clear();
    log.appendLine(u"'  processing " + selection.inputPath);
    log.appendLine(u"'  saving to  " + selection.outputPath);
    log.appendLine(u" ");
    log.appendLine(mode == ConversionMode::Merge ? u"'  Using merge Mode" : u"'  Using join Mode");
    log.appendLine(u" ");
}

OutputDocument convert(const BlockSettings& base, const InputBytes& input, Ports& ports) {
    ByteReader reader(input.bytes);
    ScanResult scan = scanElf(reader, ports.log);
    ports.log.appendLine(u"");
    BlockSettings settings = base;
    settings.entryOffset = entryOffsetText(scan.layout.mainAddress, scan.layout.textStart);
    reader.seek(scan.layout.textOffset);
    OutputDocument document;
    startDocument(document, settings.baseName, ports.clock.now(), ports.log);
    emitBlocks(settings, scan, reader, document, ports.log);
    return document;
}

struct Refusal {
    Text path;
    Text reason;
};

std::optional<Refusal> refusalOf(const FileSelection& selection, const InputBytes& input,
                                 Ports& ports) {
    if (std::optional<Text> problem = elf32::elfFileProblem(input.bytes)) {
        return Refusal{selection.inputPath, *problem};
    }
    if (!selection.outputPath.empty() && ports.identity &&
        ports.identity->sameFile(selection.inputPath, selection.outputPath)) {
        return Refusal{selection.inputPath,
                       u"the destination " + selection.outputPath + u" is this very file"};
    }
    if (holdsControlCharacter(selection.baseName)) {
        return Refusal{selection.outputPath,
                       u"the block name taken from this file name holds a control character"};
    }
    return std::nullopt;
}

} // namespace

bool holdsControlCharacter(TextView text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; });
}

RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports, std::size_t findingsPerKind) {
    RunReport report;
    BlockSettings settings{mode, blockKeywords(csubSelected), selection.baseName, {}};
    if (selection.inputPath.empty()) {
        return report;
    }
    InputBytes input = ports.input.readInput(selection.inputPath);
    logOpening(mode, selection, ports.log);
    if (!input.opened) {
        ports.log.appendLine(u"'  Cannot read " + selection.inputPath + u": " + input.failure +
                             u"; nothing was written or copied");
        report.failure = std::move(input.failure);
        report.failurePath = selection.inputPath;
        return report;
    }
    if (std::optional<Refusal> refusal = refusalOf(selection, input, ports)) {
        ports.log.appendLine(u"'  Cannot convert " + refusal->path + u": " + refusal->reason +
                             u"; nothing was written or copied");
        report.failure = std::move(refusal->reason);
        report.failurePath = std::move(refusal->path);
        return report;
    }
    OutputDocument document = convert(settings, input, ports);
    report.findings = examine(input.bytes, mode, selection.baseName, findingsPerKind);
    input = {}; // free the input before the document is encoded for delivery
    DeliveryOutcome delivery =
        deliver(document, selection.outputPath, ports.destination, ports.clipboard);
    if (!selection.outputPath.empty() && !delivery.fileWritten) {
        ports.log.appendLine(u"'  The file " + selection.outputPath + u" was not written: " +
                             delivery.failure);
        report.failure = std::move(delivery.failure);
        report.failurePath = selection.outputPath;
    }
    report.converted = true;
    report.fileWritten = delivery.fileWritten;
    report.document = std::move(document.text);
    return report;
}

} // namespace dz
