#pragma once

// The blocks as BASIC text: each part of a piece becomes its lines, written
// into a sink that encodes them, and the size those lines take.

#include "engine/document/document_output.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/document/stretch_values.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace dz {

// Writes the lines of the piece's parts: a header "CSUB name" and its offset
// row, rows of code words, a comment row naming a function, "END CSUB"; a
// "'" line between the END line of one block and the header of the next.
void writeBlockLines(const StretchValues& piece, LineSink& lines);
// The same for parts whose Words parts' words stand in words.
void writeBlockLines(std::span<const BlockItem> items, std::span<const std::uint32_t> words,
                     LineSink& lines);

// What decides the blocks' size.
struct BlocksExtent {
    std::size_t words = 0;      // the code's words
    bool everyWordShown = true; // false where some functions' words are left out
    std::size_t functions = 0;
    std::size_t nameBytes = 0; // of all the functions' names
    BlockKeyword keyword = BlockKeyword::Csub;
    TextView baseName;
};

// How many characters the blocks take: every word in rows of at most eight,
// each row with its indent and line break, and at most a header or a
// comment line and a row cut short for each function.
DocumentSize blocksSize(const BlocksExtent& extent);

} // namespace dz
