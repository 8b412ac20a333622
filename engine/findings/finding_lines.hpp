#pragma once

#include "engine/findings/finding.hpp"

#include <vector>

namespace dz {

// The front ends show at most this many lines of one kind, unless all are
// asked for.
inline constexpr std::size_t linesPerKind = 10;

// The lines both front ends show for the findings, in order: after the last
// kept one of a kind with more found, one line "… and N more like this".
std::vector<Text> findingLines(const Findings& findings);

} // namespace dz
