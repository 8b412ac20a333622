#pragma once

#include "engine/base/block_keyword.hpp"
#include "engine/base/text.hpp"
#include "engine/document/line_sink.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// A block of the new document as the splice takes it, its lines as the
// file's bytes.
struct NewBlock {
    BlockKeyword keyword = BlockKeyword::Csub;
    std::string header;          // "CSUB name", without its line break
    std::string body;            // the lines between the header and the END line, each with CR LF
    bool lineFeedInBody = false; // a body line holds a LF, which would break it in two
};

// Gathers a document's blocks as its lines are written, each line encoded to
// the file's bytes by encode; the lines outside the blocks are left out.
class NewBlockLines final : public LineSink {
  public:
    using Encode = std::function<std::string(TextView)>;
    explicit NewBlockLines(Encode encode) : encode_(std::move(encode)) {}

    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;
    void beginBlock(BlockKeyword keyword) override;
    void endBlock() override { inBlock_ = false; }
    std::vector<NewBlock> take() { return std::move(blocks_); }

  private:
    Encode encode_;
    std::vector<NewBlock> blocks_;
    bool inBlock_ = false;
    bool headerNext_ = false;
};

// A block of the new document as it went into the program.
struct SplicedBlock {
    Text keyword;              // "CSUB" or "CFUNCTION": the program's for a replaced block
    Text name;                 // as the program spells it, for a replaced block
    bool replaced = false;     // else appended at the end
    bool unchanged = false;    // replaced by the same words
    std::size_t firstLine = 0; // the replaced block's lines in the old program, from 1
    std::size_t lastLine = 0;
};

struct ProgramSplice {
    std::optional<Text> refusal; // why the program must stay as it is
    std::string program;         // the new program's bytes
    std::vector<SplicedBlock> blocks;
    std::size_t leftOut = 0; // new blocks whose name reads as empty
};

// Puts the new blocks into a BASIC program (its bytes as found): each replaces the lines between
// the program's "CSUB name" or "CFUNCTION name" line of its name and its END line, or is appended
// at the end. Lines break at CR LF, LF or CR alone; a UTF-8 byte order mark stays ahead of the
// first line. Keywords and names are compared without regard to case, as the interpreter reads
// them; the program's header and END lines stay as they are (its keyword, its spelling of the name,
// the parameter types). Every other byte stays: the other lines, their line endings, the final line
// break or its lack; new lines take the line ending of the header of the block they replace,
// appended ones the program's first (CR LF when it has none). A new block's name is read as the
// interpreter reads it, up to a blank, a control character or a comment; one without a name is left
// out. Refused: a block of the program without its END line, two blocks of the program with the
// name of a new one, new blocks named alike or with a line that a line break in a name would break,
// and a program in UTF-16 (with its byte order mark or, as its ASCII characters show, without).
ProgramSplice spliceBlocks(std::string_view program, std::span<const NewBlock> blocks);

// What the splice did, in one clause: "replaced CSUB foo (lines 40–58),
// unchanged CSUB baz (lines 60–72), appended CSUB bar".
// The blocks left out for a name that reads as empty are said last.
Text spliceSummary(const std::vector<SplicedBlock>& blocks, std::size_t leftOut = 0);

} // namespace dz
