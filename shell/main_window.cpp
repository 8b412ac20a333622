#include "main_window.hpp"

#include "button.hpp"
#include "log_view.hpp"

#include <algorithm>

namespace dz::shell {

namespace {

constexpr wchar_t windowClass[] = L"DeriraZazevuMainWindow";
constexpr DWORD windowStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr int clientWidth = 780;
constexpr int clientHeight = 640;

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
        // The shutdown destroys the window once the loop has ended.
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

void createControls(MainWindow& window) {
    HWND parent = window.hwnd;
    window.log = createLogControl(parent, logId, 5, 35, 760, 600);
    HWND controls[] = {
        window.log,
        createPushButton(parent, mergeId, L"Merge", {5, 5, 120, 25}),
        createPushButton(parent, joinId, L"Join", {130, 5, 120, 25}),
        createPushButton(parent, newId, L"New", {260, 5, 120, 25}),
        createPushButton(parent, helpId, L"Help", {390, 5, 120, 25}),
        window.csub = createRadioButton(parent, csubId, L"CSUB", {540, 5, 80, 20}, true),
        createRadioButton(parent, cfunctionId, L"CFUNCTION", {620, 5, 80, 20}, false),
    };
    auto guiFont = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND control : controls) {
        SendMessageW(control, WM_SETFONT, guiFont, FALSE);
    }
}

} // namespace

bool openMainWindow(MainWindow& window) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(instance);
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    window.hwnd =
        CreateWindowExW(0, windowClass, L"DeriraZazevu", windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        width, height, nullptr, nullptr, instance, &window);
    if (window.hwnd == nullptr) {
        return false;
    }
    MoveWindow(window.hwnd, centred(GetSystemMetrics(SM_CXSCREEN), width),
               centred(GetSystemMetrics(SM_CYSCREEN), height), width, height, FALSE);
    ShowWindow(window.hwnd, SW_SHOWNORMAL);
    createControls(window);
    SendMessageW(window.csub, BM_SETCHECK, BST_CHECKED, 0);
    window.logFont = createLogFont();
    if (window.logFont != nullptr) {
        SendMessageW(window.log, WM_SETFONT, reinterpret_cast<WPARAM>(window.logFont), FALSE);
    }
    return true;
}

void closeMainWindow(MainWindow& window) {
    if (window.hwnd != nullptr) {
        DestroyWindow(window.hwnd);
        window.hwnd = nullptr;
    }
    if (window.logFont != nullptr) {
        DeleteObject(window.logFont);
        window.logFont = nullptr;
    }
}

bool isCsubSelected(const MainWindow& window) {
    return isChecked(window.csub);
}

void runMessageLoop(const MainWindow& window) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and Shift+Tab move between the controls, out of the log too,
        // which would otherwise take the Tab as text.
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
            message.hwnd == window.log) {
            SetFocus(GetNextDlgTabItem(window.hwnd, window.log, GetKeyState(VK_SHIFT) < 0));
            continue;
        }
        if (!IsDialogMessageW(window.hwnd, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace dz::shell
