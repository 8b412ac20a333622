#include "hex_text.hpp"

namespace dz {

namespace {

int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

} // namespace

Text wordText(std::uint32_t word) {
    Text text(8, u'0');
    putWordDigits(text.data(), word);
    return text;
}

std::uint64_t hexValue(TextView text) {
    std::uint64_t value = 0;
    for (char16_t c : text) {
        int digit = digitValue(c);
        if (digit < 0) {
            break;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace dz
