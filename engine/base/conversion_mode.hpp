#pragma once

namespace dz {

// Join: a block for every function; Merge: one block for the whole code.
enum class ConversionMode { Join = 0, Merge = 1 };

} // namespace dz
