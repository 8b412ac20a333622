#include "tests/engine/conversion_helpers.hpp"

#include "engine/document/row_text.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using namespace test;

constexpr std::uint32_t start = 0x9D000000;

// foo (4 words), main (2 words) and bar (4 words); bar's second word calls foo.
ElfImage threeFunctions(const std::vector<ElfSymbol>& symbols) {
    return buildElf(start,
                    {0x27BDFFF8, 0xAFBF0004, 0x8FBF0004, 0x03E00008, 0x03E00008, 0x00000000,
                     0x27BDFFE8, 0x0F400000, 0x00000000, 0x03E00008},
                    symbols);
}

const std::vector<ElfSymbol> fooMainBar = {
    {"foo", 0x9D000000}, {"main", 0x9D000010}, {"bar", 0x9D000018}};

TEST(Documents, JoinGivesABlockForEachFunctionButMain) {
    EXPECT_EQ(
        convertImage(ConversionMode::Join, threeFunctions(fooMainBar)),
        documentOf({datedLine, u"'", u"CSUB foo", u"    00000000",
                    u"    27BDFFF8 AFBF0004 8FBF0004 03E00008 ", u"END CSUB", u"'", u"CSUB bar",
                    u"    00000000", u"    27BDFFE8 0411FFF8 00000000 03E00008 ", u"END CSUB"}));
}

TEST(Documents, MergeGivesOneBlockWithTheEntryOffsetAndCommentLines) {
    const Text merged = documentOf({datedLine, u"'", u"CSUB test", u"    00000004", u"    'foo",
                                    u"    27BDFFF8 AFBF0004 8FBF0004 03E00008 ", u"    'main",
                                    u"    03E00008 00000000 ", u"    'bar",
                                    u"    27BDFFE8 0411FFF8 00000000 03E00008 ", u"END CSUB"});
    EXPECT_EQ(convertImage(ConversionMode::Merge, threeFunctions(fooMainBar)), merged);
    // The symbol order does not change where the functions begin.
    EXPECT_EQ(convertImage(
                  ConversionMode::Merge,
                  threeFunctions({{"bar", 0x9D000018}, {"main", 0x9D000010}, {"foo", 0x9D000000}})),
              merged);
}

TEST(Documents, LongFunctionsWrapAtEightWordsAndCfunctionChangesTheKeywords) {
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 1; i <= 16; ++i) {
        words.push_back(0x11110000 + i);
    }
    ElfImage image = buildElf(start, words, fooMainBar);
    EXPECT_EQ(
        convertImage(ConversionMode::Join, image, BlockKeyword::Cfunction),
        documentOf({datedLine, u"'", u"CFUNCTION foo", u"    00000000",
                    u"    11110001 11110002 11110003 11110004 ", u"END CFUNCTION", u"'",
                    u"CFUNCTION bar", u"    00000000",
                    u"    11110007 11110008 11110009 1111000A 1111000B 1111000C 1111000D 1111000E ",
                    u"    1111000F 11110010 ", u"END CFUNCTION"}));
    EXPECT_EQ(
        convertImage(ConversionMode::Merge, image, BlockKeyword::Cfunction),
        documentOf({datedLine, u"'", u"CFUNCTION test", u"    00000004", u"    'foo",
                    u"    11110001 11110002 11110003 11110004 ", u"    'main",
                    u"    11110005 11110006 ", u"    'bar",
                    u"    11110007 11110008 11110009 1111000A 1111000B 1111000C 1111000D 1111000E ",
                    u"    1111000F 11110010 ", u"END CFUNCTION"}));
}

TEST(Documents, JoinClosesBlocksOnlyBetweenHeaders) {
    std::vector<std::uint32_t> words(12, 0x24020001);
    // main first: no closing lines before the first header; foo's partial row
    // is written before main's eight words, which are dropped.
    ElfImage image =
        buildElf(start, words, {{"main", 0x9D000000}, {"foo", 0x9D000008}, {"bar", 0x9D00002C}});
    std::vector<std::uint32_t> eight(8, 0x00000001);
    eight.insert(eight.begin(), 3, 0x00000002);
    eight.push_back(0x00000003);
    ElfImage partial =
        buildElf(start, eight, {{"foo", 0x9D000000}, {"main", 0x9D00000C}, {"bar", 0x9D00002C}});
    EXPECT_EQ(
        convertImage(ConversionMode::Join, image),
        documentOf({datedLine, u"'", u"CSUB foo", u"    00000000",
                    u"    24020001 24020001 24020001 24020001 24020001 24020001 24020001 24020001 ",
                    u"    24020001 ", u"END CSUB", u"'", u"CSUB bar", u"    00000000",
                    u"    24020001 ", u"END CSUB"}));
    EXPECT_EQ(convertImage(ConversionMode::Join, partial),
              documentOf({datedLine, u"'", u"CSUB foo", u"    00000000",
                          u"    00000002 00000002 00000002 ", u"END CSUB", u"'", u"CSUB bar",
                          u"    00000000", u"    00000003 ", u"END CSUB"}));
}

