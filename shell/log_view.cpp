#include "shell/log_view.hpp"

#include "platform/win32/win32_text.hpp"

#include <richedit.h>

#include <chrono>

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

// Wine's rich edit takes a long text faster in pieces than at once, but far
// slower in small pieces, each of which costs time of its own. Long pieces,
// once a long log has been destroyed, leave Wine's heap searching its free
// lists at each of the control's many small allocations, and the refilling
// takes far longer than a first filling. A piece is cut after a line break (a
// longer line goes whole); the lengths tried are in docs/performance.md.
constexpr std::size_t pieceLength = 16384;

// While the pieces go in the window takes no input, but its windows are
// painted as they ask, the log with what it holds so far: the system does not
// take the window for hung, and a covered window does not stay blank. Input
// waits in the queue for the message loop.
void paintWindows() {
    MSG message;
    // Each window validates what it paints; the bound guards against one
    // that does not.
    for (int k = 0; k < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT);
         ++k) {
        DispatchMessageW(&message);
    }
}

void paintMeanwhile(HWND control) {
    SendMessageW(control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(control, nullptr, FALSE);
    paintWindows();
    SendMessageW(control, WM_SETREDRAW, FALSE, 0);
}

// The old log is destroyed once the first pieces are in: under Wine a fresh
// control whose first lines lie in the memory a destroyed one left takes far
// longer over the rest of a long text, and later pieces do not suffer from it.
constexpr std::size_t keptOldLogUntil = 1 << 20;

// Without drawing the log for each piece, nor an undo record of them: the
// control spends its time on the text.
template <typename DestroyOld>
void insertInPieces(HWND control, const Text& text, std::chrono::milliseconds paintInterval,
                    DestroyOld destroyOld) {
    SendMessageW(control, WM_SETREDRAW, FALSE, 0);
    auto nextPaint = std::chrono::steady_clock::now() + paintInterval;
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
        SendMessageW(control, EM_REPLACESEL, FALSE,
                     reinterpret_cast<LPARAM>(platform::wideChars(piece)));
        start = end;
        if (start >= keptOldLogUntil) {
            destroyOld();
        }
        if (start < text.size() && std::chrono::steady_clock::now() >= nextPaint) {
            paintMeanwhile(control);
            nextPaint = std::chrono::steady_clock::now() + paintInterval;
        }
    }
    SendMessageW(control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(control, nullptr, TRUE);
}

// The caret stays at the end for typing, and the view where the last line
// was written.
void putCaretAtTheEnd(HWND control) {
    LRESULT end = endOfText(control);
    CHARRANGE caret{static_cast<LONG>(end), static_cast<LONG>(end)};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
}

// After the text went in with the drawing off: the view shows the caret's
// line, the last, with the scroll bars as they now stand, and the lines from
// their start, as a long last line would scroll every other out of sight.
// Only the horizontal position is set: the control's scroll position
// messages hold 16 bits, which a long log's vertical position exceeds.
void showTheLastLine(HWND control) {
    SendMessageW(control, EM_SCROLLCARET, 0, 0);
    SendMessageW(control, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
}

// Each line break or line rewritten in the middle of a long log costs time in
// proportion to all its lines, as a piece does at its end: only a rerun
// that changes few lines is rewritten in place, which keeps the rewriting far
// below a filling.
constexpr std::size_t mostRewrittenBreaks = 64;

} // namespace

HWND createLogControl(HWND parent, int id, ControlPlace place) {
    // The scroll bars stay, disabled while the text fits: under Wine one
    // that appears makes the control lay every line out again.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
                  ES_DISABLENOSCROLL;
    HWND control = CreateWindowExW(WS_EX_CLIENTEDGE, richEditClass(), L"", style, place.x, place.y,
                                   place.width, place.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr) {
        SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    }
    return control;
}

HFONT createLogFont(int dpi) {
    int height = -MulDiv(10, dpi, 72);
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
    // The old control leaves its id and its tab stop to the fresh one.
    ShowWindow(control, SW_HIDE);
    SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) & ~WS_TABSTOP);
    SetWindowLongPtrW(control, GWLP_ID, 0);
    return fresh;
}

