#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

// All text inside the engine is UTF-16, as on Windows.
using Text = std::u16string;
using TextView = std::u16string_view;

// Each byte becomes the character of the same code (0-255).
Text widenLatin1(std::string_view bytes);
// The same, appended to text, which keeps its room for the next line.
void appendLatin1(Text& text, std::string_view bytes);

// The number in decimal digits, as the messages count lines, blocks and bauds.
Text decimalText(std::uint64_t value);

// Characters beyond U+00FF become "?".
std::string narrowLatin1(TextView text);

// Whether the text holds a character below U+0020, which would break the
// document's lines.
bool holdsControlCharacter(TextView text);

Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);

// Calls chunkFn with consecutive pieces of text of about chunkSize characters,
// never splitting a surrogate pair, so each piece can be encoded on its own.
template <typename ChunkFn>
void forEachChunk(TextView text, std::size_t chunkSize, ChunkFn chunkFn) {
    while (!text.empty()) {
        std::size_t n = text.size() < chunkSize ? text.size() : chunkSize;
        if (n < text.size() && n > 1 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
            --n;
        }
        chunkFn(text.substr(0, n));
        text.remove_prefix(n);
    }
}

} // namespace dz
