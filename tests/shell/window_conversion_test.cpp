// The window's conversion: the input read through its port, the document held
// whole, then the destination file and the clipboard.

#include "shell/whole_document.hpp"
#include "shell/window_conversion.hpp"
#include "tests/engine/conversion_helpers.hpp"
#include "tests/shell/memory_ports.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace dz::shell {
namespace {

using namespace test;

struct SelectedFiles {
    WindowWorld world;
    FileSelection selection{u"in.elf", u"out.bas", u"out"};

    SelectedFiles() {
        world.files.files[u"in.elf"] =
            buildElf(0x9D000000, {0x03E00008, 0x00000000, 0x0F400000, 0x00000000},
                     {{"leaf", 0x9D000000}, {"main", 0x9D000008}})
                .bytes;
    }
    RunReport convert(ConversionMode mode, BlockKeyword keyword = BlockKeyword::Csub) {
        return convertInWindow(mode, keyword, selection, world.ports);
    }
};

TEST(WindowConversion, FillsTheDestinationAndTheClipboardWithTheDocument) {
    SelectedFiles run;
    RunReport report = run.convert(ConversionMode::Merge);
    const Text document =
        documentOf({u"'  File out.bas  written 05-Mar-2016  09:07:03", u"'", u"CSUB out",
                    u"    00000002", u"    'leaf", u"    03E00008 00000000 ", u"    'main",
                    u"    0411FFFD 00000000 ", u"END CSUB"});
    EXPECT_TRUE(report.outcome.ok());
    EXPECT_EQ(run.world.files.written[u"out.bas"], document);
    EXPECT_EQ(run.world.clipboard.text, document);
    EXPECT_EQ(run.world.log.lines.back(), u" ");
    run.convert(ConversionMode::Join, BlockKeyword::Cfunction);
    EXPECT_NE(run.world.files.written[u"out.bas"], document);
    EXPECT_EQ(run.world.files.written[u"out.bas"], run.world.clipboard.text);
}

// An input that another program writes to during the run gives a document
// that goes nowhere.
TEST(WindowConversion, AnInputChangedDuringTheRunIsNeitherWrittenNorCopied) {
    SelectedFiles run;
    run.world.files.changing.insert(u"in.elf");
    RunReport report = run.convert(ConversionMode::Merge);
    EXPECT_FALSE(report.outcome.ok());
    EXPECT_TRUE(run.world.files.written.empty());
    EXPECT_FALSE(run.world.clipboard.text);
    EXPECT_EQ(run.world.log.lines.back(),
              u"'  Nothing was written or copied: the input was changed by another program "
              u"during the run; convert again once it is complete");
}

TEST(WindowConversion, AnEmptyInputPathDoesNothing) {
    SelectedFiles run;
    run.selection.inputPath.clear();
    run.world.log.appendLine(u"kept");
    RunReport report = run.convert(ConversionMode::Merge);
    EXPECT_TRUE(report.outcome.ok());
    EXPECT_FALSE(report.converted);
    EXPECT_EQ(run.world.log.lines, std::vector<Text>{u"kept"});
    EXPECT_TRUE(run.world.files.written.empty());
    EXPECT_FALSE(run.world.clipboard.text);
}

TEST(WindowConversion, NoDestinationFillsOnlyTheClipboard) {
    SelectedFiles run;
    run.selection = {u"in.elf", u"", u"test"};
    RunReport report = run.convert(ConversionMode::Merge);
    EXPECT_TRUE(report.outcome.ok());
    EXPECT_TRUE(run.world.files.written.empty());
    ASSERT_TRUE(run.world.clipboard.text);
    EXPECT_TRUE(run.world.clipboard.text->starts_with(Text(datedLine) + u"\r\n'\r\nCSUB test\r\n"));
}

TEST(WindowConversion, AnUnreadableInputDeliversNothing) {
    SelectedFiles run;
    run.selection.inputPath = u"missing.elf";
    run.world.files.written[u"out.bas"] = u"good old document";
    run.world.clipboard.text = u"clipboard before";
    RunReport report = run.convert(ConversionMode::Merge);
    EXPECT_EQ(report.outcome.reason(), u"No such file or directory");
    EXPECT_EQ(run.world.files.written[u"out.bas"], u"good old document");
    EXPECT_EQ(run.world.clipboard.text, u"clipboard before");
    ASSERT_EQ(run.world.log.lines.size(), 6u);
    EXPECT_EQ(
        run.world.log.lines[5],
        u"'  Cannot read missing.elf: No such file or directory; nothing was written or copied");
}

TEST(WindowConversion, AnUnwritableDestinationIsLoggedAndTheClipboardStillFilled) {
    SelectedFiles sound;
    sound.convert(ConversionMode::Join);
    SelectedFiles run;
    run.world.files.unwritable = u"out.bas";
    RunReport report = run.convert(ConversionMode::Join);
    EXPECT_EQ(report.outcome.reason(), u"Permission denied");
    EXPECT_EQ(report.failurePath, u"out.bas");
    EXPECT_EQ(run.world.clipboard.text, sound.world.files.written[u"out.bas"]);
    EXPECT_EQ(run.world.log.lines.back(),
              u"'  The file out.bas was not written: Permission denied");
}

// The destination is compared with the input by the files they name, not by
// their spelling.
TEST(WindowConversion, RefusesTheInputAsDestinationWhateverItsName) {
    for (Text destination : {u"in.elf", u"link.bas"}) {
        SCOPED_TRACE(narrow(destination));
        SelectedFiles run;
        run.selection = {u"in.elf", destination, u"link"};
        run.world.files.links.insert({u"in.elf", u"link.bas"});
        run.world.clipboard.text = u"clipboard before";
        RunReport report = run.convert(ConversionMode::Merge);
        EXPECT_FALSE(report.converted);
        EXPECT_TRUE(run.world.files.written.empty());
        EXPECT_EQ(run.world.clipboard.text, u"clipboard before");
        EXPECT_EQ(run.world.log.lines.back(), u"'  Cannot convert in.elf: the destination " +
                                                  destination +
                                                  u" is this very file; nothing was written or "
                                                  u"copied");
    }
}

struct WholeDocumentCase {
    const char* what;
    Text outputPath;
    bool unwritable;
    bool clipboardRefuses;
    std::optional<Text> reason;
    std::vector<Text> logged; // after the document's line
};

TEST(WindowConversion, WholeDocumentFillsTheDestinationAndTheClipboardAndLogsWhatFailed) {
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
        WindowWorld world;
        world.files.unwritable = c.unwritable ? c.outputPath : u"";
        world.clipboard.refuses = c.clipboardRefuses;
        DocumentText document =
            wholeDocument(world.log, c.outputPath, world.files, &world.clipboard);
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
} // namespace dz::shell
