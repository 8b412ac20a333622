#include "engine/document/program_blocks.hpp"

#include "engine/document/program_lines.hpp"

namespace dz {

ProgramBlocks readProgramBlocks(std::string_view bytes) {
    ProgramBlocks blocks;
    std::optional<ProgramBlock> open;
    auto unended = [&](const ProgramBlock& block) {
        blocks.refusal = blockTitle(block.header) + u" at line " + decimalText(block.firstLine) +
                         u" has no END " + widenLatin1(block.header.keyword) + u" line";
    };
    // The UTF-8 mark stays where it is, ahead of the first line.
    std::size_t start = bytes.starts_with(utf8Mark) ? utf8Mark.size() : 0;
    ProgramLines lines(bytes, start);
    ProgramLine line;
    std::size_t number = 0;
    for (std::size_t begin = start; !blocks.refusal && lines.next(line); begin = lines.offset()) {
        ++number;
        if (open && readsAsEnd(line.text, open->header.keyword)) {
            open->lastLine = number;
            open->bodyEnd = begin;
            open->end = lines.offset();
            open->lastEnding = line.ending;
            blocks.found.push_back(*open);
            open.reset();
        } else if (std::optional<BlockHeader> header = readBlockHeader(line.text)) {
            if (open) {
                unended(*open);
            }
            std::size_t next = lines.offset();
            open = ProgramBlock{.header = *header,
                                .firstLine = number,
                                .lastLine = number,
                                .begin = begin,
                                .end = next,
                                .bodyBegin = next,
                                .bodyEnd = next,
                                .firstEnding = line.ending,
                                .lastEnding = line.ending};
        } else if (open) {
            open->lastLine = number;
            open->end = lines.offset();
            open->lastEnding = line.ending;
        }
    }
    if (open && !blocks.refusal) {
        unended(*open);
    }
    return blocks;
}

} // namespace dz
