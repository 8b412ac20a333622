#include "engine/document/document_text.hpp"

#include "engine/document/date_line.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(DocumentText, EveryLineEndsWithCrLfAndGoesToTheLog) {
    test::RecordingLog log;
    DocumentText document(log);
    startDocument(document, u"test", {2016, 3, 5, 9, 7, 3});
    const std::uint32_t words[] = {0x27BDFFF8, 0x0411FFF8};
    document.writeRow(words);
    document.writeLine(u"END CSUB");
    EXPECT_EQ(document.text(), u"'  File test.bas  written 05-Mar-2016  09:07:03\r\n'\r\n"
                               u"    27BDFFF8 0411FFF8 \r\nEND CSUB\r\n");
    EXPECT_EQ(log.lines, (std::vector<Text>{u"'  File test.bas  written 05-Mar-2016  09:07:03",
                                            u"'", u"    27BDFFF8 0411FFF8 ", u"END CSUB"}));
}

TEST(DocumentText, IsDeliveredWholeByItsDeliveryOrNowhere) {
    test::RecordingLog log;
    DocumentText nowhere(log);
    nowhere.writeLine(u"'");
    EXPECT_TRUE(nowhere.deliver().ok());

    std::vector<Text> delivered;
    DocumentText held(log, [&delivered](const Text& document) {
        delivered.push_back(document);
        return Outcome::failure(u"refused");
    });
    held.writeLine(u"'");
    held.writeLine(u"END CSUB");
    EXPECT_EQ(held.deliver().reason(), u"refused");
    EXPECT_EQ(delivered, std::vector<Text>{u"'\r\nEND CSUB\r\n"});
}

} // namespace
} // namespace dz
