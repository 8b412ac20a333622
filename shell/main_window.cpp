#include "shell/main_window.hpp"

#include "shell/button.hpp"
#include "shell/default_button.hpp"
#include "shell/dpi.hpp"
#include "shell/dropped_files.hpp"
#include "shell/log_view.hpp"

#include <algorithm>
#include <utility>

namespace dz::shell {

namespace {

constexpr wchar_t windowClass[] = L"DeriraZazevuMainWindow";
constexpr DWORD windowStyle = mainWindowStyle;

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
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<Text> paths = droppedPaths(drop);
        DragFinish(drop);
        // While a dialog is open the window takes no input, dropped files
        // neither.
        if (window != nullptr && window->onDrop && !paths.empty() && IsWindowEnabled(hwnd)) {
            window->onDrop(std::move(paths));
        }
        return 0;
    }
    // A dialog keeps its focus while it is inactive; without this, the
    // window itself would take the focus back, and no control would have it.
    case WM_ACTIVATE:
        if (window != nullptr) {
            if (LOWORD(wParam) == WA_INACTIVE) {
                window->rememberFocus();
            } else if (window->restoreFocus()) {
                return 0;
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case DM_GETDEFID:
        return defaultButtonReply(hwnd);
    case DM_SETDEFID:
        setDefaultButton(hwnd, static_cast<int>(wParam));
        return TRUE;
    // Moved to a screen of another DPI: the controls, their fonts and the
    // window's size follow it.
    case WM_DPICHANGED:
        if (window != nullptr) {
            window->followDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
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

SIZE clientSize(int dpi) {
    return {atDpi(clientWidth, dpi), atDpi(clientHeight, dpi)};
}

RECT workAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    }
    return info.rcWork;
}

// A window larger than the work area goes to its corner.
int centred(LONG start, LONG end, int outer) {
    return static_cast<int>(start + (end - start - std::min<LONG>(end - start, outer)) / 2);
}

// As near the place wanted as the work area lets the window stand whole.
int within(LONG wanted, LONG start, LONG end, int outer) {
    return static_cast<int>(std::max(start, std::min<LONG>(wanted, end - outer)));
}

HWND createControl(HWND parent, const ControlLayout& control, ControlPlace place) {
    switch (control.kind) {
    case ControlKind::log:
        return createLogControl(parent, control.id, place);
    case ControlKind::pushButton:
        return createPushButton(parent, control.id, control.caption, place);
    case ControlKind::firstRadioButton:
    case ControlKind::radioButton:
        return createRadioButton(parent, control.id, control.caption, place,
                                 control.kind == ControlKind::firstRadioButton);
    }
    return nullptr;
}

WPARAM shownFont(HFONT guiFont) {
    return reinterpret_cast<WPARAM>(guiFont != nullptr ? guiFont
                                                       : GetStockObject(DEFAULT_GUI_FONT));
}

// The controls in tab order in the layout, in the dialog font.
void createControls(HWND parent, const FittedLayout& layout, HFONT guiFont) {
    for (const ControlLayout& control : controlLayout) {
        SendMessageW(createControl(parent, control, placeInLayout(control, layout, guiFont)),
                     WM_SETFONT, shownFont(guiFont), FALSE);
    }
}

// Tab and Shift+Tab out of the log, which would otherwise take the Tab as
// text; the next control is chosen, and a push button made the default, as
// IsDialogMessage does.
void tabOutOfLog(const MainWindow& window) {
    SetFocus(GetNextDlgTabItem(window.hwnd(), window.log(), GetKeyState(VK_SHIFT) < 0));
    defaultToFocusedButton(window.hwnd());
}

} // namespace

MainWindow::MainWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(instance);
    SIZE outer = outerSize(clientSize(systemDpi()), windowStyle, systemDpi());
    hwnd_.reset(CreateWindowExW(0, windowClass, L"DeriraZazevu", windowStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance,
                                this));
    if (hwnd_ == nullptr) {
        return;
    }
    HWND hwnd = hwnd_.get();
    int dpi = windowDpi(hwnd); // of the screen the window went to
    RECT work = workAreaOf(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
    FittedLayout layout = fittedLayout(dpi, clientRoom(work, windowStyle, dpi));
    outer = outerSize(layout.client, windowStyle, dpi);
    MoveWindow(hwnd, centred(work.left, work.right, outer.cx),
               centred(work.top, work.bottom, outer.cy), outer.cx, outer.cy, FALSE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    guiFont_.reset(guiFontForDpi(layout.dpi));
    createControls(hwnd, layout, guiFont_.get());
    SendMessageW(GetDlgItem(hwnd, csubId), BM_SETCHECK, BST_CHECKED, 0);
    logFont_.reset(createLogFont(layout.dpi));
    if (logFont_ != nullptr) {
        SendMessageW(log(), WM_SETFONT, reinterpret_cast<WPARAM>(logFont_.get()), FALSE);
    }
    DragAcceptFiles(hwnd, TRUE);
}

void MainWindow::followDpi(int dpi, const RECT& suggested) {
    RECT work = workAreaOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    FittedLayout layout = fittedLayout(dpi, clientRoom(work, windowStyle, dpi));
    OwnedFont guiFont(guiFontForDpi(layout.dpi));
    for (const ControlLayout& control : controlLayout) {
        HWND hwnd = GetDlgItem(hwnd_.get(), control.id);
        ControlPlace place = placeInLayout(control, layout, guiFont.get());
        SetWindowPos(hwnd, nullptr, place.x, place.y, place.width, place.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (control.kind != ControlKind::log) {
            SendMessageW(hwnd, WM_SETFONT, shownFont(guiFont.get()), TRUE);
        }
    }
    OwnedFont logFont(createLogFont(layout.dpi));
    if (logFont != nullptr) {
        SendMessageW(log(), WM_SETFONT, reinterpret_cast<WPARAM>(logFont.get()), TRUE);
        logFont_ = std::move(logFont);
    }
    guiFont_ = std::move(guiFont);
    // The size is the layout's, which fits the work area where the one the
    // system suggests, the window scaled, may not.
    SIZE outer = outerSize(layout.client, windowStyle, dpi);
    SetWindowPos(hwnd_.get(), nullptr, within(suggested.left, work.left, work.right, outer.cx),
                 within(suggested.top, work.top, work.bottom, outer.cy), outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::focus(int controlId) {
    focusId_ = controlId;
    SetFocus(GetDlgItem(hwnd(), controlId));
}

void MainWindow::rememberFocus() {
    HWND focused = GetFocus();
    if (focused != nullptr && IsChild(hwnd(), focused)) {
        focusId_ = GetDlgCtrlID(focused);
    }
}

bool MainWindow::restoreFocus() {
    HWND control = focusId_ != 0 ? GetDlgItem(hwnd(), focusId_) : nullptr;
    if (control == nullptr) {
        return false;
    }
    SetFocus(control);
    return true;
}

bool isCsubSelected(const MainWindow& window) {
    return isChecked(GetDlgItem(window.hwnd(), csubId));
}

void runMessageLoop(const MainWindow& window) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
            message.hwnd == window.log()) {
            tabOutOfLog(window);
            continue;
        }
        // The rich edit would ask the window to close on Escape; only the
        // close box, Alt+F4 and the system menu close it.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
            message.hwnd == window.log()) {
            continue;
        }
        // Return presses the push button with the focus, however it got it.
        if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
            defaultToFocusedButton(window.hwnd());
        }
        if (!IsDialogMessageW(window.hwnd(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // The default button's outline follows the focus, by key or by mouse.
        if (message.message == WM_KEYDOWN || message.message == WM_LBUTTONDOWN) {
            defaultToFocusedButton(window.hwnd());
        }
    }
}

} // namespace dz::shell
