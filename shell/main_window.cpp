#include "shell/main_window.hpp"

#include "shell/button.hpp"
#include "shell/log_view.hpp"

#include <algorithm>

namespace dz::shell {

namespace {

constexpr wchar_t windowClass[] = L"DeriraZazevuMainWindow";
constexpr DWORD windowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && window != nullptr && window->onButton) {
            int id = LOWORD(wParam);
            if (id == mergeId || id == joinId || id == newId || id == helpId) {
                window->onButton(id);
            }
        }
        return 0;
    case WM_CLOSE:
        // The MainWindow destroys the window when it goes, after the loop.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, windowClass, &existing)) {
        return;
    }
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof(windowClassInfo);
    windowClassInfo.lpfnWndProc = windowProc;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClassInfo.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClassInfo.lpszClassName = windowClass;
    RegisterClassExW(&windowClassInfo);
}

// A window larger than the screen goes to its corner.
int centred(int screen, int outer) {
    return (screen - std::min(screen, outer)) / 2;
}

HWND createControl(HWND parent, const ControlLayout& control) {
    switch (control.kind) {
    case ControlKind::log:
        return createLogControl(parent, control.id, control.place);
    case ControlKind::pushButton:
        return createPushButton(parent, control.id, control.caption, control.place);
    case ControlKind::firstRadioButton:
    case ControlKind::radioButton:
        return createRadioButton(parent, control.id, control.caption, control.place,
                                 control.kind == ControlKind::firstRadioButton);
    }
    return nullptr;
}

// The controls in tab order, in the dialog font; returns the log.
HWND createControls(HWND parent) {
    auto guiFont = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    HWND log = nullptr;
    for (const ControlLayout& control : controlLayout) {
        HWND created = createControl(parent, control);
        SendMessageW(created, WM_SETFONT, guiFont, FALSE);
        if (control.id == logId) {
            log = created;
        }
    }
    return log;
}

} // namespace

MainWindow::MainWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(instance);
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    hwnd_.reset(CreateWindowExW(0, windowClass, L"DeriraZazevu", windowStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, width, height, nullptr, nullptr, instance, this));
    if (hwnd_ == nullptr) {
        return;
    }
    HWND hwnd = hwnd_.get();
    MoveWindow(hwnd, centred(GetSystemMetrics(SM_CXSCREEN), width),
               centred(GetSystemMetrics(SM_CYSCREEN), height), width, height, FALSE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    log_ = createControls(hwnd);
    SendMessageW(GetDlgItem(hwnd, csubId), BM_SETCHECK, BST_CHECKED, 0);
    logFont_.reset(createLogFont());
    if (logFont_ != nullptr) {
        SendMessageW(log_, WM_SETFONT, reinterpret_cast<WPARAM>(logFont_.get()), FALSE);
    }
}

bool isCsubSelected(const MainWindow& window) {
    return isChecked(GetDlgItem(window.hwnd(), csubId));
}

void runMessageLoop(const MainWindow& window) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and Shift+Tab move between the controls, out of the log too,
        // which would otherwise take the Tab as text.
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
            message.hwnd == window.log()) {
            SetFocus(GetNextDlgTabItem(window.hwnd(), window.log(), GetKeyState(VK_SHIFT) < 0));
            continue;
        }
        if (!IsDialogMessageW(window.hwnd(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace dz::shell
