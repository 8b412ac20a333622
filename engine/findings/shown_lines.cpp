#include "engine/findings/shown_lines.hpp"

#include <string>

namespace dz {

namespace {

Text placeOf(const Finding& finding) {
    if (finding.sourceLine == 0) {
        return {};
    }
    return finding.sourceFile + u":" + decimalText(finding.sourceLine);
}

} // namespace

std::vector<FindingLine> findingLines(const Findings& findings) {
    std::map<FindingKind, std::size_t> kept;
    for (const Finding& finding : findings.kept) {
        ++kept[finding.kind];
    }
    std::map<FindingKind, std::size_t> shown;
    std::vector<FindingLine> lines;
    for (const Finding& finding : findings.kept) {
        lines.push_back({placeOf(finding), finding.text});
        auto total = findings.counts.find(finding.kind);
        std::size_t more = total == findings.counts.end() ? 0 : total->second - kept[finding.kind];
        if (++shown[finding.kind] == kept[finding.kind] && more > 0) {
            lines.push_back({{}, u"\u2026 and " + decimalText(more) + u" more like this"});
        }
    }
    return lines;
}

Text placedText(const FindingLine& line) {
    return line.place.empty() ? line.text : line.place + u": warning: " + line.text;
}

} // namespace dz
