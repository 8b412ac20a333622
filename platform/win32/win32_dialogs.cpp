#include "platform/win32/win32_dialogs.hpp"

#include "platform/win32/win32_dialog_path_guard.hpp"
#include "platform/win32/win32_text.hpp"

namespace dz::platform {

namespace {

Text nulSeparated(TextView filter) {
    Text pairs(filter);
    for (char16_t& c : pairs) {
        if (c == u'|') {
            c = u'\0';
        }
    }
    pairs += u'\0'; // with the string's own terminator, the list ends in two NULs
    return pairs;
}

using DialogCall = BOOL(WINAPI*)(OPENFILENAMEW*);

Text askPath(const FileDialogRequest& request, DialogCall call) {
    FileDialogRecord dialog;
    buildFileDialog(dialog, request, dialogOwner());
    DialogPathGuard guard;
    if (call(&dialog.record) == 0) {
        return {};
    }
    return fromWide(dialog.path.data());
}

} // namespace

HWND dialogOwner() {
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground != nullptr) {
        GetWindowThreadProcessId(foreground, &process);
    }
    return process == GetCurrentProcessId() ? foreground : nullptr;
}

void buildFileDialog(FileDialogRecord& dialog, const FileDialogRequest& request, HWND owner) {
    dialog.title = request.title;
    dialog.filter = nulSeparated(request.filter);
    dialog.initialDir = request.initialFolder;
    dialog.path.assign(pathCapacity, L'\0');
    OPENFILENAMEW& record = dialog.record;
    record = OPENFILENAMEW{};
    // The record as it stood before the reserved fields were added: 136 bytes
    // in a 64-bit process.
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = owner;
    record.lpstrTitle = wideChars(dialog.title);
    record.lpstrFilter = wideChars(dialog.filter);
    record.nFilterIndex = 1;
    record.lpstrFile = dialog.path.data();
    record.nMaxFile = static_cast<DWORD>(dialog.path.size());
    record.lpstrInitialDir = wideChars(dialog.initialDir);
    record.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
}

Text askOpenPath(const FileDialogRequest& request) {
    return askPath(request, GetOpenFileNameW);
}

Text askSavePath(const FileDialogRequest& request) {
    return askPath(request, GetSaveFileNameW);
}

void showMessage(TextView text, TextView title) {
    Text message(text);
    Text caption(title);
    MessageBoxW(dialogOwner(), wideChars(message), wideChars(caption), MB_OK);
}

} // namespace dz::platform
