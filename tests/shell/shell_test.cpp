#include "shell/shell.hpp"

#include "platform/win32/win32_text.hpp"
#include "shell/command_line.hpp"
#include "tests/shell/large_elf.hpp"
#include "tests/shell/window_harness.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace dz::shell {
namespace {

using namespace testing;

const Text calls = fixturePath("calls.elf");
const Text chain = fixturePath("chain.elf");
const Text tailcall = fixturePath("tailcall.elf");

bool contains(const std::vector<Text>& lines, TextView line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell.dialogs = scripted.dialogs();
        ASSERT_TRUE(shell.isOpen());
    }

    void press(int id) { click(GetDlgItem(shell.window.hwnd(), id)); }

    void select(Text input, Text destination) {
        scripted.openAnswers.push_back(std::move(input));
        scripted.saveAnswers.push_back(std::move(destination));
        press(newId);
    }

    std::vector<Text> log() const { return logLines(shell.window.log()); }

    HWND button(int id) const { return GetDlgItem(shell.window.hwnd(), id); }

    void drop(const std::vector<Text>& paths) {
        PostMessageW(shell.window.hwnd(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(droppedFiles(paths)), 0);
        pumpMessages(shell.window);
    }

    std::vector<Text> selectionLines(const Text& input, const Text& destination) const {
        return {u"'  processing " + input, u"'  saving to  " + destination, u" ",
                u"'  Select Merge or Join to start processing", u" "};
    }

    // A run shows the delivered document in the log line for line, right after
    // the empty line that ends the function list.
    void expectLogShowsDocument(const Text& document) const {
        std::vector<Text> lines = log();
        std::vector<Text> expected = documentLines(document);
        auto start = std::find(lines.begin(), lines.end(), u"");
        ASSERT_NE(start, lines.end());
        ++start;
        ASSERT_GE(lines.end() - start, static_cast<std::ptrdiff_t>(expected.size()));
        std::vector<std::string> shown, wanted;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            shown.push_back(toUtf8(start[static_cast<std::ptrdiff_t>(k)]));
            wanted.push_back(toUtf8(expected[k]));
        }
        EXPECT_EQ(shown, wanted);
    }

    test::ScratchFolder folder;
    ScriptedDialogs scripted;
    Shell shell;
};

TEST_F(ShellTest, SelectionAsksForBothFilesAndLogsFiveLines) {
    Text destination = folder.text(u"out.bas");
    select(calls, destination);
    ASSERT_EQ(scripted.openRequests.size(), 1u);
    EXPECT_EQ(scripted.openRequests[0].title, u".ELF file");
    EXPECT_EQ(scripted.openRequests[0].filter, u"ELF File|*.elf|All files (*.*)|*.*");
    ASSERT_EQ(scripted.saveRequests.size(), 1u);
    EXPECT_EQ(scripted.saveRequests[0].title, u".BAS file");
    EXPECT_EQ(scripted.saveRequests[0].filter, u"BAS File|*.bas|All files (*.*)|*.*");
    EXPECT_EQ(log(),
              (std::vector<Text>{u"'  processing " + calls, u"'  saving to  " + destination, u" ",
                                 u"'  Select Merge or Join to start processing", u" "}));
}

struct DestinationCase {
    Text chosen;     // relative to the test's folder
    Text outputPath; // likewise
    Text baseName;
};

