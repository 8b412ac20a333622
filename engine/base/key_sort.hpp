#pragma once

#include <cstdint>
#include <vector>

namespace dz {

// Sorts 64-bit keys in ascending order, as std::sort would: by 8-bit digits
// from the lowest, each pass a scatter by counts taken in one pass before,
// and no pass over a digit that all keys share, nor over the low half when
// the keys come in its order (a table's row numbers below addresses). A
// large table is sorted in a few passes instead of a comparison per key and
// level. The counts are small enough to stay on the stack and in the cache;
// wider digits would need a table that a fresh process clears page by page.
void sortKeys(std::vector<std::uint64_t>& keys);

} // namespace dz
