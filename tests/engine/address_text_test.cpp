#include "address_text.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(AddressText, AddressPlusFourCarriesThroughEveryDigit) {
    const std::pair<TextView, TextView> cases[] = {
        {u"9D00000C", u"9D000010"}, {u"9D0000FC", u"9D000100"}, {u"9D0FFFFC", u"9D100000"},
        {u"9FFFFFFC", u"A0000000"}, {u"FFFFFFFC", u"00000000"}, {u"00000000", u"00000004"},
    };
    for (auto [address, next] : cases) {
        EXPECT_EQ(addressPlusFour(address), next) << std::string(address.begin(), address.end());
    }
}

TEST(AddressText, WordDistanceUsesOnlyTheLowFiveDigits) {
    EXPECT_EQ(wordDistance(u"9D000040", u"9D000000"), 16);
    EXPECT_EQ(wordDistance(u"9D000000", u"9D000040"), -16);
    EXPECT_EQ(wordDistance(u"9D100000", u"9D0FFFFC"), -262143);
    EXPECT_EQ(wordDistance(u"", u"9D000008"), -2);
    EXPECT_EQ(wordDistance(u"9D000006", u"9D000000"), 1); // truncates toward zero
    EXPECT_EQ(wordDistance(u"9D000000", u"9D000006"), -1);
}

TEST(AddressText, JalTargetKeepsTheSectionWindowAndTheWordsLow18Bits) {
    EXPECT_EQ(jalTarget(u"0F400010", u"9D000000"), u"9D000040");
    EXPECT_EQ(jalTarget(u"0F4C0010", u"9D000000"), u"9D000040");
    EXPECT_EQ(jalTarget(u"0F43FFFF", u"9D000000"), u"9D0FFFFC");
    EXPECT_EQ(jalTarget(u"0F400000", u"BFC12345"), u"BFC00000");
}

TEST(AddressText, BalWordCountsFromTheDelaySlot) {
    EXPECT_EQ(balWord(8), u"0411FFF7");
    EXPECT_EQ(balWord(-16), u"0411000F");
    EXPECT_EQ(balWord(0), u"0411FFFF");
    EXPECT_EQ(balWord(-65536), u"0411FFFF"); // wraps to 16 bits, always 8 characters
    EXPECT_EQ(balWord(262143), u"04110000");
}

TEST(AddressText, RelocatedWordRewritesOnlyCallsIntoTheWindow) {
    EXPECT_EQ(relocatedWord(0x0F400010, 0x9D000020, 0x9D000000), 0x04110007u);
    EXPECT_EQ(relocatedWord(0x0F400000, 0x9D00001C, 0x9D000000), 0x0411FFF8u);
    EXPECT_EQ(relocatedWord(0x0C000010, 0x9D000020, 0x9D000000), 0x0C000010u);
    EXPECT_EQ(relocatedWord(0x0F500010, 0x9D000020, 0x9D000000), 0x0F500010u);
    for (std::uint32_t word : {0x0F400000u, 0x0F4ABCDEu, 0x0F4FFFFFu}) {
        for (std::uint32_t current : {0x9D000000u, 0x9D0FFFFCu, 0x9D012344u}) {
            Text currentText = wordText(current);
            Text expected =
                balWord(wordDistance(currentText, jalTarget(wordText(word), u"9D000000")));
            EXPECT_EQ(wordText(relocatedWord(word, current, 0x9D000000)), expected);
        }
    }
}

TEST(AddressText, EntryOffsetIsTheFullDistanceInWords) {
    struct Case {
        TextView main, start, offset;
    };
    const Case cases[] = {
        {u"9D000040", u"9D000000", u"00000010"},
        {u"9D000000", u"9D000040", u"FFFFFFF0"}, // eight digits even when negative
        {u"9D100004", u"9D0FFFC0", u"00000011"}, // across a 1 MiB boundary
        {u"9D140000", u"9D000000", u"00050000"}, // more than 1 MiB into the code
        {u"00000010", u"FFFFFFF0", u"00000008"}, // across the top of the address space
        {u"9D000006", u"9D000000", u"00000001"}, // truncates toward zero
        {u"", u"9D000000", u"00000000"},         // no main
        {u"", u"9D000010", u"00000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryOffsetText(c.main, c.start), c.offset)
            << std::string(c.main.begin(), c.main.end()) << " from "
            << std::string(c.start.begin(), c.start.end());
    }
    EXPECT_EQ(entryOffsetWord(0x9D100004, 0x9D0FFFC0), 0x11u);
    EXPECT_EQ(entryOffsetWord(0x9D000000, 0x9D000008), 0xFFFFFFFEu);
}

TEST(AddressText, HexTextAndHexValue) {
    EXPECT_EQ(hexText(0), u"0");
    EXPECT_EQ(hexText(0x1FFFF), u"1FFFF");
    EXPECT_EQ(hexText(-16), u"FFFFFFFFFFFFFFF0");
    EXPECT_EQ(hexValue(u"9d00zz"), 0x9D00u);
    EXPECT_EQ(hexValue(u""), 0u);
    EXPECT_EQ(byteText(0x0B), u"0B");
    EXPECT_EQ(wordText(0x27BD0000), u"27BD0000");
}

} // namespace
} // namespace dz
