#include "engine/base/byte_reader.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace dz {
namespace {

TEST(ByteReader, ReadsLittleEndianAndZerosPastTheEnd) {
    const std::uint8_t bytes[] = {0x00, 0x00, 0xBD, 0x27, 0x34, 0x12, 0xFF};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.readU32(), 0x27BD0000u);
    EXPECT_EQ(reader.readU16(), 0x1234);
    EXPECT_EQ(reader.readU32(), 0xFFu); // straddles the end: missing bytes are 0
    EXPECT_EQ(reader.readU32(), 0u);
    reader.seek(0xFFFFFFFFFFull);
    EXPECT_EQ(reader.readU8(), 0);
    EXPECT_EQ(reader.fileLength(), 7u);
}

TEST(ByteReader, NamesStopAtNulOrAtTheEnd) {
    const std::uint8_t bytes[] = {'m', 'a', 'i', 'n', 0, 'f', 0xE9, 'e'};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.readName(), "main");
    EXPECT_EQ(reader.readName(), "f\xE9"
                                 "e"); // the bytes as they stand
    EXPECT_EQ(reader.readName(), "");
    reader.seek(0);
    EXPECT_TRUE(reader.readNameEquals("main"));
    reader.seek(0);
    EXPECT_FALSE(reader.readNameEquals("mai"));
    reader.seek(5);
    EXPECT_FALSE(reader.readNameEquals("f\xE9"
                                       "e\x01"));
}

TEST(ByteReader, BoundedNamesStopAtNulLimitOrEnd) {
    const std::uint8_t bytes[] = {'a', 'b', 'c', 0, 'd', 'e'};
    struct Case {
        std::uint64_t start;
        std::size_t limit;
        std::string name;
        std::uint64_t after;
    };
    // The NUL is passed over; the limit may come first; the end reads as a NUL.
    const Case cases[] = {
        {0, 8, "abc", 4}, {0, 3, "abc", 3}, {0, 2, "ab", 2},
        {4, 8, "de", 7},  {9, 8, "", 10},   {0, 0, "", 0},
    };
    for (const Case& c : cases) {
        ByteReader reader(bytes);
        reader.seek(c.start);
        EXPECT_EQ(reader.readBoundedName(c.limit), c.name) << c.start << " " << c.limit;
        EXPECT_EQ(reader.position(), c.after) << c.start << " " << c.limit;
    }
}

// Words wholly inside, a word cut by the end, and words past it, which read
// as 0 whatever the start.
TEST(ByteReader, RunsOfWordsReadAsSingleWordsDo) {
    const std::uint8_t bytes[] = {1, 0, 0, 0, 2, 0, 0, 0, 0x33, 0x44};
    struct Case {
        std::uint64_t start;
        std::uint64_t count;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {0, 0, {}},      {0, 2, {1, 2}}, {0, 4, {1, 2, 0x4433, 0}}, {2, 2, {0x20000, 0x44330000}},
        {12, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        ByteReader reader(bytes);
        reader.seek(c.start);
        std::vector<std::uint32_t> words;
        reader.readU32s(c.count, [&](std::uint32_t word) { words.push_back(word); });
        EXPECT_EQ(words, c.words) << c.start << " " << c.count;
        EXPECT_EQ(reader.position(), c.start + 4 * c.count) << c.start << " " << c.count;
    }
}

} // namespace
} // namespace dz
