#include "conversion_run.hpp"

#include "address_text.hpp"
#include "byte_reader.hpp"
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

OutputDocument convert(const BlockSettings& base, const InputBytes& input, Ports& ports,
                       bool& ranPastEnd) {
    ByteReader reader(input.bytes);
    ScanResult scan = scanElf(reader, ports.log);
    ports.log.appendLine(u"");
    BlockSettings settings = base;
    settings.entryOffset = entryOffsetText(scan.layout.mainAddress, scan.layout.textStart);
    reader.seek(scan.layout.textOffset);
    OutputDocument document;
    startDocument(document, settings.baseName, ports.clock.now(), ports.log);
    ranPastEnd = emitBlocks(settings, scan, reader, document, ports.log).ranPastEnd;
    return document;
}

} // namespace

RunReport runConversion(ConversionMode mode, bool csubSelected, const FileSelection& selection,
                        Ports& ports) {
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
        return report;
    }
    bool ranPastEnd = false;
    OutputDocument document = convert(settings, input, ports, ranPastEnd);
    input = {}; // free the input before the document is encoded for delivery
    if (ranPastEnd) {
        ports.log.appendLine(u"'  The code section runs past the end of the file; "
                             u"only the words inside the file were converted");
    }
    DeliveryOutcome delivery =
        deliver(document, selection.outputPath, ports.destination, ports.clipboard);
    if (!selection.outputPath.empty() && !delivery.fileWritten) {
        ports.log.appendLine(u"'  The file " + selection.outputPath + u" was not written: " +
                             delivery.failure);
        report.failure = std::move(delivery.failure);
    }
    report.converted = true;
    report.fileWritten = delivery.fileWritten;
    report.document = std::move(document.text);
    return report;
}

} // namespace dz
