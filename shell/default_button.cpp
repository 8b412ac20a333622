#include "shell/default_button.hpp"

#include "shell/control_layout.hpp"

namespace dz::shell {

namespace {

bool isPushButton(int id) {
    for (const ControlLayout& control : controlLayout) {
        if (control.id == id) {
            return control.kind == ControlKind::pushButton;
        }
    }
    return false;
}

LONG_PTR buttonType(HWND button) {
    return GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
}

} // namespace

void setDefaultButton(HWND window, int buttonId) {
    for (const ControlLayout& control : controlLayout) {
        if (control.kind != ControlKind::pushButton) {
            continue;
        }
        HWND button = GetDlgItem(window, control.id);
        LONG_PTR type = control.id == buttonId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (buttonType(button) != type) {
            SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>(type), TRUE);
        }
    }
}

LRESULT defaultButtonReply(HWND window) {
    for (const ControlLayout& control : controlLayout) {
        if (control.kind == ControlKind::pushButton &&
            buttonType(GetDlgItem(window, control.id)) == BS_DEFPUSHBUTTON) {
            return MAKELRESULT(control.id, DC_HASDEFID);
        }
    }
    return 0;
}

void defaultToFocusedButton(HWND window) {
    HWND focus = GetFocus();
    int id = focus != nullptr && IsChild(window, focus) ? GetDlgCtrlID(focus) : 0;
    setDefaultButton(window, isPushButton(id) ? id : 0);
}

} // namespace dz::shell
