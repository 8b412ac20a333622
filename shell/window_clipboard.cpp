#include "shell/window_clipboard.hpp"

#include <cstring>

namespace dz::shell {

namespace {

HGLOBAL copyToGlobal(TextView text) {
    SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* target = static_cast<char16_t*>(GlobalLock(memory));
    if (target == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
    target[text.size()] = u'\0';
    GlobalUnlock(memory);
    return memory;
}

// Another program holds the clipboard open for moments at a time (a clipboard
// viewer, a remote desktop, Wine's bridge to the X selection), and opening
// fails meanwhile: wait a little before taking that as the answer.
bool openClipboard(HWND owner) {
    constexpr int attempts = 20;
    for (int attempt = 1; attempt < attempts; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(25);
    }
    return OpenClipboard(owner) != FALSE;
}

} // namespace

bool putClipboardText(HWND owner, TextView text) {
    // Allocated first, so that a failure leaves the old content in place.
    HGLOBAL memory = copyToGlobal(text);
    if (memory == nullptr) {
        return false;
    }
    if (!openClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!placed) {
        GlobalFree(memory); // still ours when the clipboard refused it
    }
    CloseClipboard();
    return placed;
}

} // namespace dz::shell