TEST_F(ShellTest, DestinationGetsBasWhenItsNameHasNoDotAndNamesTheMergeBlock) {
    std::filesystem::create_directory(folder.path() / "my.dir");
    const std::vector<DestinationCase> cases = {
        {u"prog", u"prog.bas", u"prog"},
        {u"prog.txt", u"prog.txt", u"prog"},
        {u"my.dir\\prog", u"my.dir\\prog.bas", u"prog"},
        {u"a.b.bas", u"a.b.bas", u"a"},
        {u".bas", u".bas", u""},
    };
    for (const DestinationCase& example : cases) {
        SCOPED_TRACE(toUtf8(example.chosen));
        Text outputPath = folder.text(example.outputPath);
        select(calls, folder.text(example.chosen));
        EXPECT_EQ(log().at(1), u"'  saving to  " + outputPath);
        press(mergeId);
        Text document = clipboardText();
        std::vector<Text> lines = documentLines(document);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(lines[0].starts_with(u"'  File " + example.baseName + u".bas  written "));
        EXPECT_TRUE(contains(lines, u"CSUB " + example.baseName));
        EXPECT_EQ(test::readBytes(outputPath), toUtf8(document));
    }
}

TEST_F(ShellTest, CancelledSaveDialogConvertsToTheClipboardOnlyUnderTheNameTest) {
    select(calls, u"");
    EXPECT_EQ(log().at(1), u"'  saving to  ");
    putClipboardMarker(u"marker");
    press(mergeId);
    Text document = clipboardText();
    ASSERT_NE(document, u"marker");
    std::vector<Text> lines = documentLines(document);
    EXPECT_TRUE(lines.at(0).starts_with(u"'  File test.bas  written "));
    EXPECT_TRUE(contains(lines, u"CSUB test"));
    EXPECT_EQ(log().at(1), u"'  saving to  ");
    expectLogShowsDocument(document);
}

