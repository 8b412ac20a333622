#include "shell/log_view.hpp"
#include "shell/main_window.hpp"
#include "tests/shell/window_harness.hpp"

#include <gtest/gtest.h>
#include <richedit.h>

#include <string>
#include <vector>

namespace dz::shell {
namespace {

using testing::controlText;

// The log of a real main window, so that Wine's own rich-edit control is the
// one tested.
class LogViewTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.isOpen()); }

    void typeIntoLog(const wchar_t* text) {
        SetFocus(window.log());
        for (const wchar_t* c = text; *c != L'\0'; ++c) {
            SendMessageW(window.log(), WM_CHAR, *c, 1);
        }
    }

    MainWindow window;
    RichEditLog log{window.log()};
};

struct AppendCase {
    std::vector<Text> lines;
    Text shown; // the control's text, "\n" for each line break
};

// Each case is appended once flushing after every line and once flushing at
// the end, after either clear: gathering the lines, or rewriting those of the
// case before, must not change the result.
TEST_F(LogViewTest, LinesStandWhereAppendingOneByOnePutsThem) {
    const std::vector<AppendCase> cases = {
        {{u"a", u"b"}, u"a\nb"},      {{u""}, u""},
        {{u"", u"x"}, u"\nx"},        {{u"", u""}, u"\n"},
        {{u"", u"", u"x"}, u"\n\nx"}, {{u" ", u"a"}, u" \na"},
        {{u"a", u""}, u"a\n"},        {{u"a\nb", u"c"}, u"a\nb\nc"},
    };
    for (bool atFlush : {false, true}) {
        for (const AppendCase& example : cases) {
            for (bool flushEachLine : {true, false}) {
                atFlush ? log.clearAtFlush() : log.clear();
                for (const Text& line : example.lines) {
                    log.appendLine(line);
                    if (flushEachLine) {
                        log.flush();
                    }
                }
                log.flush();
                EXPECT_EQ(controlText(window.log()), example.shown)
                    << "case " << toUtf8(example.shown) << (flushEachLine ? ", line by line" : "")
                    << (atFlush ? ", cleared at the flush" : "");
            }
        }
    }
}

Text numberedLines(TextView word, int count) {
    Text text;
    for (int k = 0; k < count; ++k) {
        text += (k == 0 ? u"" : u"\n") + Text(word) + fromUtf8(std::to_string(k));
    }
    return text;
}

Text withLine(Text text, TextView line, TextView replacement) {
    text.replace(text.find(line), line.size(), replacement);
    return text;
}

// A rerun cleared at its flush whose lines differ from the log's in a few
// rewrites them in the control, which shows the old text until then; one
// that differs more, or a log that was typed into, goes into a fresh control
// in the old one's place, focus and Tab order. The text is the rerun's and
// the view shows the last lines in every case.
TEST_F(LogViewTest, ARerunKeepsTheControlOnlyWhenFewLinesChanged) {
    struct Rerun {
        const char* name;
        Text text;
        bool typedBefore;
        bool sameControl;
    };
    const Text before = numberedLines(u"line ", 3000);
    const Text dated = withLine(before, u"line 1500", u"the date");
    const std::vector<Rerun> reruns = {
        {"one line changed", dated, false, true},
        {"the same lines", before, false, true},
        {"one line changed, typed into", dated, true, false},
        {"two lines far apart changed",
         withLine(withLine(before, u"line 10", u"CFUNCTION x"), u"line 2990", u"END CFUNCTION"),
         false, true},
        {"every line changed", numberedLines(u"other ", 3000), false, false},
    };
    HWND merge = GetDlgItem(window.hwnd(), mergeId);
    for (const Rerun& rerun : reruns) {
        log.clear();
        log.appendLine(before);
        log.flush();
        auto firstShownLine = SendMessageW(window.log(), EM_GETFIRSTVISIBLELINE, 0, 0);
        if (rerun.typedBefore) {
            SendMessageW(window.log(), EM_SETSEL, 0, 1); // the same length, another text
            typeIntoLog(L"L");
        }
        HWND old = window.log();
        SetFocus(old);
        log.clearAtFlush();
        log.appendLine(rerun.text);
        EXPECT_EQ(window.log() == old, !rerun.typedBefore) << rerun.name;
        log.flush();
        EXPECT_TRUE(controlText(window.log()) == rerun.text) << rerun.name;
        EXPECT_EQ(window.log() == old, rerun.sameControl) << rerun.name;
        EXPECT_EQ(GetFocus(), window.log()) << rerun.name;
        EXPECT_EQ(GetNextDlgTabItem(window.hwnd(), window.log(), FALSE), merge) << rerun.name;
        EXPECT_EQ(GetNextDlgTabItem(window.hwnd(), merge, TRUE), window.log()) << rerun.name;
        EXPECT_TRUE(IsWindowVisible(window.log())) << rerun.name;
        EXPECT_EQ(SendMessageW(window.log(), EM_GETFIRSTVISIBLELINE, 0, 0), firstShownLine)
            << rerun.name;
    }
}

// A long text goes into the control in pieces, each ending after a line
// break; a line longer than a piece goes whole.
TEST_F(LogViewTest, ALongTextStandsAsItsLinesWhateverItsPieces) {
    Text expected;
    for (int k = 0; k < 9000; ++k) {
        Text line = u"line " + fromUtf8(std::to_string(k));
        if (k == 4000) {
            line = Text(100000, u'x');
        }
        log.appendLine(line);
        expected += (k == 0 ? u"" : u"\n") + line;
    }
    log.flush();
    ASSERT_GT(expected.size(), 2u * 65536);
    EXPECT_TRUE(controlText(window.log()) == expected);
}

