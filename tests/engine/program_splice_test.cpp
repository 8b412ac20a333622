#include "engine/program_splice.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Documents as the converter writes them: the date line, "'" lines between
// the blocks, CR LF.
const std::string joinDocument = "'  File t.bas  written 05-Mar-2016  09:07:03\r\n'\r\n"
                                 "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n'\r\n"
                                 "CSUB bar\r\n    00000000\r\nEND CSUB\r\n";
const std::string fooDocument = "'  File t.bas  written 05-Mar-2016  09:07:03\r\n'\r\n"
                                "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n";
const std::string functionDocument = "'  File t.bas  written 05-Mar-2016  09:07:03\r\n'\r\n"
                                     "CFUNCTION foo\r\n    00000000\r\nEND CFUNCTION\r\n";

// A name with a blank, which the interpreter rejects, ends at the blank.
const std::string blankNameDocument = "CSUB f000 f047\r\n    00000000\r\nEND CSUB\r\n";

const std::string crNameDocument = "CSUB ab\r\r\n    00000000\r\nEND CSUB\r\n";

struct SpliceCase {
    const char* what;
    std::string program;
    const std::string& document;
    std::string expected;
    std::u16string summary;
};

TEST(ProgramSplice, ReplacesAndAppendsKeepingEveryOtherByte) {
    const SpliceCase cases[] = {
        {"LF, block in the middle, another appended",
         "PRINT 1\nCSUB foo\n  0 \nEND CSUB\nPRINT 2\n", joinDocument,
         "PRINT 1\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\nPRINT 2\n"
         "CSUB bar\n    00000000\nEND CSUB\n",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"CR LF, block first, no final break", "CSUB foo\r\n  0 \r\nEND CSUB\r\nPRINT",
         joinDocument,
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\nPRINT\r\n"
         "CSUB bar\r\n    00000000\r\nEND CSUB",
         u"replaced CSUB foo (lines 1\u20133), appended CSUB bar"},
        {"block last, no final break, other case: the header and END lines kept",
         "PRINT\n  csub Foo integer ' blink\n  0\n  end  Csub", fooDocument,
         "PRINT\n  csub Foo integer ' blink\n    00000000\n    11111111 \n  end  Csub",
         u"replaced CSUB Foo (lines 2\u20134)"},
        {"block missing, comments and look-alikes are no headers",
         "' CSUB foo\r\nCSUBfoo\r\nPRINT \"CSUB foo\"\r\n", fooDocument,
         "' CSUB foo\r\nCSUBfoo\r\nPRINT \"CSUB foo\"\r\n"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"appended CSUB foo"},
        {"empty program", "", joinDocument,
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\nCSUB bar\r\n    00000000\r\n"
         "END CSUB\r\n",
         u"appended CSUB foo, appended CSUB bar"},
        {"CFUNCTION among CSUBs, END with a comment",
         "CSUB a\nEND CSUB\nCFUNCTION foo integer integer\n  0\nEND CFUNCTION ' done\nCSUB b\nEND "
         "CSUB\n",
         functionDocument,
         "CSUB a\nEND CSUB\nCFUNCTION foo integer integer\n    00000000\nEND CFUNCTION ' done\n"
         "CSUB b\nEND CSUB\n",
         u"replaced CFUNCTION foo (lines 3\u20135)"},
        {"the other keyword in the document: the program's kept with its types",
         "CFUNCTION foo integer integer\nEND CFUNCTION\n", fooDocument,
         "CFUNCTION foo integer integer\n    00000000\n    11111111 \nEND CFUNCTION\n",
         u"replaced CFUNCTION foo (lines 1\u20132)"},
        {"the same words: unchanged", "CSUB FOO\n    00000000\n    11111111 \nEND CSUB\n",
         joinDocument,
         "CSUB FOO\n    00000000\n    11111111 \nEND CSUB\nCSUB bar\n    00000000\nEND "
         "CSUB\n",
         u"unchanged CSUB FOO (lines 1\u20134), appended CSUB bar"},
        {"mixed endings: each line's own, appended with the first",
         "PRINT\r\nCSUB foo\n  0\nEND CSUB\r\nPRINT\n", joinDocument,
         "PRINT\r\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\r\nPRINT\n"
         "CSUB bar\r\n    00000000\r\nEND CSUB\r\n",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"a name with a blank: the old types still follow the name",
         "CSUB F000 integer\nEND CSUB\n", blankNameDocument,
         "CSUB F000 integer\n    00000000\nEND CSUB\n", u"replaced CSUB F000 (lines 1\u20132)"},
        {"a name with a blank, appended whole", "", blankNameDocument, blankNameDocument,
         u"appended CSUB f000"},
        {"a name ending in CR, replaced", "CSUB ab\nEND CSUB\n", crNameDocument,
         "CSUB ab\n    00000000\nEND CSUB\n", u"replaced CSUB ab (lines 1\u20132)"},
        {"a name ending in CR, appended", "PRINT\n", crNameDocument,
         "PRINT\nCSUB ab\n    00000000\nEND CSUB\n", u"appended CSUB ab"},
        {"a UTF-8 mark stays ahead of the block on line 1",
         "\xEF\xBB\xBF"
         "CSUB foo\r\n  0 \r\nEND CSUB\r\n",
         fooDocument,
         "\xEF\xBB\xBF"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"replaced CSUB foo (lines 1\u20133)"},
        {"a UTF-8 mark alone: an empty program", "\xEF\xBB\xBF", fooDocument,
         "\xEF\xBB\xBF"
         "CSUB foo\r\n    00000000\r\n    11111111 \r\nEND CSUB\r\n",
         u"appended CSUB foo"},
        {"CR line breaks, kept and given to the new lines", "PRINT\rCSUB foo\r  0\rEND CSUB\rPRINT",
         joinDocument,
         "PRINT\rCSUB foo\r    00000000\r    11111111 \rEND CSUB\rPRINT\r"
         "CSUB bar\r    00000000\rEND CSUB",
         u"replaced CSUB foo (lines 2\u20134), appended CSUB bar"},
        {"another name twice is no concern", "CSUB z\nEND CSUB\nCSUB z\nEND CSUB\n", fooDocument,
         "CSUB z\nEND CSUB\nCSUB z\nEND CSUB\nCSUB foo\n    00000000\n    11111111 \nEND CSUB\n",
         u"appended CSUB foo"},
    };
    for (const SpliceCase& c : cases) {
        ProgramSplice splice = spliceBlocks(c.program, c.document);
        ASSERT_FALSE(splice.refusal) << c.what;
        EXPECT_EQ(splice.program, c.expected) << c.what;
        EXPECT_EQ(spliceSummary(splice.blocks), c.summary) << c.what;
        ProgramSplice again = spliceBlocks(splice.program, c.document);
        EXPECT_EQ(again.program, splice.program) << c.what << ": a second splice changed it";
        for (const SplicedBlock& block : again.blocks) {
            EXPECT_TRUE(block.unchanged) << c.what << ": " << narrowLatin1(block.name);
        }
    }
}

