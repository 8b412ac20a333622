#pragma once

#include <cstdint>
#include <vector>

namespace dz {

// Sorts 64-bit keys in ascending order, as std::sort would: by 16-bit digits
// from the lowest, each pass a count and a scatter, and no pass over a digit
// that all keys share. A table of a hundred thousand functions is sorted in
// two or three passes instead of two million comparisons.
void sortKeys(std::vector<std::uint64_t>& keys);

} // namespace dz
