#include "shell/main_window.hpp"

#include "platform/win32/win32_text.hpp"
#include "tests/shell/window_harness.hpp"

#include <gtest/gtest.h>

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
     child | ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL | ES_AUTOHSCROLL,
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
    EXPECT_EQ(GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
    RECT client;
    GetClientRect(window.hwnd(), &client);
    EXPECT_EQ(client.right, 780);
    EXPECT_EQ(client.bottom, 640);
    EXPECT_TRUE(IsWindowVisible(window.hwnd()));
}

TEST_F(MainWindowTest, ControlsStandInTabOrderWithTheirPlacesStylesAndFonts) {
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
        EXPECT_EQ(place.right, expected.place.right);
        EXPECT_EQ(place.bottom, expected.place.bottom);
        auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        EXPECT_EQ(style & expected.style, expected.style);
        EXPECT_EQ(style & expected.absent, 0u);
        control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(control, nullptr);
}

TEST_F(MainWindowTest, CsubStartsSelectedAndTheLogShowsCourierNew) {
    EXPECT_TRUE(isCsubSelected(window));
    EXPECT_EQ(SendMessageW(GetDlgItem(window.hwnd(), cfunctionId), BM_GETCHECK, 0, 0),
              BST_UNCHECKED);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(window.log(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(platform::fromWide(format.szFaceName), u"Courier New");
    EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u);
    wchar_t className[32] = {};
    GetClassNameW(window.log(), className, 32);
    EXPECT_EQ(platform::fromWide(className), u"RichEdit20W");
    EXPECT_GT(SendMessageW(window.log(), EM_GETLIMITTEXT, 0, 0), 0x7FFF0000);
}

TEST_F(MainWindowTest, CloseEndsTheLoopAndLeavesTheWindowToTheShutdown) {
    PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    runMessageLoop(window);
    EXPECT_TRUE(IsWindow(window.hwnd()));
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
    PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    runMessageLoop(window);
    return GetFocus();
}

TEST_F(MainWindowTest, TabMovesTheFocusInTableOrder) {
    HWND merge = GetDlgItem(window.hwnd(), mergeId);
    EXPECT_EQ(focusAfterTab(window, merge), GetDlgItem(window.hwnd(), joinId));
    EXPECT_EQ(focusAfterTab(window, window.log()), merge);
    EXPECT_EQ(testing::controlText(window.log()), u""); // the Tab did not go into the log
}

} // namespace
} // namespace dz::shell