TEST(ProgramSplice, RefusesWhatItCannotPlaceSafely) {
    const std::string twiceDocument = "CSUB foo\r\nEND CSUB\r\n'\r\nCSUB FOO\r\nEND CSUB\r\n";
    const SpliceCase cases[] = {
        {"a block without its END line", "PRINT\nCSUB foo\n  0\n", fooDocument, "",
         u"CSUB foo at line 2 has no END CSUB line"},
        {"a header inside a block", "CSUB x\n  0\nCFUNCTION foo\nEND CFUNCTION\n", fooDocument, "",
         u"CSUB x at line 1 has no END CSUB line"},
        {"an END of the other keyword", "CSUB x\nEND CFUNCTION\n", fooDocument, "",
         u"CSUB x at line 1 has no END CSUB line"},
        {"two blocks of the new name", "CSUB foo\nEND CSUB\nPRINT\ncfunction FOO\nend cfunction\n",
         fooDocument, "",
         u"two blocks are named foo, CSUB foo at line 1 and cfunction FOO at line 4"},
        {"UTF-16 text", std::string("\xFF\xFEP\0R\0\n\0", 8), fooDocument, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 LE text without its mark", std::string("P\0R\0\n\0", 6), fooDocument, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"UTF-16 BE text without its mark", std::string("\0P\0R\0\n", 6), fooDocument, "",
         u"the program is UTF-16 text, which the blocks cannot join; save it as 8-bit text"},
        {"a document whose block a name with a line break broke", "PRINT\n",
         "CFUNCTION t\r\n    'f\r\nCSUB in\r\nEND CFUNCTION\r\n", "",
         u"the document's block CFUNCTION t has no END CFUNCTION line"},
        {"a document whose block a CR in a name would break", "PRINT\n",
         "CSUB main\rEND CSUB\rx\r\n    00000000\r\nEND CSUB\r\n", "",
         u"the document's block CSUB main has a line that a CR in a function's name would "
         u"break in the program"},
        {"a document naming two blocks alike", "PRINT\n", twiceDocument, "",
         u"the document names two blocks alike, CSUB foo and CSUB FOO, which the interpreter "
         u"does not tell apart"},
    };
    for (const SpliceCase& c : cases) {
        ProgramSplice splice = spliceBlocks(c.program, c.document);
        ASSERT_TRUE(splice.refusal) << c.what;
        EXPECT_EQ(*splice.refusal, c.summary) << c.what;
    }
}

TEST(ProgramSplice, ADocumentWithoutBlocksChangesNothing) {
    ProgramSplice splice = spliceBlocks("PRINT\n", "'  File t.bas  written\r\n'\r\n");
    EXPECT_FALSE(splice.refusal);
    EXPECT_TRUE(splice.blocks.empty());
    EXPECT_EQ(spliceSummary(splice.blocks), u"the document holds no block; nothing was changed");
}

} // namespace
} // namespace dz
