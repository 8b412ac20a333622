#include "engine/findings/finding_lines.hpp"

#include <string>

namespace dz {

std::vector<Text> findingLines(const Findings& findings) {
    std::map<FindingKind, std::size_t> kept;
    for (const Finding& finding : findings.kept) {
        ++kept[finding.kind];
    }
    std::map<FindingKind, std::size_t> shown;
    std::vector<Text> lines;
    for (const Finding& finding : findings.kept) {
        lines.push_back(finding.text);
        auto total = findings.counts.find(finding.kind);
        std::size_t more = total == findings.counts.end() ? 0 : total->second - kept[finding.kind];
        if (++shown[finding.kind] == kept[finding.kind] && more > 0) {
            lines.push_back(u"\u2026 and " + widenLatin1(std::to_string(more)) +
                            u" more like this");
        }
    }
    return lines;
}

} // namespace dz
