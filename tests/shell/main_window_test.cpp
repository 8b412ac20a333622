#include "shell/dpi.hpp"
#include "shell/main_window.hpp"

#include "platform/win32/win32_text.hpp"
#include "shell/log_view.hpp"
#include "tests/shell/window_harness.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

#include <vector>

namespace dz::shell {
namespace {

struct ExpectedControl {
    int id;
    const wchar_t* caption; // null: not checked
    RECT place;             // left, top, right, bottom in client coordinates
    DWORD style;            // the style bits that must be set
    DWORD absent;           // and those that must not
};

constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const std::vector<ExpectedControl> layout = {
    // Wine's rich edit sets its scroll bar styles only while the text needs them.
    {logId,
     nullptr,
     {5, 35, 765, 635},
     child | ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL,
     ES_READONLY},
    {mergeId, L"Merge", {5, 5, 125, 30}, child | WS_GROUP | BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
    {joinId, L"Join", {130, 5, 250, 30}, child | WS_GROUP | BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
    {newId, L"New", {260, 5, 380, 30}, child | WS_GROUP | BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
    {helpId, L"Help", {390, 5, 510, 30}, child | WS_GROUP | BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
    {csubId, L"CSUB", {540, 5, 620, 25}, child | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {cfunctionId, L"CFUNCTION", {620, 5, 700, 25}, child | BS_AUTORADIOBUTTON, WS_GROUP},
};

Text windowText(HWND hwnd) {
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    return platform::fromWide(text);
}

RECT clientPlace(HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.isOpen()); }
    MainWindow window;
};

TEST_F(MainWindowTest, WindowHasItsTitleStyleAndClientSize) {
    EXPECT_EQ(windowText(window.hwnd()), u"DeriraZazevu");
    auto style = static_cast<DWORD>(GetWindowLongPtrW(window.hwnd(), GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME),
              DWORD{WS_CAPTION | WS_SYSMENU | WS_THICKFRAME});
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_EQ(GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE,
              WS_EX_ACCEPTFILES); // from DragAcceptFiles
    RECT client;
    GetClientRect(window.hwnd(), &client);
    EXPECT_EQ(client.right, 780);
    EXPECT_EQ(client.bottom, 640);
    EXPECT_TRUE(IsWindowVisible(window.hwnd()));
}

void expectControlsAsLaidOut(const MainWindow& window) {
    HWND control = GetWindow(window.hwnd(), GW_CHILD);
    auto guiFont = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const ExpectedControl& expected : layout) {
        ASSERT_NE(control, nullptr) << "control " << expected.id << " is missing";
        SCOPED_TRACE("control " + std::to_string(expected.id));
        EXPECT_EQ(GetDlgCtrlID(control), expected.id);
        if (expected.caption != nullptr) {
            EXPECT_EQ(windowText(control), platform::fromWide(expected.caption));
            EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), guiFont);
        }
        RECT place = clientPlace(control);
        EXPECT_EQ(place.left, expected.place.left);
        EXPECT_EQ(place.top, expected.place.top);
        EXPECT_EQ(place.bottom, expected.place.bottom);
        if ((expected.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            // As wide as the table says, or wider where the caption needs it.
            SIZE ideal{0, 0};
            SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
            EXPECT_GE(place.right, expected.place.right);
            EXPECT_GE(place.right - place.left, ideal.cx);
        } else {
            EXPECT_EQ(place.right, expected.place.right);
        }
        auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        EXPECT_EQ(style & expected.style, expected.style);
        EXPECT_EQ(style & expected.absent, 0u);
        control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(control, nullptr);
}

void expectLogPresentation(HWND log) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(platform::fromWide(format.szFaceName), u"Courier New");
    EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u);
    wchar_t className[32] = {};
    GetClassNameW(log, className, 32);
    EXPECT_EQ(platform::fromWide(className), u"RichEdit20W");
    EXPECT_GT(SendMessageW(log, EM_GETLIMITTEXT, 0, 0), 0x7FFF0000);
}

TEST_F(MainWindowTest, ControlsStandInTabOrderWithTheirPlacesStylesAndFonts) {
    expectControlsAsLaidOut(window);
}

TEST_F(MainWindowTest, CsubStartsSelectedAndTheLogShowsCourierNew) {
    EXPECT_TRUE(isCsubSelected(window));
    EXPECT_EQ(SendMessageW(GetDlgItem(window.hwnd(), cfunctionId), BM_GETCHECK, 0, 0),
              BST_UNCHECKED);
    expectLogPresentation(window.log());
}

// Clearing puts a fresh control in the log's place; the old one is destroyed
// by the flush that ends the operation.
TEST_F(MainWindowTest, AClearedLogStandsWhereTheOldOneStoodAndKeepsTheFocus) {
    RichEditLog log{window.log()};
    for (int k = 0; k < 100; ++k) {
        log.appendLine(u"line");
    }
    log.flush();
    HWND old = window.log();
    SetFocus(old);
    log.clear();
    log.flush(); // the operation's end, by which the old control is gone
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(GetFocus(), window.log());
    EXPECT_EQ(testing::controlText(window.log()), u"");
    expectControlsAsLaidOut(window);
    expectLogPresentation(window.log());
    log.appendLine(u"new");
    log.flush();
    EXPECT_EQ(testing::controlText(window.log()), u"new");
}

// Moved to a screen of 144 DPI, the window takes the place the system
// suggests as far as the work area lets it, and its controls and fonts grow
// by half.
TEST_F(MainWindowTest, ControlsAndFontsFollowTheScreensDpi) {
    RECT suggested{10, 20, 10 + 1200, 20 + 1000};
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT outer;
    GetWindowRect(window.hwnd(), &outer);
    EXPECT_EQ(outer.left, suggested.left);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(outer.bottom, work.bottom);
    RECT merge = clientPlace(GetDlgItem(window.hwnd(), mergeId));
    EXPECT_EQ(merge.left, 8);
    EXPECT_EQ(merge.top, 8);
    EXPECT_EQ(merge.right, 188);
    EXPECT_EQ(merge.bottom, 46);
    RECT log = clientPlace(window.log());
    if (work.bottom - work.top >= 1000 && work.right - work.left >= 1200) { // the window fits
        EXPECT_EQ(log.right - log.left, 1140);
        EXPECT_EQ(log.bottom - log.top, 900);
    }
    LOGFONTW stock{}, shown{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
    auto font = reinterpret_cast<HGDIOBJ>(
        SendMessageW(GetDlgItem(window.hwnd(), cfunctionId), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    GetObjectW(font, sizeof(shown), &shown);
    EXPECT_EQ(shown.lfHeight, MulDiv(stock.lfHeight, 144, 96));
    expectLogPresentation(window.log());
}

// At any DPI on this screen the whole window stands in the work area, every
// control within the client area: the log is made smaller where the scaled
// window would not fit, and the buttons keep their places while the row of
// them fits across.
TEST_F(MainWindowTest, TheWindowFitsTheWorkAreaAtAnyDpi) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (int dpi : {96, 144, 168, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        SIZE scaled =
            outerSize({atDpi(clientWidth, dpi), atDpi(clientHeight, dpi)}, mainWindowStyle, dpi);
        RECT suggested{work.left, work.top, work.left + scaled.cx, work.top + scaled.cy};
        SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT outer, client;
        GetWindowRect(window.hwnd(), &outer);
        GetClientRect(window.hwnd(), &client);
        EXPECT_GE(outer.left, work.left);
        EXPECT_GE(outer.top, work.top);
        EXPECT_LE(outer.right, work.right);
        EXPECT_LE(outer.bottom, work.bottom);
        bool fits = scaled.cx <= work.right - work.left && scaled.cy <= work.bottom - work.top;
        bool rowFits = scaled.cx - atDpi(clientWidth - 705, dpi) <= work.right - work.left;
        for (const ControlLayout& control : controlLayout) {
            RECT place = clientPlace(GetDlgItem(window.hwnd(), control.id));
            EXPECT_LE(place.right, client.right) << control.id;
            EXPECT_LE(place.bottom, client.bottom) << control.id;
            if (control.kind == ControlKind::log) {
                EXPECT_EQ(fits, place.right - place.left == atDpi(control.place.width, dpi) &&
                                    place.bottom - place.top == atDpi(control.place.height, dpi));
            } else if (rowFits) {
                EXPECT_EQ(place.left, atDpi(control.place.x, dpi)) << control.id;
                EXPECT_EQ(place.top, atDpi(control.place.y, dpi)) << control.id;
            }
        }
    }
}

// The layout within the room of the screens users have, at the DPIs they
// use: the client area fits, the controls stand inside it, the log alone
// shrinks while the row above it fits across at the screen's DPI.
TEST(FittedLayoutTest, TheLogShrinksUntilTheWindowFits) {
    const SIZE rooms[] = {{1904, 1001}, {1904, 1041}, {1264, 945}, {1264, 985}, {1350, 689}};
    for (int dpi : {96, 120, 144, 168, 192, 240}) {
        for (SIZE room : rooms) {
            SCOPED_TRACE(std::to_string(dpi) + " DPI in " + std::to_string(room.cx) + "x" +
                         std::to_string(room.cy));
            FittedLayout layout = fittedLayout(dpi, room);
            EXPECT_LE(layout.client.cx, room.cx);
            EXPECT_LE(layout.client.cy, room.cy);
            EXPECT_LE(layout.log.x + layout.log.width, layout.client.cx);
            EXPECT_LE(layout.log.y + layout.log.height, layout.client.cy);
            EXPECT_EQ(layout.dpi == dpi, atDpi(705, dpi) <= room.cx);
            EXPECT_EQ(layout.log.x, atDpi(controlLayout[0].place.x, layout.dpi));
            EXPECT_EQ(layout.log.y, atDpi(controlLayout[0].place.y, layout.dpi));
            if (atDpi(clientWidth, dpi) <= room.cx && atDpi(clientHeight, dpi) <= room.cy) {
                EXPECT_EQ(layout.client.cx, atDpi(clientWidth, dpi));
                EXPECT_EQ(layout.client.cy, atDpi(clientHeight, dpi));
            }
            for (const ControlLayout& control : controlLayout) {
                ControlPlace place = placeInLayout(control, layout, nullptr);
                EXPECT_LE(place.x + place.width, layout.client.cx) << control.id;
            }
        }
    }
}

TEST_F(MainWindowTest, CloseEndsTheLoopAndLeavesTheWindowToTheShutdown) {
    PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    runMessageLoop(window);
    EXPECT_TRUE(IsWindow(window.hwnd()));
}

int closes = 0;
WNDPROC windowProcedure = nullptr;

LRESULT CALLBACK countCloses(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    closes += message == WM_CLOSE ? 1 : 0;
    return CallWindowProcW(windowProcedure, hwnd, message, wParam, lParam);
}

// Escape is not a close: only the close box, Alt+F4 and the system menu close
// the window (the rich edit asks its parent to close on Escape).
TEST_F(MainWindowTest, EscapeAnywhereLeavesTheWindowOpen) {
    windowProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countCloses)));
    for (int id : {logId, mergeId, csubId}) {
        SCOPED_TRACE(id);
        closes = 0;
        HWND control = GetDlgItem(window.hwnd(), id);
        SetFocus(control);
        PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(control, WM_KEYUP, VK_ESCAPE, 1);
        testing::pumpMessages(window); // its own close ends the loop
        EXPECT_EQ(closes, 1);
    }
    EXPECT_EQ(testing::controlText(window.log()), u"");
}

TEST(MainWindowLifetime, TheWindowAndItsControlsGoWithTheObject) {
    HWND hwnd = nullptr;
    HWND log = nullptr;
    {
        MainWindow window;
        ASSERT_TRUE(window.isOpen());
        hwnd = window.hwnd();
        log = window.log();
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(log));
}

HWND focusAfterTab(const MainWindow& window, HWND start) {
    SetFocus(start);
    PostMessageW(start, WM_KEYDOWN, VK_TAB, 1);
    testing::pumpMessages(window);
    return GetFocus();
}

TEST_F(MainWindowTest, TabMovesTheFocusInTableOrder) {
    HWND merge = GetDlgItem(window.hwnd(), mergeId);
    EXPECT_EQ(focusAfterTab(window, merge), GetDlgItem(window.hwnd(), joinId));
    EXPECT_EQ(focusAfterTab(window, window.log()), merge);
    EXPECT_EQ(testing::controlText(window.log()), u""); // the Tab did not go into the log
}

enum class FocusBy { program, tabFromBefore, click };

struct KeyCase {
    int start;                // the control that has the focus first
    FocusBy how;              // how the focus reaches the pressed control
    int pressed;              // the control that has it then
    std::vector<int> clicked; // the buttons that the Return or Space press
};

void post(HWND control, UINT message, WPARAM key) {
    PostMessageW(control, message, key, 1);
}

// Return and Space press the push button with the focus, however it got it;
// elsewhere Return presses none.
TEST_F(MainWindowTest, ReturnAndSpacePressTheFocusedButtonHoweverItGotTheFocus) {
    const std::vector<KeyCase> cases = {
        {mergeId, FocusBy::program, mergeId, {mergeId}},
        {joinId, FocusBy::program, joinId, {joinId}},
        {newId, FocusBy::program, newId, {newId}},
        {helpId, FocusBy::program, helpId, {helpId}},
        {logId, FocusBy::tabFromBefore, mergeId, {mergeId}},
        {mergeId, FocusBy::tabFromBefore, joinId, {joinId}},
        {joinId, FocusBy::tabFromBefore, newId, {newId}},
        {newId, FocusBy::tabFromBefore, helpId, {helpId}},
        {logId, FocusBy::click, joinId, {joinId, joinId}},
        {csubId, FocusBy::program, csubId, {}},
        {logId, FocusBy::program, logId, {}},
    };
    std::vector<int> clicked;
    window.onButton = [&clicked](int id) { clicked.push_back(id); };
    for (const KeyCase& example : cases) {
        for (WPARAM key : {VK_RETURN, VK_SPACE}) {
            SCOPED_TRACE("control " + std::to_string(example.pressed) +
                         (key == VK_RETURN ? ", Return" : ", Space"));
            clicked.clear();
            HWND start = GetDlgItem(window.hwnd(), example.start);
            HWND pressed = GetDlgItem(window.hwnd(), example.pressed);
            SetFocus(start);
            if (example.how == FocusBy::tabFromBefore) {
                post(start, WM_KEYDOWN, VK_TAB);
            } else if (example.how == FocusBy::click) {
                PostMessageW(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                PostMessageW(pressed, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            }
            post(pressed, WM_KEYDOWN, key);
            post(pressed, WM_KEYUP, key);
            testing::pumpMessages(window);
            EXPECT_EQ(GetFocus(), pressed);
            EXPECT_EQ(clicked, example.clicked);
            // The button is the default, as a dialog tells it.
            LRESULT defaultId = SendMessageW(window.hwnd(), DM_GETDEFID, 0, 0);
            EXPECT_EQ(defaultId,
                      example.clicked.empty() ? 0 : MAKELRESULT(example.pressed, DC_HASDEFID));
        }
    }
    EXPECT_EQ(testing::controlText(window.log()), u"\n "); // typed into the log
}

// When the window is activated again, after a dialog or a box of any kind,
// the control that had the focus has it again.
TEST_F(MainWindowTest, TheFocusComesBackWhenTheWindowIsActivatedAgain) {
    HWND join = GetDlgItem(window.hwnd(), joinId);
    SetFocus(join);
    HWND popup = CreateWindowExW(0, L"Static", L"box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 window.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    SetActiveWindow(popup);
    SetFocus(popup);
    EXPECT_NE(GetFocus(), join);
    DestroyWindow(popup);
    SetActiveWindow(window.hwnd());
    EXPECT_EQ(GetFocus(), join);
}

} // namespace
} // namespace dz::shell
