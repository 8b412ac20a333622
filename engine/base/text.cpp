#include "engine/base/text.hpp"

#include <algorithm>

namespace dz {

Text widenLatin1(std::string_view bytes) {
    Text text;
    text.reserve(bytes.size());
    appendLatin1(text, bytes);
    return text;
}

Text decimalText(std::uint64_t value) {
    return widenLatin1(std::to_string(value));
}

void appendLatin1(Text& text, std::string_view bytes) {
    for (char byte : bytes) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    }
}

std::string narrowLatin1(TextView text) {
    // Documents run to tens of megabytes and are nearly always all Latin-1;
    // both loops below compile to vector code, the general one does not.
    char16_t high = 0;
    for (char16_t c : text) {
        high |= c & 0xFF00;
    }
    if (high == 0) {
        std::string bytes(text.size(), '\0');
        std::transform(text.begin(), text.end(), bytes.data(),
                       [](char16_t c) { return static_cast<char>(c); });
        return bytes;
    }
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF;
        if (pair) {
            ++i; // one character, one "?"
        }
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return bytes;
}

bool holdsControlCharacter(TextView text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; });
}

namespace {

void appendUtf16(Text& text, char32_t code) {
    if (code < 0x10000) {
        text.push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// Length of the UTF-8 sequence starting with lead, 0 when lead cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

} // namespace

Text fromUtf8(std::string_view utf8) {
    Text text;
    text.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = sequenceLength(lead);
        if (length == 0 || i + length > utf8.size()) {
            text.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        bool shortest =
            length < 3 || (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000);
        if (!valid || !shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        appendUtf16(text, code);
        i += length;
    }
    return text;
}

std::string toUtf8(TextView text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (code >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

} // namespace dz
