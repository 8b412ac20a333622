#pragma once

// Addresses and code words as numbers: distances inside the code's window,
// the targets of absolute calls (JAL) into it, and their rewriting into
// relative branch-and-link words (BAL). The window is the low 20 bits, five
// hexadecimal digits, of an address.

#include "engine/mips/instruction_fields.hpp"

#include <cstdint>
#include <optional>

namespace dz {

inline constexpr std::uint32_t windowMask = 0xFFFFF; // the low 20 bits: five digits

// The 4 MiB within a 256 MiB region that the code is linked for, xD000000
// to xD3FFFFF: a j or jal there has these top six bits in its target field.
inline constexpr std::uint32_t windowInRegion = 0x0D000000;

constexpr bool jumpsIntoWindow(std::uint32_t word, std::uint32_t opcode) {
    return word >> 20 == (opcode << 6 | windowInRegion >> 22);
}

// A JAL whose target lies in the code's own window: its text begins "0F4".
constexpr bool isWindowCall(std::uint32_t word) {
    return jumpsIntoWindow(word, callOpcode);
}

// The same of a J: its text begins "0B4".
constexpr bool isWindowJump(std::uint32_t word) {
    return jumpsIntoWindow(word, jumpOpcode);
}

// The distance from b to a in words, from their low five digits; truncates
// toward zero.
constexpr std::int64_t wordDistance(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::int64_t>(a & windowMask) - static_cast<std::int64_t>(b & windowMask)) /
           4;
}

constexpr std::uint32_t jalTarget(std::uint32_t word, std::uint32_t textStart) {
    return (textStart & ~windowMask) | ((word << 2) & windowMask);
}

constexpr std::uint32_t balWord(std::int64_t distance) {
    return regimmOpcode << 26 | bgezalRt << 16 |
           static_cast<std::uint32_t>((0x1FFFF - distance) & 0xFFFF);
}

// The word as emitted: a window call at address current becomes a BAL. The
// code walk asks this of every word.
constexpr std::uint32_t relocatedWord(std::uint32_t word, std::uint32_t current,
                                      std::uint32_t textStart) {
    if (!isWindowCall(word)) {
        return word;
    }
    return balWord(wordDistance(current, jalTarget(word, textStart)));
}

// The Merge block's offset word: the full 32-bit distance in words from the
// start of the code to main, negative (two's complement) when main lies
// before it, truncated toward zero; 0 without main.
std::uint32_t entryOffset(std::optional<std::uint32_t> mainAddress, std::uint32_t textStart);

} // namespace dz
