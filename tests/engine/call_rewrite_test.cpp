#include "engine/mips/call_rewrite.hpp"

#include "engine/document/row_text.hpp"
#include "tests/engine/address_text_oracle.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace dz {
namespace {

using oracle::AddressText;

TEST(AddressTextOracle, AddressPlusFourCarriesThroughEveryDigit) {
    const std::pair<TextView, TextView> cases[] = {
        {u"9D00000C", u"9D000010"}, {u"9D0000FC", u"9D000100"}, {u"9D0FFFFC", u"9D100000"},
        {u"9FFFFFFC", u"A0000000"}, {u"FFFFFFFC", u"00000000"}, {u"00000000", u"00000004"},
    };
    for (auto [address, next] : cases) {
        EXPECT_EQ(oracle::addressPlusFour(address), next)
            << std::string(address.begin(), address.end());
    }
}

TEST(AddressTextOracle, WordDistanceUsesOnlyTheLowFiveDigits) {
    EXPECT_EQ(oracle::wordDistance(u"9D000040", u"9D000000"), 16);
    EXPECT_EQ(oracle::wordDistance(u"9D000000", u"9D000040"), -16);
    EXPECT_EQ(oracle::wordDistance(u"9D100000", u"9D0FFFFC"), -262143);
    EXPECT_EQ(oracle::wordDistance(u"", u"9D000008"), -2);
    EXPECT_EQ(oracle::wordDistance(u"9D000006", u"9D000000"), 1); // truncates toward zero
    EXPECT_EQ(oracle::wordDistance(u"9D000000", u"9D000006"), -1);
}

TEST(AddressTextOracle, JalTargetKeepsTheSectionWindowAndTheWordsLow18Bits) {
    EXPECT_EQ(oracle::jalTarget(u"0F400010", u"9D000000"), u"9D000040");
    EXPECT_EQ(oracle::jalTarget(u"0F4C0010", u"9D000000"), u"9D000040");
    EXPECT_EQ(oracle::jalTarget(u"0F43FFFF", u"9D000000"), u"9D0FFFFC");
    EXPECT_EQ(oracle::jalTarget(u"0F400000", u"BFC12345"), u"BFC00000");
}

TEST(AddressTextOracle, BalWordCountsFromTheDelaySlot) {
    EXPECT_EQ(oracle::balWord(8), u"0411FFF7");
    EXPECT_EQ(oracle::balWord(-16), u"0411000F");
    EXPECT_EQ(oracle::balWord(0), u"0411FFFF");
    EXPECT_EQ(oracle::balWord(-65536), u"0411FFFF"); // wraps to 16 bits, always 8 characters
    EXPECT_EQ(oracle::balWord(262143), u"04110000");
    EXPECT_EQ(oracle::balWord(0x1FFFF), u"04110000");
}

TEST(AddressTextOracle, EntryOffsetIsTheFullDistanceInWords) {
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
        EXPECT_EQ(oracle::entryOffsetText(c.main, c.start), c.offset)
            << test::narrow(c.main) << " from " << test::narrow(c.start);
    }
}

// Words and addresses where digits carry, wrap or reach the window's edges.
std::vector<std::uint32_t> sampleValues() {
    std::vector<std::uint32_t> values = {
        0x00000000, 0x00000004, 0x0000000C, 0x000FFFFC, 0x00100000, 0x0F400000, 0x0F43FFFF,
        0x0F4ABCDE, 0x0F4FFFFF, 0x0F500010, 0x0C000010, 0x9D000000, 0x9D000006, 0x9D0000FC,
        0x9D012344, 0x9D0FFFFC, 0x9D100000, 0x9FFFFFFC, 0xBFC12345, 0xFFFFFFFC};
    for (std::uint32_t v = 0x0F3FFFF0; v < 0x0F400010; v += 3) {
        values.push_back(v);
    }
    return values;
}

TEST(CodeAddresses, NumericFormsGiveTheOraclesCharacters) {
    const std::vector<std::uint32_t> values = sampleValues();
    for (std::uint32_t a : values) {
        AddressText aText = oracle::wordText(a);
        ASSERT_EQ(wordText(a), aText);
        EXPECT_EQ(isWindowCall(a), aText.starts_with(u"0F4"));
        EXPECT_EQ(wordText(a + 4), oracle::addressPlusFour(aText));
        for (std::uint32_t b : values) {
            AddressText bText = oracle::wordText(b);
            SCOPED_TRACE(test::narrow(aText + u" " + bText));
            EXPECT_EQ(wordDistance(a, b), oracle::wordDistance(aText, bText));
            EXPECT_EQ(wordText(jalTarget(a, b)), oracle::jalTarget(aText, bText));
            EXPECT_EQ(wordText(entryOffset(a, b)), oracle::entryOffsetText(aText, bText));
            Text relocated = aText.starts_with(u"0F4")
                                 ? oracle::balWord(oracle::wordDistance(
                                       bText, oracle::jalTarget(aText, u"9D000000")))
                                 : aText;
            EXPECT_EQ(wordText(relocatedWord(a, b, 0x9D000000)), relocated);
        }
        EXPECT_EQ(wordText(entryOffset(std::nullopt, a)), oracle::entryOffsetText(u"", aText));
    }
    for (std::int64_t distance : {-262144, -65536, -16, -1, 0, 1, 8, 0x1FFFF, 262143}) {
        EXPECT_EQ(wordText(balWord(distance)), oracle::balWord(distance)) << distance;
    }
}

TEST(HexText, EveryDigitInEveryPlace) {
    for (std::uint32_t digit = 0; digit < 16; ++digit) {
        for (int place = 0; place < 8; ++place) {
            std::uint32_t word = digit << (4 * place) | (15 - digit) << (4 * ((place + 3) % 8));
            EXPECT_EQ(wordText(word), oracle::wordText(word)) << std::hex << word;
        }
    }
}

TEST(HexText, RowsHaveTheIndentAndABlankAfterEachWord) {
    const std::uint32_t words[] = {0x27BD0000, 0x0411FFF8, 0x00000000, 0xFFFFFFFF,
                                   0x0000000A, 0x12345678, 0x9ABCDEF0, 0x00C0FFEE};
    char16_t wide[longestRow];
    char narrow[longestRow];
    const TextView all = u"    27BD0000 0411FFF8 00000000 FFFFFFFF 0000000A 12345678 9ABCDEF0 "
                         u"00C0FFEE ";
    EXPECT_EQ(TextView(wide, putRow(wide, std::span(words))), all);
    EXPECT_EQ(std::string_view(narrow, putRow(narrow, std::span(words, 1))), "    27BD0000 ");
    EXPECT_EQ(oracle::hexValue(u"9d00zz"), 0x9D00u);
    EXPECT_EQ(oracle::hexValue(u""), 0u);
}

} // namespace
} // namespace dz
