#pragma once

#include "engine/document/block_placement.hpp"

#include <string>
#include <string_view>

namespace dz {

// The program with the new blocks in their places. Every other byte stays:
// the other lines, their line endings, the final line break or its lack. A
// replaced block keeps its header and END lines, its new lines taking the
// header's line ending; appended blocks take the program's first line ending.
std::string splicedProgram(std::string_view program, const Placement& placement);

} // namespace dz