TEST_F(ShellTest, CancelledOpenDialogEmptiesTheLogAndLeavesNothingToConvert) {
    Text destination = folder.text(u"kept.bas");
    select(calls, destination);
    select(u"", u"unused");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(shell.selection.inputPath.empty());
    EXPECT_EQ(shell.selection.outputPath, destination);
    EXPECT_EQ(shell.selection.baseName, u"kept");
    EXPECT_EQ(scripted.saveRequests.size(), 1u);
    putClipboardMarker(u"marker");
    press(mergeId);
    press(joinId);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(clipboardText(), u"marker");
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(ShellTest, JoinThenMergeShowOnlyTheLastRunAndTheFileHoldsItsDocument) {
    Text destination = folder.text(u"calls.bas");
    select(calls, destination);
    press(joinId);
    std::vector<Text> joinLog = log();
    EXPECT_EQ(joinLog.at(3), u"'  Using join Mode");
    Text joined = clipboardText();
    EXPECT_FALSE(contains(documentLines(joined), u"CSUB main"));
    expectLogShowsDocument(joined);

    press(mergeId);
    std::vector<Text> lines = log();
    EXPECT_EQ(std::vector<Text>(lines.begin(), lines.begin() + 6),
              (std::vector<Text>{u"'  processing " + calls, u"'  saving to  " + destination, u" ",
                                 u"'  Using merge Mode", u" ", u"'  Functions found:"}));
    EXPECT_FALSE(contains(lines, u"'  Using join Mode"));
    Text merged = clipboardText();
    EXPECT_TRUE(contains(documentLines(merged), u"CSUB calls"));
    expectLogShowsDocument(merged);
    EXPECT_EQ(test::readBytes(destination), toUtf8(merged));
}

// After a long run, and a short one after it, the log's view ends on its last
// line: the end of the document, or the run's last finding.
TEST_F(ShellTest, AfterARunTheLogShowsItsLastLine) {
    Text large = folder.text(u"large.elf");
    test::writeBytes(large, largeElf(256 * 1024));
    for (const Text& input : {large, tailcall}) {
        SCOPED_TRACE(toUtf8(input));
        select(input, folder.text(u"out.bas"));
        press(mergeId);
        EXPECT_TRUE(showsLastLine(shell.window.log()));
    }
}

TEST_F(ShellTest, EachRunReadsTheKeywordChoiceAfresh) {
    select(calls, folder.text(u"calls.bas"));
    click(GetDlgItem(shell.window.hwnd(), cfunctionId));
    press(joinId);
    std::vector<Text> lines = documentLines(clipboardText());
    EXPECT_TRUE(contains(lines, u"CFUNCTION add"));
    EXPECT_TRUE(contains(lines, u"END CFUNCTION"));
    EXPECT_FALSE(contains(lines, u"END CSUB"));

    click(GetDlgItem(shell.window.hwnd(), csubId));
    press(joinId);
    lines = documentLines(clipboardText());
    EXPECT_TRUE(contains(lines, u"CSUB add"));
    EXPECT_FALSE(contains(lines, u"END CFUNCTION"));
}

TEST_F(ShellTest, HelpShowsItsTextAndLeavesTheLogAlone) {
    press(helpId); // before any selection
    select(calls, folder.text(u"calls.bas"));
    press(mergeId);
    Text before = controlText(shell.window.log());
    press(helpId);
    EXPECT_EQ(controlText(shell.window.log()), before);
    ASSERT_EQ(scripted.messages.size(), 2u);
    EXPECT_EQ(scripted.messages[0], scripted.messages[1]);
    auto [text, title] = scripted.messages[1];
    EXPECT_EQ(title, u"Help:");
    std::vector<Text> lines = documentLines(text);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_FALSE(text.ends_with(u"\n"));
    EXPECT_EQ(lines[0], u"When choosing the name of the file for the Basic output, ");
    for (std::size_t empty : {2, 10, 13, 15}) {
        EXPECT_TRUE(lines[empty].empty()) << "line " << empty + 1;
    }
}

TEST_F(ShellTest, MissingInputIsLoggedAndNothingIsDelivered) {
    Text destination = folder.text(u"none.bas");
    Text missing = folder.text(u"missing.elf");
    select(missing, destination);
    putClipboardMarker(u"marker");
    press(mergeId);
    std::vector<Text> lines = log();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[5].starts_with(u"'  Cannot read " + missing));
    EXPECT_EQ(clipboardText(), u"marker");
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ShellTest, UnwritableDestinationIsLoggedAndTheClipboardStillGetsTheDocument) {
    Text destination = folder.text(u"no such folder\\out.bas");
    select(chain, destination); // no findings follow the failure
    press(mergeId);
    std::vector<Text> lines = log();
    EXPECT_TRUE(lines.back().starts_with(u"'  The file " + destination + u" was not written: "));
    expectLogShowsDocument(clipboardText());
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// Another program holding the clipboard open for a moment, as clipboard
// viewers do, does not cost the run its copy.
TEST_F(ShellTest, AClipboardHeldOpenForAMomentStillGetsTheDocument) {
    select(chain, folder.text(u"held.bas"));
    putClipboardMarker(u"marker");
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool held = false;
    std::thread holder([opened, &held] {
        held = OpenClipboard(nullptr) != FALSE;
        SetEvent(opened);
        if (held) {
            Sleep(200);
            CloseClipboard();
        }
    });
    WaitForSingleObject(opened, INFINITE);
    press(mergeId);
    holder.join();
    CloseHandle(opened);
    ASSERT_TRUE(held);
    expectLogShowsDocument(clipboardText());
}

// A destination that Windows takes to a device is refused as the command line
// refuses it, before anything is opened; the clipboard gets the document.
TEST_F(ShellTest, ADeviceAsTheDestinationIsNotWritten) {
    for (const Text& destination : {Text(u"NUL.bas"), folder.text(u"Con.bas")}) {
        SCOPED_TRACE(toUtf8(destination));
        select(chain, destination);
        press(mergeId);
        EXPECT_EQ(log().back(),
                  u"'  The file " + destination + u" was not written: not a regular file");
        expectLogShowsDocument(clipboardText());
    }
    EXPECT_TRUE(folder.names().empty());
}

// Files the command line refuses: the window logs one line and leaves the old
// document in the file and on the clipboard.
TEST_F(ShellTest, ARefusedInputLeavesTheFileAndTheClipboardAlone) {
    std::string elf = test::readBytes(calls);
    test::writeBytes(folder.text(u"notes.txt"), "int main(void) { return 0; }\n");
    test::writeBytes(folder.text(u"empty.elf"), "");
    test::writeBytes(folder.text(u"cut.elf"), elf.substr(0, elf.size() / 2));
    test::writeBytes(folder.text(u"self.elf"), elf);
    const std::pair<Text, Text> cases[] = {
        {u"notes.txt", u"not an ELF file"},
        {u"empty.elf", u"not an ELF file"},
        {u"cut.elf", u"the section headers lie beyond the end of the file (cut short or damaged)"},
        {u"self.elf", u"the destination " + folder.text(u"self.elf") + u" is this very file"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(toUtf8(name));
        Text input = folder.text(name);
        Text destination = name == u"self.elf" ? input : folder.text(u"good.bas");
        std::string before = name == u"self.elf" ? elf : "good document";
        test::writeBytes(destination, before);
        select(input, destination);
        putClipboardMarker(u"marker");
        press(mergeId);
        std::vector<Text> lines = log();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[5], u"'  Cannot convert " + input + u": " + reason +
                                u"; nothing was written or copied");
        EXPECT_EQ(test::readBytes(destination), before);
        EXPECT_EQ(clipboardText(), u"marker");
    }
}

TEST_F(ShellTest, FindingsFollowTheRunInTheLogButNotInTheDocument) {
    Text destination = folder.text(u"tail.bas");
    select(tailcall, destination);
    press(mergeId);
    std::vector<Text> lines = log();
    const Text tailJump = u" is an absolute jump that is not rewritten, typically a tail call; "
                          u"compile with -fno-optimize-sibling-calls";
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<Text>(lines.end() - 4, lines.end()),
              (std::vector<Text>{u" ", u" ", u"'  9D000000 (main): j 9D000020 (outer)" + tailJump,
                                 u"'  9D000020 (outer): j 9D000010 (inner)" + tailJump}));
    Text document = clipboardText();
    expectLogShowsDocument(document);
    EXPECT_EQ(document.find(u"tail call"), Text::npos);
    EXPECT_EQ(test::readBytes(destination), toUtf8(document));

    select(chain, destination); // a clean program: the log ends with the run's lines
    press(mergeId);
    EXPECT_EQ(log().back(), u" ");
}

