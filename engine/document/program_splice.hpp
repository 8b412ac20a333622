#pragma once

#include "engine/base/text.hpp"
#include "engine/document/block_placement.hpp"
#include "engine/document/document_block.hpp"
#include "engine/document/incoming_blocks.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct ProgramSplice {
    std::optional<Text> refusal; // why the program must stay as it is
    std::string program;         // the new program's bytes
    std::vector<SplicedBlock> blocks;
    std::size_t leftOut = 0; // new blocks whose name reads as empty
};

// Puts the new blocks into a BASIC program (its bytes as found), each written
// as the document writes it, its lines encoded by encode: each replaces the
// lines between the program's "CSUB name" or "CFUNCTION name" line of its
// name and its END line, or is appended at the end. Lines break at CR LF, LF
// or CR alone; a UTF-8 byte order mark stays ahead of the first line.
// Keywords and names are compared without regard to case, as the interpreter
// reads them; the program's header and END lines stay as they are (its
// keyword, its spelling of the name, the parameter types). Every other byte
// stays: the other lines, their line endings, the final line break or its
// lack; new lines take the line ending of the header of the block they
// replace, appended ones the program's first (CR LF when it has none). A new
// block's name is read as the interpreter reads it, up to a blank, a control
// character or a comment; one without a name is left out. Refused: a block
// of the program without its END line, two blocks of the program with the
// name of a new one, new blocks named alike or with a line that a line break
// in a name would break, and a program in UTF-16 (with its byte order mark
// or, as its ASCII characters show, without).
ProgramSplice spliceBlocks(std::string_view program, std::vector<DocumentBlock> blocks,
                           const LineEncoder& encode);

} // namespace dz
