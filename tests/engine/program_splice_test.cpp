#include "engine/document/program_splice.hpp"

#include "engine/document/splice_summary.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace dz {
namespace {

// A block of the offset word 0 and the words given, in one run.
DocumentBlock block(BlockKeyword keyword, Text name, std::vector<std::uint32_t> words = {}) {
    std::vector<BlockBodyPart> body;
    if (!words.empty()) {
        body.push_back({BlockPart::Words, static_cast<std::uint32_t>(words.size()), {}});
    }
    return {keyword, std::move(name), 0, std::move(body), std::move(words)};
}

// A block whose function is named as given.
DocumentBlock functionBlock(Text function) {
    return {BlockKeyword::Cfunction, u"t", 0, {{BlockPart::Function, 0, std::move(function)}}, {}};
}

std::string latin1Bytes(TextView line) {
    return narrowLatin1(line);
}

ProgramSplice splice(std::string_view program, const std::vector<DocumentBlock>& blocks) {
    return spliceBlocks(program, blocks, latin1Bytes);
}

const std::vector<DocumentBlock> joinBlocks = {block(BlockKeyword::Csub, u"foo", {0x11111111}),
                                               block(BlockKeyword::Csub, u"bar")};
const std::vector<DocumentBlock> fooBlocks = {block(BlockKeyword::Csub, u"foo", {0x11111111})};
const std::vector<DocumentBlock> functionBlocks = {block(BlockKeyword::Cfunction, u"foo")};

// A name with a blank, which the interpreter rejects, ends at the blank.
const std::vector<DocumentBlock> blankNameBlocks = {block(BlockKeyword::Csub, u"f000 f047")};

const std::vector<DocumentBlock> crNameBlocks = {block(BlockKeyword::Csub, u"ab\r")};

// Text of the Basic Multilingual Plane in UTF-16 (width 2) or UTF-32 (4).
std::string wideText(std::u16string_view text, int width, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        for (int i = 0; i < width; ++i) {
            int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes.push_back(shift < 16 ? static_cast<char>((unit >> shift) & 0xFF) : '\0');
        }
    }
    return bytes;
}

struct SpliceCase {
    const char* what;
    std::string program;
    std::vector<DocumentBlock> blocks;
    std::string expected;
    std::u16string summary;
};

