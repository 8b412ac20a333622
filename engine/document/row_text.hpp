#pragma once

// The document's rows of code words, made when a line is written: the
// indent, then each word's eight uppercase hexadecimal digits and a blank.
// The characters are ASCII, the same in UTF-16 and in every 8-bit encoding,
// so one template serves every sink, each in its own form.

#include "engine/base/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace dz {

// The two digits of each byte value, the high one first.
inline constexpr std::array<std::array<char, 2>, 256> byteDigits = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        table[value] = {digits[value >> 4], digits[value & 0xF]};
    }
    return table;
}();

inline constexpr std::size_t wordsPerRow = 8;
// Of every row: the rows of words, the offset row and a function's comment row.
inline constexpr TextView rowIndent = u"    ";
// A word in a row: its eight digits and a blank.
inline constexpr std::size_t wordColumns = 9;
// The indent, then each word.
inline constexpr std::size_t longestRow = rowIndent.size() + wordsPerRow * wordColumns;

// Writes the word's eight digits at out and returns the end: a look into a
// table of 512 bytes, which stays in the cache, for each byte of the word,
// as a row's text is made for every eight words of the code.
template <typename Char> Char* putWordDigits(Char* out, std::uint32_t word) {
    if constexpr (sizeof(Char) == 1) {
        char digits[8];
        for (int i = 0; i < 4; ++i) {
            std::memcpy(digits + 2 * i, byteDigits[(word >> (24 - 8 * i)) & 0xFF].data(), 2);
        }
        std::memcpy(out, digits, sizeof digits);
    } else {
        for (int i = 0; i < 4; ++i) {
            const std::array<char, 2>& pair = byteDigits[(word >> (24 - 8 * i)) & 0xFF];
            out[2 * i] = static_cast<Char>(pair[0]);
            out[2 * i + 1] = static_cast<Char>(pair[1]);
        }
    }
    return out + 8;
}

// Writes a row of the code (at most wordsPerRow words, longestRow
// characters) at out and returns the end.
template <typename Char> Char* putRow(Char* out, std::span<const std::uint32_t> words) {
    for (char16_t c : rowIndent) {
        *out++ = static_cast<Char>(c);
    }
    for (std::uint32_t word : words) {
        out = putWordDigits(out, word);
        *out++ = static_cast<Char>(' ');
    }
    return out;
}

// A row as UTF-16 text, for a sink that takes its rows as lines.
class RowText {
  public:
    explicit RowText(std::span<const std::uint32_t> words) : end_(putRow(text_, words)) {}
    TextView text() const { return TextView(text_, end_); }

  private:
    char16_t text_[longestRow];
    char16_t* end_;
};

// A word's eight digits, as the document writes them.
Text wordText(std::uint32_t word);

} // namespace dz
