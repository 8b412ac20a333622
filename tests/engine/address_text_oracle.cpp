#include "tests/engine/address_text_oracle.hpp"

namespace dz::oracle {

namespace {

constexpr char16_t hexDigits[] = u"0123456789ABCDEF";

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

WordText wordText(std::uint32_t word) {
    return last(u"00000000" + hexText(word), 8);
}

AddressText addressPlusFour(TextView address) {
    return wordText(static_cast<std::uint32_t>(hexValue(address) + 4));
}

std::int64_t wordDistance(TextView a, TextView b) {
    return (static_cast<std::int64_t>(lowFiveDigits(a)) -
            static_cast<std::int64_t>(lowFiveDigits(b))) /
           4;
}

AddressText jalTarget(TextView word, TextView textStart) {
    Text target = first(textStart, 3);
    target += last(hexText(static_cast<std::int64_t>(lowFiveDigits(word)) * 4 + 0x100000), 5);
    return target;
}

WordText balWord(std::int64_t distance) {
    return u"0411" + last(u"0000" + hexText(0x1FFFF - distance), 4);
}

Text entryOffsetText(TextView mainAddress, TextView textStart) {
    if (mainAddress.empty()) {
        return u"00000000";
    }
    // The distance in bytes, taken the short way round the 32-bit addresses.
    constexpr std::int64_t wrap = std::int64_t{1} << 32;
    std::int64_t bytes = static_cast<std::int64_t>(hexValue(mainAddress)) -
                         static_cast<std::int64_t>(hexValue(textStart));
    if (bytes >= wrap / 2) {
        bytes -= wrap;
    } else if (bytes < -wrap / 2) {
        bytes += wrap;
    }
    return last(u"00000000" + hexText(bytes / 4), 8);
}

} // namespace dz::oracle