TEST(ProgramSplice, ReplacesAndAppendsKeepingEveryOtherByte) {
    const SpliceCase cases[] = {
        {"LF, block in the middle, another appended",
         "PRINT 1\nCSUB foo\n  0 \nEND CSUB\nPRINT 2\n", joinBlocks,
         "PRINT 1\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\nPRINT 2\n"
         "CSUB bar\n    00000000\nEND CSUB\n",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"CR LF, block first, no final break", "CSUB foo\r\n  0 \r\nEND CSUB\r\nPRINT", joinBlocks,
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\nPRINT\r\n"
         "CSUB bar\r\n    00000000\r\nEND CSUB",
         u"replaced CSUB foo (lines 1\u20133), appended CSUB bar"},
        {"block last, no final break, other case: the header and END lines kept",
         "PRINT\n  csub Foo integer ' blink\n  0\n  end  Csub", fooBlocks,
         "PRINT\n  csub Foo integer ' blink\n    00000000\n    11111111 \n  end  Csub",
         u"replaced CSUB Foo (lines 2\u20134)"},
        {"block missing, comments and look-alikes are no headers",
         "' CSUB foo\r\nCSUBfoo\r\nPRINT \"CSUB foo\"\r\n", fooBlocks,
         "' CSUB foo\r\nCSUBfoo\r\nPRINT \"CSUB foo\"\r\n"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"appended CSUB foo"},
        {"empty program", "", joinBlocks,
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\nCSUB bar\r\n    00000000\r\n"
         "END CSUB\r\n",
         u"appended CSUB foo, appended CSUB bar"},
        {"CFUNCTION among CSUBs, END with a comment",
         "CSUB a\nEND CSUB\nCFUNCTION foo integer integer\n  0\nEND CFUNCTION ' done\nCSUB b\nEND "
         "CSUB\n",
         functionBlocks,
         "CSUB a\nEND CSUB\nCFUNCTION foo integer integer\n    00000000\nEND CFUNCTION ' done\n"
         "CSUB b\nEND CSUB\n",
         u"replaced CFUNCTION foo (lines 3\u20135)"},
        {"the other keyword in the document: the program's kept with its types",
         "CFUNCTION foo integer integer\nEND CFUNCTION\n", fooBlocks,
         "CFUNCTION foo integer integer\n    00000000\n    11111111 \nEND CFUNCTION\n",
         u"replaced CFUNCTION foo (lines 1\u20132)"},
        {"the same words: unchanged", "CSUB FOO\n    00000000\n    11111111 \nEND CSUB\n",
         joinBlocks,
         "CSUB FOO\n    00000000\n    11111111 \nEND CSUB\nCSUB bar\n    00000000\nEND "
         "CSUB\n",
         u"unchanged CSUB FOO (lines 1\u20134), appended CSUB bar"},
        {"mixed endings: each line's own, appended with the first",
         "PRINT\r\nCSUB foo\n  0\nEND CSUB\r\nPRINT\n", joinBlocks,
         "PRINT\r\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\r\nPRINT\n"
         "CSUB bar\r\n    00000000\r\nEND CSUB\r\n",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"a name with a blank: the old types still follow the name",
         "CSUB F000 integer\nEND CSUB\n", blankNameBlocks,
         "CSUB F000 integer\n    00000000\nEND CSUB\n", u"replaced CSUB F000 (lines 1\u20132)"},
        {"a name with a blank, appended whole", "", blankNameBlocks,
         "CSUB f000 f047\r\n    00000000\r\nEND CSUB\r\n", u"appended CSUB f000"},
        {"a name ending in CR, replaced", "CSUB ab\nEND CSUB\n", crNameBlocks,
         "CSUB ab\n    00000000\nEND CSUB\n", u"replaced CSUB ab (lines 1\u20132)"},
        {"a name ending in CR, appended", "PRINT\n", crNameBlocks,
         "PRINT\nCSUB ab\n    00000000\nEND CSUB\n", u"appended CSUB ab"},
        {"a UTF-8 mark stays ahead of the block on line 1",
         "\xEF\xBB\xBF"
         "CSUB foo\r\n  0 \r\nEND CSUB\r\n",
         fooBlocks,
         "\xEF\xBB\xBF"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"replaced CSUB foo (lines 1\u20133)"},
        {"a UTF-8 mark alone: an empty program", "\xEF\xBB\xBF", fooBlocks,
         "\xEF\xBB\xBF"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"appended CSUB foo"},
        {"CR line breaks, kept and given to the new lines", "PRINT\rCSUB foo\r  0\rEND CSUB\rPRINT",
         joinBlocks,
         "PRINT\rCSUB foo\r    00000000\r    11111111 \rEND CSUB\rPRINT\r"
         "CSUB bar\r    00000000\rEND CSUB",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"UTF-8 text of another script", "' \xD0\x9F\xD1\x80\xD0\xB8\n", fooBlocks,
         "' \xD0\x9F\xD1\x80\xD0\xB8\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\n",
         u"appended CSUB foo"},
        {"another name twice is no concern", "CSUB z\nEND CSUB\nCSUB z\nEND CSUB\n", fooBlocks,
         "CSUB z\nEND CSUB\nCSUB z\nEND CSUB\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\n",
         u"appended CSUB foo"},
    };
    for (const SpliceCase& c : cases) {
        ProgramSplice spliced = splice(c.program, c.blocks);
        ASSERT_FALSE(spliced.refusal) << c.what;
        EXPECT_EQ(spliced.program, c.expected) << c.what;
        EXPECT_EQ(spliceSummary(spliced.blocks), c.summary) << c.what;
        ProgramSplice again = splice(spliced.program, c.blocks);
        EXPECT_EQ(again.program, spliced.program) << c.what << ": a second splice changed it";
        for (const SplicedBlock& block : again.blocks) {
            EXPECT_TRUE(block.unchanged) << c.what << ": " << narrowLatin1(block.name);
        }
    }
}

