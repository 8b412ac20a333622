#pragma once

// Code words as text, made when a line is written: eight uppercase
// hexadecimal digits each. The digits are ASCII, the same characters in
// UTF-16 and in every 8-bit encoding, so one template serves both.

#include "text.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace dz {

namespace hex_detail {

// Two digits a byte: a row's text is made for every eight words of the code.
inline constexpr auto byteDigits = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = {digits[b >> 4], digits[b & 0xF]};
    }
    return table;
}();

} // namespace hex_detail

inline constexpr std::size_t wordsPerRow = 8;
inline constexpr TextView rowIndent = u"    ";
// The indent, then each word and a blank.
inline constexpr std::size_t longestRow = 4 + wordsPerRow * 9;

// Writes the word's eight digits at out and returns the end.
template <typename Char> Char* putWordDigits(Char* out, std::uint32_t word) {
    for (int i = 3; i >= 0; --i) {
        const auto& pair = hex_detail::byteDigits[word & 0xFF];
        out[2 * i] = static_cast<Char>(pair[0]);
        out[2 * i + 1] = static_cast<Char>(pair[1]);
        word >>= 8;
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
