#include "shell/button.hpp"

namespace dz::shell {

namespace {

HWND createButton(HWND parent, int id, const wchar_t* caption, ControlPlace place, DWORD style) {
    return CreateWindowExW(0, L"Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                           place.x, place.y, place.width, place.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace

HWND createPushButton(HWND parent, int id, const wchar_t* caption, ControlPlace place) {
    return createButton(parent, id, caption, place, WS_GROUP | BS_PUSHBUTTON);
}

HWND createRadioButton(HWND parent, int id, const wchar_t* caption, ControlPlace place,
                       bool groupStart) {
    return createButton(parent, id, caption, place,
                        BS_AUTORADIOBUTTON | (groupStart ? WS_GROUP : 0));
}

bool isChecked(HWND radioButton) {
    return (SendMessageW(radioButton, BM_GETCHECK, 0, 0) & 1) != 0;
}

} // namespace dz::shell