TEST(Documents, TwoNamesAtOneAddressGiveAnEmptyJoinBlockForTheFirst) {
    ElfImage image =
        buildElf(start, {0x03E00008, 0x00000000}, {{"foo", 0x9D000000}, {"alias", 0x9D000000}});
    EXPECT_EQ(convertImage(ConversionMode::Join, image),
              documentOf({datedLine, u"'", u"CSUB foo", u"    00000000", u"END CSUB", u"'",
                          u"CSUB alias", u"    00000000", u"    03E00008 00000000 ", u"END CSUB"}));
    EXPECT_EQ(convertImage(ConversionMode::Merge, image),
              documentOf({datedLine, u"'", u"CSUB test", u"    00000000", u"    'foo",
                          u"    'alias", u"    03E00008 00000000 ", u"END CSUB"}));
}

TEST(Documents, CodeBeforeTheFirstFunctionBelongsToTheFirstBlock) {
    // A static function first: the first block holds its words, its offset
    // word pointing past them to the function it is named after.
    ElfImage image = buildElf(start, {0x00000001, 0x00000002, 0x00000003},
                              {{"main", 0x9D000008}, {"foo", 0x9D000004}});
    EXPECT_EQ(convertImage(ConversionMode::Join, image),
              documentOf({datedLine, u"'", u"CSUB foo", u"    00000001", u"    00000001 ",
                          u"    00000002 ", u"END CSUB"}));
    EXPECT_EQ(
        convertImage(ConversionMode::Merge, image),
        documentOf({datedLine, u"'", u"CSUB test", u"    00000002", u"    00000001 ", u"    'foo",
                    u"    00000002 ", u"    'main", u"    00000003 ", u"END CSUB"}));
    // Join leaves out the code ahead of main with main's own words.
    ElfImage mainFirst = buildElf(start, {0x00000001, 0x00000002, 0x00000003},
                                  {{"foo", 0x9D000008}, {"main", 0x9D000004}});
    EXPECT_EQ(
        convertImage(ConversionMode::Join, mainFirst),
        documentOf({datedLine, u"'", u"CSUB foo", u"    00000000", u"    00000003 ", u"END CSUB"}));
}

// More code ahead of the first function than one stretch of the walk holds,
// as static helpers before the global functions give: each block is closed
// before the next one opens, whichever stretch each falls in.
TEST(Documents, JoinClosesTheFirstBlockWhenLongCodeStandsAheadOfIt) {
    for (std::uint32_t ahead : {blockStretchWords - 3, blockStretchWords, blockStretchWords + 5,
                                2 * blockStretchWords + 1}) {
        std::vector<std::uint32_t> words(ahead + 6, 0x00000001);
        ElfImage image = buildElf(start, words,
                                  {{"api1", start + 4 * ahead},
                                   {"api2", start + 4 * (ahead + 2)},
                                   {"main", start + 4 * (ahead + 4)}});
        std::vector<Text> lines = linesOf(convertImage(ConversionMode::Join, image));
        std::vector<Text> frame; // the lines that are not rows of words
        for (const Text& line : lines) {
            if (!line.starts_with(u"    ")) {
                frame.push_back(line);
            }
        }
        EXPECT_EQ(frame, (std::vector<Text>{Text(datedLine), u"'", u"CSUB api1", u"END CSUB", u"'",
                                            u"CSUB api2", u"END CSUB"}))
            << ahead;
        EXPECT_EQ(lines[3], u"    " + wordText(ahead)) << ahead; // the offset word
    }
}

// A document holds no END line that no block opened: the interpreter would
// stop at it.
TEST(Documents, WithoutFunctionsJoinWritesNoBlockAndMergeOneBlock) {
    // Neither a data symbol nor an address off a word starts a block.
    for (const ElfImage& image :
         {buildElf(start, {0x0F400010, 0x0C000010}, {{"data", 0x9D000000, 0x11}}),
          buildElf(start, {0x0F400010, 0x0C000010}, {{"thumb", 0x9D000001}})}) {
        EXPECT_EQ(convertImage(ConversionMode::Join, image), documentOf({datedLine, u"'"}));
        EXPECT_EQ(convertImage(ConversionMode::Merge, image),
                  documentOf({datedLine, u"'", u"CSUB test", u"    00000000",
                              u"    0411000F 0C000010 ", u"END CSUB"}));
    }
    // Join leaves main's words out, and with them its only block.
    EXPECT_EQ(convertImage(ConversionMode::Join,
                           buildElf(start, {0x03E00008, 0x00000000}, {{"main", 0x9D000000}})),
              documentOf({datedLine, u"'"}));
    EXPECT_EQ(convertImage(ConversionMode::Merge, buildElf(start, {}, {})),
              documentOf({datedLine, u"'"}));
}

TEST(Documents, WindowCallsBecomeRelativeBranchesInBothModes) {
    std::vector<std::uint32_t> words(9, 0);
    words[8] = 0x0F400010; // at 9D000020, calls 9D000040
    ElfImage image = buildElf(start, words, {{"f", 0x9D000000}});
    for (ConversionMode mode : {ConversionMode::Join, ConversionMode::Merge}) {
        Text document = convertImage(mode, image);
        EXPECT_NE(document.find(u"\r\n    04110007 \r\n"), Text::npos) << narrow(document);
    }
}

} // namespace
} // namespace dz
