#pragma once

// The document's lines as the file's 8-bit bytes, each followed by its line
// break, written straight into a buffer: the per-encoding writing of the
// sinks that take the document's bytes.

#include "engine/base/text.hpp"
#include "engine/document/line_break.hpp"
#include "engine/document/row_text.hpp"
#include "platform/text_encoding.hpp"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace dz {

// Writes an ASCII line and its break at out, which has room for both, and
// returns the end; nullptr when the line is not ASCII. ASCII is the same in
// every 8-bit encoding of files; nearly every line is ASCII and short, and is
// copied as it is checked, in one pass.
inline char* putAsciiLine(char* out, TextView line) {
    char16_t seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        seen |= line[i];
        out[i] = static_cast<char>(line[i]);
    }
    if (seen >= 0x80) {
        return nullptr;
    }
    std::memcpy(out + line.size(), documentLineBreak.data(), documentLineBreak.size());
    return out + line.size() + documentLineBreak.size();
}

inline std::string encodedLine(TextView line) {
    std::string bytes = platform::fileBytes(line);
    bytes += documentLineBreak;
    return bytes;
}

// A row of the code words and its break, at out, which has room for both.
inline char* putEncodedRow(char* out, std::span<const std::uint32_t> words) {
    char* end = putRow(out, words);
    std::memcpy(end, documentLineBreak.data(), documentLineBreak.size());
    return end + documentLineBreak.size();
}

} // namespace dz
