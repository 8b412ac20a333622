#pragma once

// The findings as both front ends show them: one line each, at most so many
// of a kind, each with its C file and line where known.

#include "engine/findings/finding.hpp"

#include <vector>

namespace dz {

// The front ends show at most this many lines of one kind, unless all are
// asked for.
inline constexpr std::size_t linesPerKind = 10;

struct FindingLine {
    Text place; // "src/pick.c:5", the finding's C file and line; empty when unknown
    Text text;
};

// The lines both front ends show for the findings, in order: after the last
// kept one of a kind with more found, one line "… and N more like this".
std::vector<FindingLine> findingLines(const Findings& findings);

// The line in the form compilers use, "src/pick.c:5: warning: TEXT", which
// editors jump to; without a place, the text alone.
Text placedText(const FindingLine& line);

} // namespace dz
