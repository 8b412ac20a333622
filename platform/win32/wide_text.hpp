#pragma once

// UTF-16 text crosses into the wide Win32 calls unchanged: wchar_t is 16 bits
// on Windows.

#include "text.hpp"

namespace dz::platform {

inline const wchar_t* wide(const Text& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline Text fromWide(const wchar_t* text) {
    return Text(reinterpret_cast<const char16_t*>(text));
}

} // namespace dz::platform
