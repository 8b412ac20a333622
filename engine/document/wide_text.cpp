#include "engine/document/wide_text.hpp"

#include <algorithm>
#include <cstddef>

namespace dz {

// 8-bit text (any code page, UTF-8) holds no zero byte, while in wide text
// of any script the characters below U+0100 (blanks, line breaks, digits)
// give zero bytes on one side of their pairs, and nearly every character of
// UTF-32 two.
std::optional<TextView> wideEncoding(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return u"UTF-32";
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return u"UTF-16";
    }
    constexpr std::size_t bytesLooked = 4096;
    std::size_t looked = std::min(bytes.size(), bytesLooked);
    std::size_t zeros[4] = {};
    for (std::size_t at = 0; at < looked; ++at) {
        zeros[at % 4] += bytes[at] == '\0';
    }
    std::size_t groups = looked / 4;
    auto nearlyAll = [](std::size_t part, std::size_t whole) { return 10 * part >= 9 * whole; };
    auto most = [](std::size_t part, std::size_t whole) { return 2 * part > whole; };
    if (groups > 0 && ((nearlyAll(zeros[3], groups) && most(zeros[2], groups)) ||
                       (nearlyAll(zeros[0], groups) && most(zeros[1], groups)))) {
        return u"UTF-32";
    }
    std::size_t odd = zeros[1] + zeros[3];
    std::size_t even = zeros[0] + zeros[2];
    if (odd + even > 0 && nearlyAll(std::max(odd, even), odd + even)) {
        return u"UTF-16";
    }
    return std::nullopt;
}

} // namespace dz
