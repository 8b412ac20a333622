#include "engine/document/block_text.hpp"

#include "engine/document/document_text.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

Text linesOf(const StretchValues& piece) {
    test::RecordingLog log;
    DocumentText document(log);
    writeBlockLines(piece, document);
    return document.text();
}

TEST(BlockText, EachPartBecomesItsLines) {
    StretchValues piece;
    piece.words = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xABCDEF01, 0x10};
    piece.items = {
        {BlockPart::Opening, BlockKeyword::Cfunction, 0x12, {u"b\u00E9se", {}}},
        {BlockPart::Words, BlockKeyword::Cfunction, 9, {}},
        {BlockPart::Function, BlockKeyword::Cfunction, 0, {{}, "f\xE9"}},
        {BlockPart::Words, BlockKeyword::Cfunction, 1, {}},
        {BlockPart::End, BlockKeyword::Cfunction, 0, {}},
        {BlockPart::Opening, BlockKeyword::Csub, 0, {{}, "next"}},
        {BlockPart::Words, BlockKeyword::Csub, 1, {}},
        {BlockPart::End, BlockKeyword::Csub, 0, {}},
    };
    EXPECT_EQ(linesOf(piece), u"CFUNCTION b\u00E9se\r\n"
                              u"    00000012\r\n"
                              u"    00000001 00000002 00000003 00000004 00000005 00000006 "
                              u"00000007 00000008 \r\n"
                              u"    00000009 \r\n"
                              u"    'f\u00E9\r\n"
                              u"    ABCDEF01 \r\n"
                              u"END CFUNCTION\r\n"
                              u"'\r\n"
                              u"CSUB next\r\n"
                              u"    00000000\r\n"
                              u"    00000010 \r\n"
                              u"END CSUB\r\n");
}

} // namespace
} // namespace dz