void RichEditLog::clear() {
    pending_.clear();
    emptyFirstLine_ = EmptyFirstLine::none;
    keptText_.reset();
    retireControl();
}

void RichEditLog::retireControl() {
    HWND old = control_;
    control_ = replaceLogControl(old);
    if (control_ != old && retired_ != nullptr) {
        // Emptied twice in one operation: the control between holds at most
        // a few lines.
        DestroyWindow(old);
    } else if (control_ != old) {
        retired_ = old;
    }
    shown_.clear();
}

void RichEditLog::clearAtFlush() {
    if (!keptText_ && (retired_ != nullptr || shown_.empty() || !holdsShownText())) {
        clear();
        return;
    }
    pending_.clear();
    emptyFirstLine_ = EmptyFirstLine::none;
    if (!keptText_) {
        keptText_ = std::move(shown_);
        shown_.clear();
    }
}

// Destroying a log of megabytes takes seconds; the windows are painted after.
void RichEditLog::destroyRetired() {
    if (retired_ == nullptr) {
        return;
    }
    DestroyWindow(retired_);
    retired_ = nullptr;
    paintWindows();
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
    if (keptText_ && rewriteKept()) {
        return;
    }
    if (keptText_) {
        keptText_.reset();
        retireControl();
    }
    if (!pending_.empty()) {
        insertPending();
    }
    destroyRetired();
}

// A rerun whose log differs from the one before in a few lines (the date
// line of the document) rewrites them in the control: a fresh control would
// take the whole text anew, destroying the old one costs seconds of its own
// at some megabytes, and under Wine each control made and destroyed beside a
// long log leaves the heap in pieces that slow the next filling.
bool RichEditLog::rewriteKept() {
    std::optional<std::vector<ChangedLines>> changed =
        changedLines(*keptText_, pending_, mostRewrittenBreaks);
    if (!changed || !showsUnchanged(*keptText_)) {
        return false;
    }
    keptText_.reset();
    SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(control_, EM_HIDESELECTION, TRUE, 0);
    // From the end, so that the old text's places before stay where they were.
    for (auto lines = changed->rbegin(); lines != changed->rend(); ++lines) {
        CHARRANGE old{static_cast<LONG>(lines->oldStart), static_cast<LONG>(lines->oldEnd)};
        SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&old));
        Text text = pending_.substr(lines->newStart, lines->newEnd - lines->newStart);
        SendMessageW(control_, EM_REPLACESEL, FALSE,
                     reinterpret_cast<LPARAM>(platform::wideChars(text)));
    }
    putCaretAtTheEnd(control_);
    SendMessageW(control_, EM_HIDESELECTION, FALSE, 0);
    SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
    showTheLastLine(control_);
    InvalidateRect(control_, nullptr, TRUE);
    SendMessageW(control_, EM_SETMODIFY, FALSE, 0);
    shown_ = std::move(pending_);
    pending_.clear();
    return true;
}

void RichEditLog::insertPending() {
    bool shown = holdsShownText();
    SendMessageW(control_, EM_HIDESELECTION, TRUE, 0);
    putCaretAtTheEnd(control_);
    insertInPieces(control_, pending_, paintInterval_, [this] { destroyRetired(); });
    showTheLastLine(control_);
    SendMessageW(control_, EM_HIDESELECTION, FALSE, 0);
    if (shown) {
        SendMessageW(control_, EM_SETMODIFY, FALSE, 0);
        shown_ += pending_;
    }
    pending_.clear();
}

// A control whose emptying waits for the flush counts as empty.
bool RichEditLog::holdsText() const {
    return !pending_.empty() || (!keptText_ && GetWindowTextLengthW(control_) > 0);
}

bool RichEditLog::holdsShownText() const {
    return showsUnchanged(shown_);
}

// Whoever types into the log, or changes it otherwise, leaves it modified.
bool RichEditLog::showsUnchanged(const Text& text) const {
    return SendMessageW(control_, EM_GETMODIFY, 0, 0) == 0 &&
           static_cast<std::size_t>(endOfText(control_)) == text.size();
}

} // namespace dz::shell
