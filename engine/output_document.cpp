#include "output_document.hpp"

#include <string>

namespace dz {

namespace {

Text twoDigits(int value) {
    return {static_cast<char16_t>(u'0' + value / 10 % 10),
            static_cast<char16_t>(u'0' + value % 10)};
}

Text fourDigits(int value) {
    return twoDigits(value / 100) + twoDigits(value % 100);
}

// Never localised.
Text monthAbbreviation(int month) {
    constexpr TextView months = u"xxJanFebMarAprMayJunJulAugSepOctNovDec";
    return Text(months.substr(static_cast<std::size_t>(3 * month - 1), 3));
}

} // namespace

void writeLine(OutputDocument& document, LogView& log, TextView line) {
    log.appendLine(line);
    document.text += u"\r\n";
    document.text += line;
}

Text dateLine(TextView baseName, const LocalTime& time) {
    Text line = u"'  File ";
    line += baseName;
    line += u".bas  written " + twoDigits(time.day) + u"-" + monthAbbreviation(time.month) + u"-" +
            fourDigits(time.year) + u"  " + twoDigits(time.hour) + u":" + twoDigits(time.minute) +
            u":" + twoDigits(time.second);
    return line;
}

void startDocument(OutputDocument& document, TextView baseName, const LocalTime& time,
                   LogView& log) {
    Text line = dateLine(baseName, time);
    log.appendLine(line);
    log.appendLine(u"'");
    document.text = line + u"\r\n'";
}

DeliveryOutcome deliver(OutputDocument& document, const Text& outputPath, Destination& destination,
                        Clipboard* clipboard) {
    DeliveryOutcome outcome;
    document.text += u"\r\n";
    if (!outputPath.empty()) {
        WriteOutcome write = destination.replaceWith(outputPath, document.text);
        outcome.fileWritten = write.written;
        outcome.failure = std::move(write.failure);
    }
    if (clipboard != nullptr) {
        clipboard->putText(document.text);
    }
    return outcome;
}

} // namespace dz
