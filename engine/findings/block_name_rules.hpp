#pragma once

// The block names the interpreter rejects: the Merge block's, and in Join
// each function's.

#include "engine/base/text.hpp"
#include "engine/findings/finding_rules.hpp"

#include <optional>

namespace dz {

// Why the interpreter would reject the block name, or nothing.
std::optional<Text> blockNameProblem(TextView name);

void findRejectedBlockNames(const ExaminedProgram& program, FileFindings& found);

} // namespace dz
