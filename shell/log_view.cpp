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

void RichEditLog::clear() {
    pending_.clear();
    emptyFirstLine_ = EmptyFirstLine::none;
    SetWindowTextW(control_, L"");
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
    SendMessageW(control_, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(platform::wideChars(pending_)));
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
