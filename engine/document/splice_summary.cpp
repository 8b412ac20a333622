#include "engine/document/splice_summary.hpp"

#include <algorithm>
#include <span>

namespace dz {

Text spliceSummary(const std::vector<SplicedBlock>& blocks, std::size_t leftOut) {
    Text unnamed;
    if (leftOut > 0) {
        unnamed = (leftOut == 1 ? u"1 block" : decimalText(leftOut) + u" blocks") +
                  u" left out, whose name the interpreter reads as empty";
    }
    if (blocks.empty()) {
        return unnamed.empty() ? u"the document holds no block; nothing was changed"
                               : unnamed + u"; nothing was changed";
    }
    // A line a reader can take in: the first blocks by name, the rest
    // counted.
    constexpr std::size_t namedBlocks = 20;
    Text summary;
    for (const SplicedBlock& block :
         std::span(blocks).first(std::min(blocks.size(), namedBlocks))) {
        summary += summary.empty() ? u"" : u", ";
        summary += block.unchanged ? u"unchanged " : block.replaced ? u"replaced " : u"appended ";
        summary += block.keyword + u" " + block.name;
        if (block.replaced) {
            summary += u" (lines " + decimalText(block.firstLine) + u"\u2013" +
                       decimalText(block.lastLine) + u")";
        }
    }
    if (blocks.size() > namedBlocks) {
        std::size_t counts[3] = {};
        for (const SplicedBlock& block : std::span(blocks).subspan(namedBlocks)) {
            ++counts[block.unchanged ? 0 : block.replaced ? 1 : 2];
        }
        summary += u", and " + decimalText(blocks.size() - namedBlocks) + u" more:";
        const char16_t* kinds[3] = {u" unchanged", u" replaced", u" appended"};
        Text parts;
        for (int kind = 0; kind < 3; ++kind) {
            if (counts[kind] > 0) {
                parts += (parts.empty() ? u" " : u", ") + decimalText(counts[kind]) + kinds[kind];
            }
        }
        summary += parts;
    }
    return unnamed.empty() ? summary : summary + u"; " + unnamed;
}

} // namespace dz
