#pragma once

// Where each new block goes in a program: in place of the program's block
// of its name, else at the end.

#include "engine/base/text.hpp"
#include "engine/document/incoming_blocks.hpp"
#include "engine/document/program_blocks.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dz {

// A block of the new document as it went into the program.
struct SplicedBlock {
    Text keyword;              // "CSUB" or "CFUNCTION": the program's for a replaced block
    Text name;                 // as the program spells it, for a replaced block
    bool replaced = false;     // else appended at the end
    bool unchanged = false;    // replaced by the same words
    std::size_t firstLine = 0; // the replaced block's lines in the old program, from 1
    std::size_t lastLine = 0;
};

struct Replacement {
    const ProgramBlock* old;
    const IncomingBlock* incoming;
};

struct Placement {
    std::vector<Replacement> replacements; // in the program's order
    std::vector<const IncomingBlock*> appended;
    std::vector<SplicedBlock> spliced; // in the document's order
    // New blocks named alike, or two blocks of the program with the name of
    // a new one.
    std::optional<Text> refusal;
};

// Names are compared without regard to case, as the interpreter reads them.
Placement placeBlocks(std::string_view program, const ProgramBlocks& old,
                      const IncomingBlocks& incoming);

} // namespace dz