WNDPROC buttonProcedure = nullptr;
HWND watchedLog = nullptr;
std::vector<int> logLengthsAtPaint;

LRESULT CALLBACK notePaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        logLengthsAtPaint.push_back(GetWindowTextLengthW(watchedLog));
    }
    return CallWindowProcW(buttonProcedure, hwnd, message, wParam, lParam);
}

Text clipboardAfterSelectAllAndCopy(HWND control) {
    SendMessageW(control, EM_SETSEL, 0, -1);
    SendMessageW(control, WM_COPY, 0, 0);
    return testing::clipboardText();
}

// While a long text goes in, the windows are painted (here after every piece)
// and input waits in the queue; select all and copy then give every line.
TEST_F(LogViewTest, ALongFillPaintsMeanwhileAndLeavesInputWaiting) {
    RichEditLog painting{window.log(), std::chrono::milliseconds(0)};
    Text expected, copied;
    for (int k = 0; k < 20000; ++k) {
        Text line = u"line " + fromUtf8(std::to_string(k));
        painting.appendLine(line);
        expected += (k == 0 ? u"" : u"\n") + line;
        copied += (k == 0 ? u"" : u"\r\n") + line;
    }
    HWND merge = GetDlgItem(window.hwnd(), mergeId);
    watchedLog = window.log();
    logLengthsAtPaint.clear();
    buttonProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(merge, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&notePaint)));
    InvalidateRect(merge, nullptr, TRUE);
    SetFocus(window.log());
    PostMessageW(window.log(), WM_KEYDOWN, 'Q', 1);
    painting.flush();
    SetWindowLongPtrW(merge, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProcedure));

    ASSERT_FALSE(logLengthsAtPaint.empty());
    EXPECT_GT(logLengthsAtPaint.front(), 0);
    EXPECT_LT(logLengthsAtPaint.front(), static_cast<int>(expected.size()));
    MSG waiting;
    EXPECT_TRUE(PeekMessageW(&waiting, window.log(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_TRUE(controlText(window.log()) == expected);
    EXPECT_TRUE(clipboardAfterSelectAllAndCopy(window.log()) == copied);
}

TEST_F(LogViewTest, ClearStartsAgainOnTheFirstLine) {
    log.appendLine(u"");
    log.appendLine(u"old");
    log.flush();
    log.clear();
    log.appendLine(u"");
    log.appendLine(u"x");
    log.flush();
    EXPECT_EQ(controlText(window.log()), u"\nx");
    log.clear();
    log.appendLine(u"y");
    log.flush();
    EXPECT_EQ(controlText(window.log()), u"y");
}

TEST_F(LogViewTest, TypedTextStaysAndTheNextLineStartsBelowIt) {
    log.appendLine(u"first");
    log.flush();
    typeIntoLog(L" typed");
    log.appendLine(u"next");
    log.flush();
    EXPECT_EQ(controlText(window.log()), u"first typed\nnext");

    log.clear();
    typeIntoLog(L"only typed");
    log.appendLine(u"");
    log.appendLine(u"x");
    log.flush();
    EXPECT_EQ(controlText(window.log()), u"only typed\n\nx");
}

TEST_F(LogViewTest, ALongLastLineLeavesTheViewAtTheStartOfTheLines) {
    log.appendLine(u"short");
    log.appendLine(Text(2000, u'x'));
    log.flush();
    POINT scroll{-1, -1};
    SendMessageW(window.log(), EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    EXPECT_EQ(scroll.x, 0);
    typeIntoLog(L"!");
    EXPECT_TRUE(controlText(window.log()).ends_with(u"x!"));
}

// Where the log's view stands: its first visible line, its vertical scroll
// bar and its horizontal scroll position.
struct LogViewPlace {
    LRESULT firstVisible;
    SCROLLINFO bar;
    LONG scrollX;
};

LogViewPlace viewPlace(HWND control) {
    LogViewPlace place{};
    place.firstVisible = SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0);
    place.bar.cbSize = sizeof(place.bar);
    place.bar.fMask = SIF_ALL;
    GetScrollInfo(control, SB_VERT, &place.bar);
    POINT scroll{};
    SendMessageW(control, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    place.scrollX = scroll.x;
    return place;
}

// After a run the view shows where the last line was written, whatever the
// log's length (far beyond the 16 bits of the control's scroll position at
// thousands of lines), from the lines' start, and the scroll bar tells it.
TEST_F(LogViewTest, TheViewEndsOnTheLastLineWithItsScrollBar) {
    for (int count : {60, 9000}) {
        for (bool rerun : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (rerun ? " lines, rerun" : " lines"));
            rerun ? log.clearAtFlush() : log.clear();
            log.appendLine(numberedLines(u"line ", count) + (rerun ? u" again" : u""));
            log.appendLine(Text(300, u'x'));
            log.flush();
            LogViewPlace place = viewPlace(window.log());
            EXPECT_GT(place.firstVisible, 0);
            EXPECT_TRUE(testing::showsLastLine(window.log()));
            EXPECT_GT(place.bar.nPage, 0u);
            EXPECT_GT(place.bar.nMax, static_cast<int>(place.bar.nPage)) << "the bar has a thumb";
            EXPECT_GT(place.bar.nPos, 0);
            EXPECT_EQ(place.scrollX, 0);
        }
    }
}

} // namespace
} // namespace dz::shell
