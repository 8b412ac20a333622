#include "finding_lines.hpp"

#include <map>
#include <string>

namespace dz {

std::vector<Text> findingLines(const std::vector<Finding>& findings, bool all) {
    std::map<FindingKind, std::size_t> total;
    for (const Finding& finding : findings) {
        ++total[finding.kind];
    }
    std::map<FindingKind, std::size_t> shown;
    std::vector<Text> lines;
    for (const Finding& finding : findings) {
        std::size_t& count = shown[finding.kind];
        if (!all && count == linesPerKind) {
            continue;
        }
        lines.push_back(finding.text);
        if (++count == linesPerKind && !all && total[finding.kind] > linesPerKind) {
            lines.push_back(u"\u2026 and " +
                            widenLatin1(std::to_string(total[finding.kind] - linesPerKind)) +
                            u" more like this");
        }
    }
    return lines;
}

} // namespace dz
