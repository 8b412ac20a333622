#include "platform/win32/win32_dialog_path_guard.hpp"

#include <commdlg.h>
#include <dlgs.h>

#include <vector>

namespace dz::platform {

namespace {

constexpr wchar_t originalProcedure[] = L"DeriraZazevu.DialogProcedure";

bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The file name box: a combo box in the explorer layout, an edit box in the
// older one; none in other dialogs.
HWND fileNameControl(HWND dialog) {
    HWND box = GetDlgItem(dialog, cmb13);
    return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

bool isAbsolute(const std::vector<wchar_t>& name) {
    return name[0] == L'\\' || name[0] == L'/' || (name[0] != L'\0' && name[1] == L':');
}

// How long the path that the dialog makes of the typed name would be (the
// folder, a separator and the name when the name is relative); 0 for a dialog
// without a file name box.
std::size_t chosenPathLength(HWND dialog) {
    HWND control = fileNameControl(dialog);
    if (control == nullptr) {
        return 0;
    }
    std::vector<wchar_t> name(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 2);
    GetWindowTextW(control, name.data(), static_cast<int>(name.size()));
    std::size_t length = wcslen(name.data());
    if (isAbsolute(name)) {
        return length;
    }
    std::vector<wchar_t> folder(32768);
    LRESULT folderLength = SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                                        reinterpret_cast<LPARAM>(folder.data()));
    return folderLength > 0 ? static_cast<std::size_t>(folderLength) + length : length;
}

LRESULT CALLBACK guardedDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(dialog, originalProcedure));
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && chosenPathLength(dialog) >= MAX_PATH) {
        return CallWindowProcW(original, dialog, WM_COMMAND, IDCANCEL, 0);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(dialog, originalProcedure);
    }
    return CallWindowProcW(original, dialog, message, wParam, lParam);
}

// Every dialog window the thread creates is watched; those without a file
// name box pass unchanged.
LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (wcscmp(className, L"#32770") == 0) {
            LONG_PTR original =
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(guardedDialog));
            SetPropW(window, originalProcedure, reinterpret_cast<HANDLE>(original));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

DialogPathGuard::DialogPathGuard() {
    if (underWine()) {
        hook_ = SetWindowsHookExW(WH_CBT, watchCreation, nullptr, GetCurrentThreadId());
    }
}

DialogPathGuard::~DialogPathGuard() {
    if (hook_ != nullptr) {
        UnhookWindowsHookEx(hook_);
    }
}

} // namespace dz::platform
