#include "engine/document/date_line.hpp"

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

Text dateLine(TextView baseName, const LocalTime& time) {
    Text line = u"'  File ";
    line += baseName;
    line += u".bas  written " + twoDigits(time.day) + u"-" + monthAbbreviation(time.month) + u"-" +
            fourDigits(time.year) + u"  " + twoDigits(time.hour) + u":" + twoDigits(time.minute) +
            u":" + twoDigits(time.second);
    return line;
}

void startDocument(LineSink& lines, TextView baseName, const LocalTime& time) {
    lines.writeLine(dateLine(baseName, time));
    lines.writeLine(u"'");
}

} // namespace dz
