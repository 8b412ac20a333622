#include "platform/system_path.hpp"
#include "platform/text_encoding.hpp"

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <string_view>

namespace dz::platform {

namespace {

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// What stands for a character the locale's encoding lacks: ASCII for the
// punctuation the messages use, else "?".
std::string_view substitute(char32_t code) {
    switch (code) {
    case U'\u2013': // en dash, between line numbers
        return "-";
    case U'\u2026': // ellipsis, before the count of further warnings
        return "...";
    default:
        return "?";
    }
}

// One character in the locale's multibyte form, or its substitute.
void appendInLocale(char32_t code, std::string& bytes) {
    char buffer[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(code), &state);
    if (n == static_cast<std::size_t>(-1)) {
        bytes += substitute(code);
    } else {
        bytes.append(buffer, n);
    }
}

} // namespace

SystemPath argumentPath(const std::string& argument) {
    return argument;
}

SystemPath systemPathOf(const Text& path) {
    return toUtf8(path);
}

std::string fileBytes(TextView text) {
    return narrowLatin1(text);
}

std::string messageBytes(TextView text) {
    if (localeIsUtf8()) {
        return toUtf8(text);
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        appendInLocale(code, bytes);
    }
    return bytes;
}

std::string messageBytesOfArgument(const std::string& argument) {
    return argument;
}

} // namespace dz::platform
