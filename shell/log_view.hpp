#pragma once

#include "engine/run_ports.hpp"
#include "shell/changed_lines.hpp"
#include "shell/control_layout.hpp"

#include <windows.h>

#include <chrono>
#include <optional>

namespace dz::shell {

// Creates the rich-edit control of the log, from RICHED20.DLL or, failing
// that, RICHED32.DLL, with its text limit raised to the most it takes.
HWND createLogControl(HWND parent, int id, ControlPlace place);

// Puts an empty log control in the place of this one, with its id, place,
// font and tab position, and the focus when it had it; hides this one and
// takes its id and tab stop, leaving its destruction to the caller. Returns
// the control now in place (this one, emptied, when no other could be
// created).
HWND replaceLogControl(HWND control);

// Courier New 10 pt for a screen of this DPI; null when it cannot be created.
HFONT createLogFont(int dpi);

enum class EmptyFirstLine { none, pending, written };

// The log in its rich-edit control. A conversion logs thousands of lines,
// so the lines of one operation are gathered and inserted together by
// flush(); the control ends with the same text and line breaks as when each
// line is inserted as it comes. While a long text goes in, the program's
// windows are painted every paintInterval, input left waiting.
class RichEditLog final : public LogView {
  public:
    explicit RichEditLog(HWND control = nullptr,
                         std::chrono::milliseconds paintInterval = std::chrono::milliseconds(500))
        : control_(control), paintInterval_(paintInterval) {}
    // The control is replaced by a fresh one (replaceLogControl), and the
    // old one destroyed while the next flush fills it.
    void clear() override;
    // Clears as clear() does, but the control keeps showing its text until
    // the next flush, which rewrites only the lines that changed when few
    // did and nobody typed into it: for an operation that lets nothing be
    // painted before its flush.
    void clearAtFlush();
    void appendLine(TextView line) override;
    void flush();

  private:
    void retireControl();
    bool rewriteKept();
    void insertPending();
    void destroyRetired();
    bool holdsText() const;
    bool holdsShownText() const;
    bool showsUnchanged(const Text& text) const;

    HWND control_;
    HWND retired_ = nullptr;
    std::chrono::milliseconds paintInterval_;
    EmptyFirstLine emptyFirstLine_ = EmptyFirstLine::none;
    Text pending_;
    // The text the log put into the control, while no one else changed it.
    Text shown_;
    // That text, while a clearAtFlush waits for the flush.
    std::optional<Text> keptText_;
};

} // namespace dz::shell
