#pragma once

// The few words of the findings that depend on the front end: what its user
// does to rename the Merge block.

#include "engine/base/text.hpp"

namespace dz {

struct FindingWording {
    TextView renameMergeBlock; // follows "choose another name "
};

inline constexpr FindingWording commandLineWording{u"(-n, or the destination's file name)"};

} // namespace dz
