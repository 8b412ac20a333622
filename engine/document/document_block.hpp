#pragma once

// Whole blocks of a document as values, their names their own: what the
// splice puts into a program, gathered from the stretches the emission makes.

#include "engine/base/block_keyword.hpp"
#include "engine/base/text.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/document/stretch_values.hpp"

#include <cstdint>
#include <vector>

namespace dz {

// What follows a block's offset row, part by part: a run of code words in
// rows of eight, or the comment row naming the function whose code begins
// there.
struct BlockBodyPart {
    BlockPart part = BlockPart::Words; // Words or Function
    std::uint32_t words = 0;           // Words: how many of the block's words
    Text function;                     // Function: its name
    bool operator==(const BlockBodyPart&) const = default;
};

struct DocumentBlock {
    BlockKeyword keyword = BlockKeyword::Csub;
    Text name;                // as its header writes it
    std::uint32_t offset = 0; // the offset word
    std::vector<BlockBodyPart> body;
    std::vector<std::uint32_t> words; // of all its Words parts, one after the other
    bool operator==(const DocumentBlock&) const = default;
};

// Gathers the blocks from the stretches of a document in their order: a
// block may open in one stretch and end in a later one.
class BlockGathering {
  public:
    void add(const StretchValues& piece);
    std::vector<DocumentBlock> take() { return std::move(blocks_); }

  private:
    std::vector<DocumentBlock> blocks_;
    bool open_ = false;
};

// Writes the block's lines as the document writes them.
void writeDocumentBlock(const DocumentBlock& block, LineSink& lines);

} // namespace dz
