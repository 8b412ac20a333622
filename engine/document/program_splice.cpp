#include "engine/document/program_splice.hpp"

#include "engine/document/program_blocks.hpp"
#include "engine/document/spliced_program.hpp"
#include "engine/document/wide_text.hpp"

#include <utility>

namespace dz {

ProgramSplice spliceBlocks(std::string_view program, std::vector<DocumentBlock> blocks,
                           const LineEncoder& encode) {
    ProgramSplice splice;
    // 8-bit lines appended to 16-bit text would garble it.
    if (std::optional<TextView> wide = wideEncoding(program)) {
        splice.refusal = u"the program is " + Text(*wide) +
                         u" text, which the blocks cannot join; save it as 8-bit text";
        return splice;
    }
    ProgramBlocks oldBlocks = readProgramBlocks(program);
    if ((splice.refusal = oldBlocks.refusal)) {
        return splice;
    }
    IncomingBlocks newBlocks = incomingBlocks(std::move(blocks), encode);
    splice.leftOut = newBlocks.leftOut;
    if ((splice.refusal = newBlocks.refusal)) {
        return splice;
    }
    Placement placement = placeBlocks(program, oldBlocks, newBlocks);
    if (!(splice.refusal = placement.refusal)) {
        splice.blocks = std::move(placement.spliced);
        splice.program = splicedProgram(program, placement);
    }
    return splice;
}

} // namespace dz
