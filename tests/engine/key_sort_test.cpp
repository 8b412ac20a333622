#include "engine/base/key_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace dz {
namespace {

// Keys as the function tables make them (an address above the row number,
// rows in order), the same with two rows swapped, and harder ones: every
// digit in play, digits all keys share, repeats, few keys and many.
TEST(SortKeys, OrdersAsAComparisonSortDoes) {
    enum class Low { Random, Rows, RowsTwoSwapped };
    struct Case {
        const char* what;
        std::size_t count;
        std::uint64_t mask;
        std::uint64_t fixed;
        Low low = Low::Random;
    };
    const Case cases[] = {
        {"none", 0, ~0ull, 0},
        {"few, every bit", 100, ~0ull, 0},
        {"many, every bit", 50'000, ~0ull, 0},
        {"many, a shared top and middle", 50'000, 0x0000'0000'FFFF'00FF, 0x1234'5678'0000'0000},
        {"many repeats", 50'000, 0x7, 0},
        {"all alike", 5'000, 0, 0x8000'0000'0000'0001},
        {"addresses above rows", 50'000, 0x0000'0FFF'0000'0000, 0x9D00'0000'0000'0000, Low::Rows},
        {"rows in order but two", 50'000, 0x0000'0FFF'0000'0000, 0x9D00'0000'0000'0000,
         Low::RowsTwoSwapped},
    };
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        std::vector<std::uint64_t> keys(c.count);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            std::uint64_t low = c.low == Low::Random ? 0 : k;
            keys[k] = (random() & c.mask) | c.fixed | low;
        }
        if (c.low == Low::RowsTwoSwapped) {
            keys[100] = (keys[100] & ~0xFFFF'FFFFull) | 30'000;
            keys[30'000] = (keys[30'000] & ~0xFFFF'FFFFull) | 100;
        }
        std::vector<std::uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        sortKeys(keys);
        EXPECT_EQ(keys, expected) << c.what;
    }
}

} // namespace
} // namespace dz
