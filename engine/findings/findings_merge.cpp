#include "engine/findings/findings_merge.hpp"

#include <algorithm>

namespace dz {

void appendLaterFindings(Findings& earlier, Findings& later, std::size_t keepPerKind) {
    std::map<FindingKind, std::size_t> kept;
    for (const auto& [kind, count] : earlier.counts) {
        kept[kind] = std::min(count, keepPerKind);
    }
    for (Finding& finding : later.kept) {
        if (kept[finding.kind]++ < keepPerKind) {
            earlier.kept.push_back(std::move(finding));
        }
    }
    for (const auto& [kind, count] : later.counts) {
        earlier.counts[kind] += count;
    }
}

} // namespace dz
