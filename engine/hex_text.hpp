#pragma once

// Code words as text, made when a line is written: eight uppercase
// hexadecimal digits each. The digits are ASCII, the same characters in
// UTF-16 and in every 8-bit encoding, so one template serves both.

#include "engine/text.hpp"

#include <cstdint>
#include <span>

namespace dz {

// The word's eight digits as ASCII bytes, the first digit in the highest
// byte: each nibble spread into a byte of its own, then '0' added, and 7
// more where the nibble is 10 or more. No table: a row's text is made for
// every eight words of the code.
constexpr std::uint64_t digitBytes(std::uint32_t word) {
    std::uint64_t x = word;
    x = (x & 0xFFFF0000) << 16 | (x & 0x0000FFFF);
    x = (x & 0x0000FF000000FF00) << 8 | (x & 0x000000FF000000FF);
    x = (x & 0x00F000F000F000F0) << 4 | (x & 0x000F000F000F000F);
    std::uint64_t letters = ((x + 0x0606060606060606) >> 4) & 0x0101010101010101;
    return x + 0x3030303030303030 + letters * 7;
}

inline constexpr std::size_t wordsPerRow = 8;
inline constexpr TextView rowIndent = u"    ";
// The indent, then each word and a blank.
inline constexpr std::size_t longestRow = 4 + wordsPerRow * 9;

// Writes the word's eight digits at out and returns the end.
template <typename Char> Char* putWordDigits(Char* out, std::uint32_t word) {
    std::uint64_t digits = digitBytes(word);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<Char>((digits >> (56 - 8 * i)) & 0xFF);
    }
    return out + 8;
}

// Writes a row of the code (at most wordsPerRow words, longestRow
// characters) at out and returns the end.
template <typename Char> Char* putRow(Char* out, std::span<const std::uint32_t> words) {
    for (int i = 0; i < 4; ++i) {
        *out++ = static_cast<Char>(' ');
    }
    for (std::uint32_t word : words) {
        out = putWordDigits(out, word);
        *out++ = static_cast<Char>(' ');
    }
    return out;
}

Text wordText(std::uint32_t word);

} // namespace dz
