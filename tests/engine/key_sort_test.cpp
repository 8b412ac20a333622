#include "engine/key_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace dz {
namespace {

// Keys as the function tables make them, and harder ones: every digit in
// play, digits all keys share, repeats, few keys and many.
TEST(SortKeys, OrdersAsAComparisonSortDoes) {
    struct Case {
        const char* what;
        std::size_t count;
        std::uint64_t mask;
        std::uint64_t fixed;
    };
    const Case cases[] = {
        {"none", 0, ~0ull, 0},
        {"few, every bit", 100, ~0ull, 0},
        {"many, every bit", 50'000, ~0ull, 0},
        {"many, a shared top and middle", 50'000, 0x0000'0000'FFFF'00FF, 0x1234'5678'0000'0000},
        {"many repeats", 50'000, 0x7, 0},
        {"all alike", 5'000, 0, 0x8000'0000'0000'0001},
    };
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        std::vector<std::uint64_t> keys(c.count);
        for (std::uint64_t& key : keys) {
            key = (random() & c.mask) | c.fixed;
        }
        std::vector<std::uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        sortKeys(keys);
        EXPECT_EQ(keys, expected) << c.what;
    }
}

} // namespace
} // namespace dz
