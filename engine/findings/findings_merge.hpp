#pragma once

#include "engine/findings/finding.hpp"

#include <cstddef>

namespace dz {

// Counts a finding of the kind; true while the kind has room for one more kept.
inline bool countFinding(Findings& found, FindingKind kind, std::size_t keepPerKind) {
    return ++found.counts[kind] <= keepPerKind;
}

// Adds the findings of a later stretch of the code to those before it, as if
// found in one pass: the first of each kind are kept, every one is counted.
void appendLaterFindings(Findings& earlier, Findings& later, std::size_t keepPerKind);

} // namespace dz
