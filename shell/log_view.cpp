#include "shell/log_view.hpp"

#include "platform/win32/win32_text.hpp"

#include <richedit.h>

namespace dz::shell {

namespace {

const wchar_t* richEditClass() {
    if (LoadLibraryW(L"RICHED20.DLL") != nullptr) {
        return L"RichEdit20W";
    }
    LoadLibraryW(L"RICHED32.DLL");
    return L"RichEdit";
}

LRESULT endOfText(HWND control) {
    GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
    return SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
}

// Wine's rich edit takes a text of hundreds of thousands of characters faster
// in pieces of some tens of thousands than at once (0.8 s against 1.0 to 1.5 s
// for 640,000), but far slower in small ones, each of which costs time in
// proportion to all the text: 64 Ki characters, cut after a line break
// (a longer line goes whole).
constexpr std::size_t pieceLength = 65536;

void insertInPieces(HWND control, const Text& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        if (end - start > pieceLength) {
            std::size_t lineBreak = text.rfind(u'\n', start + pieceLength);
            if (lineBreak == Text::npos || lineBreak < start) {
                lineBreak = text.find(u'\n', start + pieceLength); // a line of its own
            }
            end = lineBreak == Text::npos ? text.size() : lineBreak + 1;
        }
        Text piece = text.substr(start, end - start);
        SendMessageW(control, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(platform::wideChars(piece)));
        start = end;
    }
}

} // namespace

HWND createLogControl(HWND parent, int id, ControlPlace place) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    HWND control = CreateWindowExW(WS_EX_CLIENTEDGE, richEditClass(), L"", style, place.x, place.y,
                                   place.width, place.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr) {
        SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    }
    return control;
}

HFONT createLogFont() {
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Courier New");
}

// Emptying a rich edit of thousands of lines takes minutes under Wine, while
// destroying it takes a fraction of a second: the log is emptied by putting a
// fresh control in its place, with its id, place, font and tab position.
HWND replaceLogControl(HWND control) {
    HWND parent = GetParent(control);
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    HWND fresh = createLogControl(
        parent, GetDlgCtrlID(control),
        {place.left, place.top, place.right - place.left, place.bottom - place.top});
    if (fresh == nullptr) {
        SetWindowTextW(control, L"");
        return control;
    }
    // A rich edit does not tell its font (WM_GETFONT), but its default
    // character format holds it.
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(fresh, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SetWindowPos(fresh, control, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (GetFocus() == control) {
        SetFocus(fresh);
    }
    DestroyWindow(control);
    return fresh;
}

void RichEditLog::clear() {
    pending_.clear();
    emptyFirstLine_ = EmptyFirstLine::none;
    control_ = replaceLogControl(control_);
}

// An empty line appended to an empty log leaves no character; the marker
// remembers it so that the next line goes to the second line.
void RichEditLog::appendLine(TextView line) {
    bool heldText = holdsText();
    if (emptyFirstLine_ == EmptyFirstLine::pending) {
        pending_ += u'\n';
        emptyFirstLine_ = EmptyFirstLine::written;
    }
    if (heldText) {
        pending_ += u'\n';
    } else if (line.empty() && emptyFirstLine_ == EmptyFirstLine::none) {
        emptyFirstLine_ = EmptyFirstLine::pending;
    }
    pending_ += line;
}

void RichEditLog::flush() {
    if (pending_.empty()) {
        return;
    }
    SendMessageW(control_, EM_HIDESELECTION, TRUE, 0);
    LRESULT end = endOfText(control_);
    CHARRANGE caret{static_cast<LONG>(end), static_cast<LONG>(end)};
    SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    insertInPieces(control_, pending_);
    // The caret stays at the end for typing, but the view shows the lines
    // from their start: a long last line would scroll every other out of sight.
    POINT scroll{};
    SendMessageW(control_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    scroll.x = 0;
    SendMessageW(control_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessageW(control_, EM_HIDESELECTION, FALSE, 0);
    pending_.clear();
}

bool RichEditLog::holdsText() const {
    return !pending_.empty() || GetWindowTextLengthW(control_) > 0;
}

} // namespace dz::shell