// The window's findings say what the window offers, and quote the block name
// as the log shows it.
TEST_F(ShellTest, ABlockNameFindingQuotesTheNameAndNamesWhatTheWindowOffers) {
    select(calls, folder.text(u"pr\u00FCf\u65E5.bas"));
    press(mergeId);
    EXPECT_TRUE(contains(log(),
                         u"'  the interpreter rejects the block name \"pr\u00FCf\u65E5\": it "
                         u"holds \"\u00FC\", which is not a letter, digit, \"_\" or \".\"; "
                         u"choose another name (the destination's file name, chosen with "
                         u"New)"));
}

// With line tables (-g) the log shows the command line's line, C file first.
TEST_F(ShellTest, AFindingWithItsCLineShowsTheCommandLinesText) {
    select(fixturePath("placed-gas3.elf"), folder.text(u"placed.bas"));
    press(mergeId);
    std::vector<Text> lines = log();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const Text& line) {
                               return line.starts_with(u"'  placed/rom.h:7: warning: 9D000018 "
                                                       u"(main): jal 9FC00100 leaves the block");
                           }),
              lines.end());
}

// The scripted dialogs take the focus as real ones do.
TEST_F(ShellTest, FocusReturnsToTheButtonAfterItsDialogsOrTheBox) {
    select(calls, folder.text(u"calls.bas"));
    EXPECT_EQ(GetFocus(), button(newId));
    select(u"", u""); // the open dialog cancelled
    EXPECT_EQ(GetFocus(), button(newId));
    press(helpId);
    EXPECT_EQ(GetFocus(), button(helpId));
}

