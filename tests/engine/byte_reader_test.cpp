#include "engine/byte_reader.hpp"

#include <gtest/gtest.h>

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
    EXPECT_EQ(reader.readName(), u"main");
    EXPECT_EQ(reader.readName(), u"f\u00E9e"); // a byte above 127 keeps its code
    EXPECT_EQ(reader.readName(), u"");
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

} // namespace
} // namespace dz
