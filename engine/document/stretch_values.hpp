#pragma once

#include "engine/base/block_keyword.hpp"
#include "engine/base/text.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dz {

// A block's or a function's name: the base name given for the document, or
// a function's name as the ELF file spells it (Latin-1 bytes).
struct BlockName {
    TextView given;
    std::string_view symbol;
};

enum class BlockPart : std::uint8_t {
    Opening,  // a block's header: its keyword and name, then its offset word
    Words,    // code words, in rows of eight; a row never runs on past the part
    Function, // Merge: the name of the function whose code begins here
    End,      // the END line of the block open
};

struct BlockItem {
    BlockPart part = BlockPart::Words;
    BlockKeyword keyword = BlockKeyword::Csub; // Opening, End
    std::uint32_t value = 0;                   // Opening: the offset word; Words: how many
    BlockName name;                            // Opening, Function
};

// A stretch of a document's blocks as values, in order: what the emission
// makes and a renderer turns into lines. The words of all its Words parts
// stand in words, one part after the other. Names are views of the ELF
// file's bytes or of the given base name, which outlive the values.
struct StretchValues {
    std::vector<BlockItem> items;
    std::vector<std::uint32_t> words;

    // Empties the values and keep its room for the next stretch.
    void clear() {
        items.clear();
        words.clear();
    }
};

} // namespace dz
