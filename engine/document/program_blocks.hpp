#pragma once

// The blocks a BASIC program holds, found by their header and END lines.

#include "engine/base/text.hpp"
#include "engine/document/block_headers.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dz {

struct ProgramBlock {
    BlockHeader header;
    std::size_t firstLine = 0; // from 1
    std::size_t lastLine = 0;
    std::size_t begin = 0; // its bytes, the last line's ending included
    std::size_t end = 0;
    std::size_t bodyBegin = 0; // the lines between its header and END lines
    std::size_t bodyEnd = 0;
    std::string_view firstEnding; // the header's line ending
    std::string_view lastEnding;  // the END line's
};

struct ProgramBlocks {
    std::vector<ProgramBlock> found; // in the program's order
    std::optional<Text> refusal;     // a block without its END line
};

// The program's blocks, its views of the bytes. A header inside a block
// leaves that block without its END line.
ProgramBlocks readProgramBlocks(std::string_view bytes);

} // namespace dz
