#include "address_text.hpp"

#include <array>

namespace dz {

namespace {

constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
constexpr std::uint32_t windowMask = 0xFFFFF; // the low 20 bits: five digits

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

std::uint32_t lowFiveDigits(TextView text) {
    return static_cast<std::uint32_t>(hexValue(last(text, 5)));
}

} // namespace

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

Text hexText(std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    Text text;
    do {
        text.insert(text.begin(), hexDigits[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    return text;
}

Text last(TextView text, std::size_t count) {
    return Text(count >= text.size() ? text : text.substr(text.size() - count));
}

Text first(TextView text, std::size_t count) {
    return Text(text.substr(0, count));
}

Text byteText(std::uint8_t byte) {
    return {hexDigits[byte >> 4], hexDigits[byte & 0xF]};
}

void appendWordText(Text& out, std::uint32_t word) {
    // Two digits a byte: the code walk shows every word of the section.
    static constexpr auto byteDigits = [] {
        std::array<std::array<char16_t, 2>, 256> table{};
        for (int b = 0; b < 256; ++b) {
            table[b] = {hexDigits[b >> 4], hexDigits[b & 0xF]};
        }
        return table;
    }();
    char16_t digits[8];
    for (int i = 3; i >= 0; --i) {
        digits[2 * i] = byteDigits[word & 0xFF][0];
        digits[2 * i + 1] = byteDigits[word & 0xFF][1];
        word >>= 8;
    }
    out.append(digits, 8);
}

WordText wordText(std::uint32_t word) {
    Text text;
    appendWordText(text, word);
    return text;
}

AddressText addressPlusFour(TextView address) {
    return wordText(static_cast<std::uint32_t>(hexValue(address)) + 4);
}

std::int64_t wordDistance(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::int64_t>(a & windowMask) - static_cast<std::int64_t>(b & windowMask)) /
           4;
}

std::int64_t wordDistance(TextView a, TextView b) {
    return wordDistance(lowFiveDigits(a), lowFiveDigits(b));
}

std::uint32_t jalTarget(std::uint32_t word, std::uint32_t textStart) {
    return (textStart & ~windowMask) | ((word << 2) & windowMask);
}

AddressText jalTarget(TextView word, TextView textStart) {
    Text target = first(textStart, 3);
    target += last(hexText(static_cast<std::int64_t>(lowFiveDigits(word)) * 4 + 0x100000), 5);
    return target;
}

std::uint32_t balWord32(std::int64_t distance) {
    return 0x04110000 | static_cast<std::uint32_t>((0x1FFFF - distance) & 0xFFFF);
}

WordText balWord(std::int64_t distance) {
    return wordText(balWord32(distance));
}

std::uint32_t relocatedWord(std::uint32_t word, std::uint32_t current, std::uint32_t textStart) {
    if (!isWindowCall(word)) {
        return word;
    }
    return balWord32(wordDistance(current, jalTarget(word, textStart)));
}

std::uint32_t entryOffsetWord(std::uint32_t mainAddress, std::uint32_t textStart) {
    auto bytes = static_cast<std::int32_t>(mainAddress - textStart);
    return static_cast<std::uint32_t>(bytes / 4);
}

Text entryOffsetText(TextView mainAddress, TextView textStart) {
    if (mainAddress.empty()) {
        return wordText(0);
    }
    return wordText(entryOffsetWord(static_cast<std::uint32_t>(hexValue(mainAddress)),
                                    static_cast<std::uint32_t>(hexValue(textStart))));
}

} // namespace dz