TEST(ProgramSplice, RefusesWhatItCannotPlaceSafely) {
    const std::vector<DocumentBlock> twiceBlocks = {block(BlockKeyword::Csub, u"foo"),
                                                    block(BlockKeyword::Csub, u"FOO")};
    const SpliceCase cases[] = {
        {"a block without its END line", "PRINT\nCSUB foo\n  0\n", fooBlocks, "",
         u"CSUB foo at line 2 has no END CSUB line"},
        {"a header inside a block", "CSUB x\n  0\nCFUNCTION foo\nEND CFUNCTION\n", fooBlocks, "",
         u"CSUB x at line 1 has no END CSUB line"},
        {"an END of the other keyword", "CSUB x\nEND CFUNCTION\n", fooBlocks, "",
         u"CSUB x at line 1 has no END CSUB line"},
        {"two blocks of the new name", "CSUB foo\nEND CSUB\nPRINT\ncfunction FOO\nend cfunction\n",
         fooBlocks, "",
         u"two blocks are named foo, CSUB foo at line 1 and cfunction FOO at line 4"},
        {"UTF-16 text", std::string("\xFF\xFEP\0R\0\n\0", 8), fooBlocks, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 LE text without its mark", std::string("P\0R\0\n\0", 6), fooBlocks, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 BE text without its mark", std::string("\0P\0R\0\n", 6), fooBlocks, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 LE Cyrillic text without its mark", wideText(u"' Привет мир\r\n", 2, false),
         fooBlocks, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 BE Cyrillic text without its mark", wideText(u"' Привет мир\r\n", 2, true),
         fooBlocks, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-32 text", std::string("\xFF\xFE\0\0P\0\0\0", 8), fooBlocks, "",
         u"the program is UTF-32 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-32 LE text without its mark", wideText(u"10 PRINT\r\n", 4, false), fooBlocks, "",
         u"the program is UTF-32 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-32 BE Cyrillic text without its mark", wideText(u"' Привет\r\n", 4, true), fooBlocks,
         "", u"the program is UTF-32 text, which the blocks cannot join; save it as 8-bit text"},
        {"a block whose line a name with a line break breaks",
         "PRINT\n",
         {functionBlock(u"f\nCSUB in")},
         "",
         u"the document's block CFUNCTION t has a line that a line break in a function's name "
         u"breaks"},
        {"a header that a name with a line break breaks",
         "PRINT\n",
         {block(BlockKeyword::Csub, u"f\nEND CSUB")},
         "",
         u"the document's block CSUB f has a line that a line break in a function's name "
         u"breaks"},
        {"a block whose header a CR in a name would break",
         "PRINT\n",
         {block(BlockKeyword::Csub, u"main\rEND CSUB\rx")},
         "",
         u"the document's block CSUB main has a line that a CR in a function's name would "
         u"break in the program"},
        {"a document naming two blocks alike", "PRINT\n", twiceBlocks, "",
         u"the document names two blocks alike, CSUB foo and CSUB FOO, which the interpreter "
         u"does not tell apart"},
    };
    for (const SpliceCase& c : cases) {
        ProgramSplice spliced = splice(c.program, c.blocks);
        ASSERT_TRUE(spliced.refusal) << c.what;
        EXPECT_EQ(*spliced.refusal, c.summary) << c.what;
    }
}

