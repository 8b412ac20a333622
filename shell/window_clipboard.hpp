#pragma once

#include "shell/window_ports.hpp"

#include <windows.h>

namespace dz::shell {

// Replaces the clipboard's content with the text as CF_UNICODETEXT; false
// when the clipboard could not be opened or the memory not allocated, and the
// clipboard is then left as it was.
bool putClipboardText(HWND owner, TextView text);

class WindowClipboard final : public Clipboard {
  public:
    explicit WindowClipboard(HWND owner = nullptr) : owner_(owner) {}
    bool putText(TextView document) override { return putClipboardText(owner_, document); }

  private:
    HWND owner_;
};

} // namespace dz::shell
