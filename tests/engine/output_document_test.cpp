#include "engine/output_document.hpp"

#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace dz {
namespace {

TEST(OutputDocument, DateLineHasItsExactBlanksAndLeadingZeros) {
    EXPECT_EQ(dateLine(u"test", {2016, 3, 5, 9, 7, 3}),
              u"'  File test.bas  written 05-Mar-2016  09:07:03");
    EXPECT_EQ(dateLine(u"prog", {2026, 12, 31, 23, 59, 58}),
              u"'  File prog.bas  written 31-Dec-2026  23:59:58");
    EXPECT_EQ(dateLine(u"", {987, 1, 1, 0, 0, 0}), u"'  File .bas  written 01-Jan-0987  00:00:00");
}

TEST(OutputDocument, MonthsAreEnglishAbbreviations) {
    const TextView months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(dateLine(u"x", {2020, month, 1, 0, 0, 0}).substr(26, 3), months[month - 1]);
    }
}

TEST(OutputDocument, EveryLineEndsWithCrLfAndGoesToTheLog) {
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

struct WholeDocumentCase {
    const char* what;
    Text outputPath;
    bool unwritable;
    bool clipboardRefuses;
    std::optional<Text> reason;
    std::vector<Text> logged; // after the document's line
};

TEST(OutputDocument, WholeDocumentFillsTheDestinationAndTheClipboardAndLogsWhatFailed) {
    const Text notWritten = u"'  The file out.bas was not written: Permission denied";
    const Text refused = u"'  The clipboard did not take the document";
    const WholeDocumentCase cases[] = {
        {"both", u"out.bas", false, false, {}, {}},
        {"no destination", u"", false, false, {}, {}},
        {"unwritable", u"out.bas", true, false, u"Permission denied", {notWritten}},
        {"clipboard refuses",
         u"out.bas",
         false,
         true,
         u"the clipboard did not take the document",
         {refused}},
        {"both fail", u"out.bas", true, true, u"Permission denied", {notWritten, refused}},
    };
    for (const WholeDocumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        world.files.unwritable = c.unwritable ? c.outputPath : u"";
        world.clipboard.refuses = c.clipboardRefuses;
        WholeDocument document(world.log, c.outputPath, world.files, &world.clipboard);
        document.writeLine(u"'");
        Outcome outcome = document.deliver();
        EXPECT_EQ(outcome.ok() ? std::optional<Text>() : outcome.reason(), c.reason);
        bool written = !c.outputPath.empty() && !c.unwritable;
        EXPECT_EQ(world.files.written.count(c.outputPath) ? world.files.written[c.outputPath] : u"",
                  written ? u"'\r\n" : u"");
        EXPECT_EQ(world.clipboard.text, c.clipboardRefuses ? std::optional<Text>() : u"'\r\n");
        std::vector<Text> logged{u"'"};
        logged.insert(logged.end(), c.logged.begin(), c.logged.end());
        EXPECT_EQ(world.log.lines, logged);
    }
}

} // namespace
} // namespace dz
