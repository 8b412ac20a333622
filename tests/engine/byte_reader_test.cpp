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

} // namespace
} // namespace dz