// A header whose name is empty or a comment names no block the interpreter
// would read.
TEST(ProgramSplice, NoBlockOrNoneWithANameChangesNothing) {
    const std::vector<DocumentBlock> unnamed = {block(BlockKeyword::Csub, u""),
                                                block(BlockKeyword::Csub, u"'x")};
    ProgramSplice none = splice("PRINT\n", {});
    EXPECT_FALSE(none.refusal);
    EXPECT_EQ(spliceSummary(none.blocks, none.leftOut),
              u"the document holds no block; nothing was changed");
    // The summary says what it left out.
    ProgramSplice leftOut = splice("PRINT\n", unnamed);
    EXPECT_FALSE(leftOut.refusal);
    EXPECT_TRUE(leftOut.blocks.empty());
    EXPECT_EQ(spliceSummary(leftOut.blocks, leftOut.leftOut),
              u"2 blocks left out, whose name the interpreter reads as empty; nothing was changed");
    std::vector<DocumentBlock> oneNamed = unnamed;
    oneNamed.push_back(block(BlockKeyword::Csub, u"foo"));
    ProgramSplice some = splice("PRINT\n", oneNamed);
    EXPECT_EQ(spliceSummary(some.blocks, some.leftOut),
              u"appended CSUB foo; 2 blocks left out, whose name the interpreter reads as empty");
}

// The summary of many blocks names the first twenty and counts the rest.
TEST(ProgramSplice, TheSummaryOfManyBlocksCountsThoseAfterTheFirst) {
    std::string program;
    std::vector<DocumentBlock> blocks;
    for (int i = 0; i < 25; ++i) {
        std::string name = "b" + std::to_string(i);
        if (i % 2 == 0) {
            program += "CSUB " + name + "\n    00000000\nEND CSUB\n";
        }
        blocks.push_back(block(BlockKeyword::Csub, widenLatin1(name)));
        blocks.back().offset = i % 4 == 0 ? 0 : 1;
    }
    ProgramSplice spliced = splice(program, blocks);
    ASSERT_FALSE(spliced.refusal);
    Text summary = spliceSummary(spliced.blocks);
    EXPECT_TRUE(summary.starts_with(u"unchanged CSUB b0 (lines 1\u20133), appended CSUB b1, "
                                    u"replaced CSUB b2 (lines 4\u20136), "))
        << narrowLatin1(summary);
    EXPECT_TRUE(summary.ends_with(u", appended CSUB b19, and 5 more: 2 unchanged, 1 replaced, "
                                  u"2 appended"))
        << narrowLatin1(summary);
}

// The blocks come whole from stretches that cut them anywhere: a block
// opened in one stretch goes on in the next; the "'" line between blocks
// and the rows outside every block are no part of them.
TEST(ProgramSplice, TheBlocksAreGatheredFromTheirStretches) {
    StretchValues first;
    first.words = {0x03E00008, 1, 2};
    first.items = {{BlockPart::Words, BlockKeyword::Csub, 1, {}},
                   {BlockPart::Opening, BlockKeyword::Csub, 4, {{}, "f\xE9"}},
                   {BlockPart::Words, BlockKeyword::Csub, 2, {}}};
    StretchValues second;
    second.words = {3, 4};
    second.items = {{BlockPart::Words, BlockKeyword::Csub, 1, {}},
                    {BlockPart::End, BlockKeyword::Csub, 0, {}},
                    {BlockPart::Opening, BlockKeyword::Cfunction, 0, {u"prog", {}}},
                    {BlockPart::Function, BlockKeyword::Cfunction, 0, {{}, "a\nb"}},
                    {BlockPart::Words, BlockKeyword::Cfunction, 1, {}}};
    StretchValues last;
    last.items = {{BlockPart::End, BlockKeyword::Cfunction, 0, {}}};
    BlockGathering gathering;
    for (const StretchValues* piece : {&first, &second, &last}) {
        gathering.add(*piece);
    }
    const std::vector<DocumentBlock> expected = {
        {BlockKeyword::Csub,
         u"f\u00E9",
         4,
         {{BlockPart::Words, 2, {}}, {BlockPart::Words, 1, {}}},
         {1, 2, 3}},
        {BlockKeyword::Cfunction,
         u"prog",
         0,
         {{BlockPart::Function, 0, u"a\nb"}, {BlockPart::Words, 1, {}}},
         {4}},
    };
    EXPECT_EQ(gathering.take(), expected);
}

} // namespace
} // namespace dz
