#include "engine/document/block_placement.hpp"

#include "engine/document/program_lines.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace dz {

namespace {

std::optional<Text> twiceNamed(const std::vector<IncomingBlock>& blocks) {
    std::unordered_map<std::string, const IncomingBlock*> named;
    for (const IncomingBlock& block : blocks) {
        auto [first, fresh] = named.try_emplace(nameKey(block.name), &block);
        if (!fresh) {
            return u"the document names two blocks alike, " + first->second->title() + u" and " +
                   block.title() + u", which the interpreter does not tell apart";
        }
    }
    return std::nullopt;
}

// The program's block of the name, none, or a refusal when it has two.
struct Match {
    const ProgramBlock* block = nullptr;
    std::optional<Text> refusal;
};

using BlocksByName = std::unordered_map<std::string, std::vector<const ProgramBlock*>>;

Match matchOf(const BlocksByName& program, std::string_view name) {
    auto found = program.find(nameKey(name));
    if (found == program.end()) {
        return {};
    }
    const std::vector<const ProgramBlock*>& alike = found->second;
    if (alike.size() > 1) {
        return {nullptr, u"two blocks are named " + widenLatin1(name) + u", " +
                             blockTitle(alike[0]->header) + u" at line " +
                             decimalText(alike[0]->firstLine) + u" and " +
                             blockTitle(alike[1]->header) + u" at line " +
                             decimalText(alike[1]->firstLine)};
    }
    return {alike[0], std::nullopt};
}

// Whether the new block has the old one's lines between its header and END
// lines, line endings aside.
bool sameBody(std::string_view program, const ProgramBlock& old, const IncomingBlock& block) {
    ProgramLines lines(program.substr(0, old.bodyEnd), old.bodyBegin);
    ProgramLine line;
    std::size_t index = 0;
    for (; lines.next(line); ++index) {
        if (index == block.bodyLines() || line.text != block.bodyLine(index)) {
            return false;
        }
    }
    return index == block.bodyLines();
}

} // namespace

Placement placeBlocks(std::string_view program, const ProgramBlocks& old,
                      const IncomingBlocks& incoming) {
    Placement placement;
    if ((placement.refusal = twiceNamed(incoming.found))) {
        return placement;
    }
    BlocksByName byName;
    for (const ProgramBlock& block : old.found) {
        byName[nameKey(block.header.name)].push_back(&block);
    }
    for (const IncomingBlock& block : incoming.found) {
        Match match = matchOf(byName, block.name);
        if (match.refusal) {
            Placement refused;
            refused.refusal = std::move(match.refusal);
            return refused;
        }
        SplicedBlock spliced{widenLatin1(keywordText(block.keyword)), widenLatin1(block.name)};
        if (const ProgramBlock* replaced = match.block) {
            placement.replacements.push_back({replaced, &block});
            // Named as the program names it.
            spliced.keyword = widenLatin1(nameKey(replaced->header.keyword));
            spliced.name = widenLatin1(replaced->header.name);
            spliced.replaced = true;
            spliced.unchanged = sameBody(program, *replaced, block);
            spliced.firstLine = replaced->firstLine;
            spliced.lastLine = replaced->lastLine;
        } else {
            placement.appended.push_back(&block);
        }
        placement.spliced.push_back(std::move(spliced));
    }
    std::sort(
        placement.replacements.begin(), placement.replacements.end(),
        [](const Replacement& a, const Replacement& b) { return a.old->begin < b.old->begin; });
    return placement;
}

} // namespace dz