TEST_F(ShellTest, ADroppedElfFileBecomesTheInputAndTheDestinationIsAskedForOnce) {
    EnableWindow(shell.window.hwnd(), FALSE); // as while a dialog is open
    drop({calls});
    EnableWindow(shell.window.hwnd(), TRUE);
    EXPECT_TRUE(shell.selection.inputPath.empty());
    EXPECT_TRUE(scripted.saveRequests.empty());

    Text destination = folder.text(u"dropped");
    scripted.saveAnswers.push_back(destination);
    drop({calls});
    EXPECT_TRUE(scripted.openRequests.empty());
    EXPECT_EQ(scripted.saveRequests.size(), 1u);
    EXPECT_EQ(log(), selectionLines(calls, destination + u".bas"));
    press(mergeId);
    EXPECT_TRUE(contains(documentLines(clipboardText()), u"CSUB dropped"));

    drop({chain, calls}); // the first of several files
    EXPECT_EQ(scripted.saveRequests.size(), 1u);
    EXPECT_EQ(log(), selectionLines(chain, destination + u".bas"));
    EXPECT_EQ(shell.selection.inputPath, chain);
}

TEST_F(ShellTest, ADroppedFileThatIsNoElf32LittleEndianFileIsRefusedWithOneLine) {
    test::writeBytes(folder.text(u"notes.txt"), "int main(void) { return 0; }\n");
    test::writeBytes(folder.text(u"wide.elf"), std::string("\x7F"
                                                           "ELF\x02\x01",
                                                           6) +
                                                   "rest");
    std::filesystem::create_directory(folder.path() / "sub.elf");
    drop({folder.text(u"notes.txt")}); // nothing was chosen before
    EXPECT_EQ(log(), std::vector<Text>{u"'  Cannot take " + folder.text(u"notes.txt") +
                                       u": not an ELF file"});
    Text destination = folder.text(u"kept.bas");
    select(calls, destination);
    const std::pair<Text, Text> cases[] = {
        {u"notes.txt", u"not an ELF file"},
        {u"wide.elf", u"not an ELF32 little-endian file"},
        {u"sub.elf", u"a folder, not a file"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(toUtf8(name));
        std::vector<Text> before = log();
        drop({folder.text(name)});
        std::vector<Text> expected = before;
        expected.push_back(u"'  Cannot take " + folder.text(name) + u": " + reason +
                           u"; the files chosen before stay");
        EXPECT_EQ(log(), expected);
        EXPECT_EQ(shell.selection.inputPath, calls);
        EXPECT_EQ(shell.selection.outputPath, destination);
    }
    drop({folder.text(u"missing.elf")});
    EXPECT_TRUE(log().back().starts_with(u"'  Cannot take " + folder.text(u"missing.elf") + u": "));
    EXPECT_EQ(scripted.openRequests.size(), 1u);
    EXPECT_EQ(scripted.saveRequests.size(), 1u);
}

struct StartCase {
    std::vector<Text> files; // the destination relative to the test's folder
    std::size_t openDialogs;
    std::size_t saveDialogs;
    Text outputPath; // likewise; empty: none
};

TEST_F(ShellTest, FilesOnTheCommandLineSkipTheirDialogsAndMergeHasTheFocus) {
    const std::vector<StartCase> cases = {
        {{}, 1, 1, u"asked.bas"},
        {{calls}, 0, 1, u"asked.bas"},
        {{calls, u"given"}, 0, 0, u"given.bas"},
        {{calls, u"given.txt"}, 0, 0, u"given.txt"},
    };
    for (const StartCase& example : cases) {
        SCOPED_TRACE(example.files.size());
        ScriptedDialogs dialogs;
        dialogs.openAnswers.push_back(calls);
        dialogs.saveAnswers.push_back(folder.text(u"asked"));
        Shell started;
        started.dialogs = dialogs.dialogs();
        std::vector<Text> files = example.files;
        if (files.size() > 1) {
            files[1] = folder.text(files[1]);
        }
        startUp(started, files);
        EXPECT_EQ(dialogs.openRequests.size(), example.openDialogs);
        EXPECT_EQ(dialogs.saveRequests.size(), example.saveDialogs);
        EXPECT_EQ(logLines(started.window.log()),
                  selectionLines(calls, folder.text(example.outputPath)));
        EXPECT_EQ(GetFocus(), GetDlgItem(started.window.hwnd(), mergeId));
    }
}

struct RefusedStartCase {
    std::vector<Text> files; // relative to the test's folder
    Text openAnswer;         // empty: the open dialog is cancelled
    std::size_t saveDialogs;
    Text outputPath; // relative to the test's folder; empty: none
};

// A refused input on the command line is said as such, in the log and in the
// title of the open dialog that asks for another in the refused file's
// folder, the destination given kept.
TEST_F(ShellTest, ARefusedFileOnTheCommandLineIsLoggedAndTheInputAskedFor) {
    test::writeBytes(folder.text(u"notes.elf"), "text\n");
    const std::vector<RefusedStartCase> cases = {
        {{u"notes.elf", u"out"}, calls, 0, u"out.bas"},
        {{u"notes.elf"}, calls, 1, u"asked.bas"},
        {{u"notes.elf", u"out"}, u"", 0, u"out.bas"},
    };
    const Text refusal = u"'  Cannot take " + folder.text(u"notes.elf") + u": not an ELF file";
    for (const RefusedStartCase& example : cases) {
        SCOPED_TRACE(toUtf8(example.openAnswer) + " " + std::to_string(example.files.size()));
        ScriptedDialogs dialogs;
        dialogs.saveAnswers.push_back(folder.text(u"asked"));
        Shell started;
        started.dialogs = dialogs.dialogs();
        std::vector<Text> shownAtTheDialog;
        started.dialogs.askOpenPath = [&](const platform::FileDialogRequest& request) {
            shownAtTheDialog = logLines(started.window.log());
            EXPECT_EQ(request.title,
                      u"Cannot take notes.elf: not an ELF file - choose the .ELF file");
            EXPECT_EQ(request.initialFolder + u"\\", folder.text(u""));
            return example.openAnswer;
        };
        std::vector<Text> files;
        for (const Text& file : example.files) {
            files.push_back(folder.text(file));
        }
        startUp(started, files);
        EXPECT_EQ(shownAtTheDialog, std::vector<Text>{refusal});
        EXPECT_EQ(dialogs.saveRequests.size(), example.saveDialogs);
        EXPECT_EQ(started.selection.outputPath, folder.text(example.outputPath));
        if (example.openAnswer.empty()) {
            EXPECT_EQ(logLines(started.window.log()), std::vector<Text>{refusal});
            EXPECT_TRUE(started.selection.inputPath.empty());
        } else {
            EXPECT_EQ(logLines(started.window.log()),
                      selectionLines(calls, folder.text(example.outputPath)));
        }
        EXPECT_EQ(GetFocus(), GetDlgItem(started.window.hwnd(), mergeId));
    }
}

TEST(CommandLineTest, ArgumentsAreSplitAsWindowsProgramsSplitThemAndMadeAbsolute) {
    EXPECT_EQ(commandLineArguments(LR"("C:\my apps\DeriraZazevu.exe" "C:\my dir\a.elf" b.bas)"),
              (std::vector<Text>{u"C:\\my dir\\a.elf", u"b.bas"}));
    EXPECT_TRUE(commandLineArguments(L"DeriraZazevu.exe").empty());
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    Text current = platform::fromWide(folder);
    if (!current.ends_with(u"\\")) {
        current += u"\\";
    }
    EXPECT_EQ(absolutePath(u"prog.elf"), current + u"prog.elf");
    EXPECT_EQ(absolutePath(u"C:\\x\\..\\y.elf"), u"C:\\y.elf");
}

} // namespace
} // namespace dz::shell
