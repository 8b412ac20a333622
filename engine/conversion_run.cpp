#include "conversion_run.hpp"

#include "byte_reader.hpp"
#include "code_addresses.hpp"
#include "elf_scan.hpp"
#include "output_document.hpp"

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

// Scans the input and writes the dated document into the output; tells
// whether the code section runs past the end of the file.
bool convert(const BlockSettings& base, const InputBytes& input, const RunPorts& ports,
             DocumentOutput& output) {
    ByteReader reader(input.bytes);
    ScanResult scan = scanElf(reader, ports.log);
    ports.log.appendLine(u"");
    BlockSettings settings = base;
    settings.entryOffset = entryOffset(scan.layout.mainAddress, scan.layout.textStart);
    CodeWords code = codeWords(scan.layout, input.bytes);
    output.expect(documentEstimate(settings, scan.functions, code));
    startDocument(output, settings.baseName, ports.clock.now());
    emitBlocks(settings, scan.functions, code, output);
    ports.log.appendLine(u" ");
    ports.log.appendLine(u" ");
    return std::uint64_t{scan.layout.textOffset} + scan.layout.textSize > input.bytes.size();
}

} // namespace

Outcome convertInto(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                    const RunPorts& ports, DocumentOutput& output) {
    if (selection.inputPath.empty()) {
        return Outcome::success();
    }
    BlockSettings settings{mode, blockKeywords(csubSelected), selection.baseName, {}};
    InputBytes input = ports.input.readInput(selection.inputPath);
    logOpening(mode, selection, ports.log);
    if (!input.opened) {
        ports.log.appendLine(u"'  Cannot read " + selection.inputPath + u": " + input.failure +
                             u"; nothing was written or copied");
        return Outcome::failure(std::move(input.failure));
    }
    bool ranPastEnd = convert(settings, input, ports, output);
    input = {}; // free the input before the document is delivered
    if (ranPastEnd) {
        ports.log.appendLine(u"'  The code section runs past the end of the file; "
                             u"only the words inside the file were converted");
    }
    return output.deliver();
}

RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports) {
    WholeDocument output(ports.log, selection.outputPath, ports.destination, ports.clipboard);
    RunReport report;
    report.outcome =
        convertInto(mode, csubSelected, selection, {ports.input, ports.clock, ports.log}, output);
    report.document = output.take();
    return report;
}

} // namespace dz
