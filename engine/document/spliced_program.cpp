#include "engine/document/spliced_program.hpp"

#include "engine/document/program_lines.hpp"

namespace dz {

namespace {

// The new block's body lines, each with the header's line ending, between
// the old block's header and END lines as the program has them: the user's
// keyword, spelling of the name and parameter types stay.
void putBody(std::string_view program, const ProgramBlock& old, const IncomingBlock& block,
             std::string& out) {
    out += program.substr(old.begin, old.bodyBegin - old.begin);
    for (std::size_t line = 0; line < block.bodyLines(); ++line) {
        out += block.bodyLine(line);
        out += old.firstEnding;
    }
    out += program.substr(old.bodyEnd, old.end - old.bodyEnd);
}

// The new block's lines, each with the ending given, the END line with
// lastEnding.
void putBlock(const IncomingBlock& block, std::string_view ending, std::string_view lastEnding,
              std::string& out) {
    out += block.header();
    out += ending;
    for (std::size_t line = 0; line < block.bodyLines(); ++line) {
        out += block.bodyLine(line);
        out += ending;
    }
    out += block.endLine();
    out += lastEnding;
}

} // namespace

std::string splicedProgram(std::string_view program, const Placement& placement) {
    std::string out;
    std::size_t added = 0;
    for (const Replacement& replacement : placement.replacements) {
        added += replacement.incoming->bytes.size() + 2 * replacement.incoming->lineCount();
    }
    for (const IncomingBlock* block : placement.appended) {
        added += block->bytes.size() + 2 * block->lineCount();
    }
    out.reserve(program.size() + added);
    std::size_t copied = 0;
    for (const Replacement& replacement : placement.replacements) {
        const ProgramBlock& old = *replacement.old;
        out += program.substr(copied, old.begin - copied);
        putBody(program, old, *replacement.incoming, out);
        copied = old.end;
    }
    out += program.substr(copied);
    std::string_view ending = firstLineEnding(program);
    // A program of its UTF-8 mark alone is an empty one: no line to end.
    bool finalBreak =
        program.empty() || program == utf8Mark || program.back() == '\n' || program.back() == '\r';
    if (!placement.appended.empty() && !finalBreak) {
        out += ending;
    }
    for (const IncomingBlock* block : placement.appended) {
        bool last = block == placement.appended.back();
        putBlock(*block, ending, last && !finalBreak ? std::string_view() : ending, out);
    }
    return out;
}

} // namespace dz
