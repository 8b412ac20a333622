#include "engine/base/key_sort.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace dz {

namespace {

constexpr int digitBits = 8;
constexpr int digits = 64 / digitBits;
constexpr std::size_t digitValues = std::size_t{1} << digitBits;
// Below this the passes cost more than the comparisons.
constexpr std::size_t fewKeys = 256;

std::size_t digitOf(std::uint64_t key, int digit) {
    return static_cast<std::size_t>(key >> (digit * digitBits)) & (digitValues - 1);
}

} // namespace

void sortKeys(std::vector<std::uint64_t>& keys) {
    if (keys.size() < fewKeys || keys.size() > std::numeric_limits<std::uint32_t>::max()) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::array<std::array<std::uint32_t, digitValues>, digits> counts{};
    bool lowHalvesInOrder = true;
    std::uint32_t lastLowHalf = 0;
    for (std::uint64_t key : keys) {
        for (int digit = 0; digit < digits; ++digit) {
            ++counts[digit][digitOf(key, digit)];
        }
        auto lowHalf = static_cast<std::uint32_t>(key);
        lowHalvesInOrder = lowHalvesInOrder && lowHalf >= lastLowHalf;
        lastLowHalf = lowHalf;
    }
    // Each pass keeps the order of keys alike in its digit, so keys already
    // in the order of their low halves need the passes over the high half
    // alone.
    std::vector<std::uint64_t> other(keys.size());
    for (int digit = lowHalvesInOrder ? digits / 2 : 0; digit < digits; ++digit) {
        std::array<std::uint32_t, digitValues>& count = counts[digit];
        if (count[digitOf(keys.front(), digit)] == keys.size()) {
            continue; // every key has this digit
        }
        std::uint32_t start = 0;
        for (std::uint32_t& value : count) {
            start += std::exchange(value, start);
        }
        for (std::uint64_t key : keys) {
            other[count[digitOf(key, digit)]++] = key;
        }
        keys.swap(other);
    }
}

} // namespace dz
