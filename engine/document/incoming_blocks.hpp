#pragma once

// The new blocks of a splice as the program's reader will read them: their
// lines as the file's bytes, written by the document's writer, and their
// names as the interpreter reads them.

#include "engine/base/block_keyword.hpp"
#include "engine/base/text.hpp"
#include "engine/document/document_block.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// A line of text as the file's 8-bit bytes.
using LineEncoder = std::function<std::string(TextView)>;

struct IncomingBlock {
    BlockKeyword keyword = BlockKeyword::Csub;
    std::string name;                  // as the interpreter reads it
    std::string bytes;                 // the lines one after the other, without their endings
    std::vector<std::size_t> lineEnds; // where each line ends in bytes

    std::size_t lineCount() const { return lineEnds.size(); }
    std::string_view line(std::size_t index) const;
    // The header line without the CR a name may end in, which would make its
    // ending CR LF in a program of LF lines.
    std::string_view header() const;
    // The lines between the header and the END line.
    std::size_t bodyLines() const { return lineCount() - 2; }
    std::string_view bodyLine(std::size_t index) const { return line(index + 1); }
    std::string_view endLine() const { return line(lineCount() - 1); }
    Text title() const; // "CSUB name"
};

struct IncomingBlocks {
    std::vector<IncomingBlock> found;
    std::optional<Text> refusal;
    std::size_t leftOut = 0; // blocks whose name reads as empty
};

// The blocks, each written through encode, its words let go once written.
// A block whose name reads as empty is no block to the program's reader, and
// is left out; one with a line a line break in a name would break is a
// refusal.
IncomingBlocks incomingBlocks(std::vector<DocumentBlock> blocks, const LineEncoder& encode);

} // namespace dz
