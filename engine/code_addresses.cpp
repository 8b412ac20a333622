#include "code_addresses.hpp"

namespace dz {

namespace {

constexpr std::uint32_t windowMask = 0xFFFFF; // the low 20 bits: five digits

} // namespace

std::int64_t wordDistance(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::int64_t>(a & windowMask) - static_cast<std::int64_t>(b & windowMask)) /
           4;
}

std::uint32_t jalTarget(std::uint32_t word, std::uint32_t textStart) {
    return (textStart & ~windowMask) | ((word << 2) & windowMask);
}

std::uint32_t balWord(std::int64_t distance) {
    return 0x04110000 | static_cast<std::uint32_t>((0x1FFFF - distance) & 0xFFFF);
}

std::uint32_t relocatedWord(std::uint32_t word, std::uint32_t current, std::uint32_t textStart) {
    if (!isWindowCall(word)) {
        return word;
    }
    return balWord(wordDistance(current, jalTarget(word, textStart)));
}

std::uint32_t entryOffset(std::optional<std::uint32_t> mainAddress, std::uint32_t textStart) {
    if (!mainAddress) {
        return 0;
    }
    auto bytes = static_cast<std::int32_t>(*mainAddress - textStart);
    return static_cast<std::uint32_t>(bytes / 4);
}

} // namespace dz
