#pragma once

#include "engine/base/text.hpp"
#include "engine/document/block_placement.hpp"

#include <cstddef>
#include <vector>

namespace dz {

// What the splice did, in one clause: "replaced CSUB foo (lines 40–58),
// unchanged CSUB baz (lines 60–72), appended CSUB bar".
// The blocks left out for a name that reads as empty are said last.
Text spliceSummary(const std::vector<SplicedBlock>& blocks, std::size_t leftOut = 0);

} // namespace dz
