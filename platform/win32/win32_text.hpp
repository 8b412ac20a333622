#pragma once

// Text crosses into Win32 as wide strings: on Windows wchar_t is UTF-16, so
// the engine's text is handed over as it is.

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"

#include <cstdint>

#include <windows.h>

namespace dz::platform {

inline const wchar_t* wideChars(const Text& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline Text fromWide(const wchar_t* text) {
    return Text(reinterpret_cast<const char16_t*>(text));
}

// The number in lowercase hexadecimal digits, for the names that temporary
// files and mutexes take from numbers (a process, a file's volume and index).
inline Text hexNumber(std::uint64_t number) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    Text text;
    do {
        text.insert(text.begin(), digits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return text;
}

// The system's message for a Win32 error code, without its trailing
// line break and full stop, so it reads as part of a sentence.
Text systemReason(DWORD error);

inline Outcome systemFailure(DWORD error) {
    return Outcome::failure(systemReason(error));
}

// Success for 0, else the failure the error names.
inline Outcome systemOutcome(DWORD error) {
    return error == 0 ? Outcome::success() : systemFailure(error);
}

} // namespace dz::platform
