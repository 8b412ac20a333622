#pragma once

#include "examination.hpp"

#include <vector>

namespace dz {

// At most this many lines of one kind, unless all are asked for.
inline constexpr std::size_t linesPerKind = 10;

// The lines both front ends show for the findings, in order: past
// linesPerKind of one kind, one line "… and N more like this" stands after the
// last one shown.
std::vector<Text> findingLines(const std::vector<Finding>& findings, bool all);

} // namespace dz
