#include "engine/document/document_block.hpp"

#include "engine/document/block_text.hpp"

namespace dz {

namespace {

Text nameText(const BlockName& name) {
    Text text(name.given);
    appendLatin1(text, name.symbol);
    return text;
}

} // namespace

void BlockGathering::add(const StretchValues& piece) {
    const std::uint32_t* word = piece.words.data();
    for (const BlockItem& item : piece.items) {
        if (item.part == BlockPart::Opening) {
            blocks_.push_back({item.keyword, nameText(item.name), item.value, {}, {}});
            open_ = true;
            continue;
        }
        if (item.part == BlockPart::End) {
            open_ = false;
            continue;
        }
        std::uint32_t count = item.part == BlockPart::Words ? item.value : 0;
        // The document writes no row outside a block.
        if (open_) {
            DocumentBlock& block = blocks_.back();
            block.body.push_back({item.part, count,
                                  item.part == BlockPart::Function ? nameText(item.name) : Text()});
            block.words.insert(block.words.end(), word, word + count);
        }
        word += count;
    }
}

void writeDocumentBlock(const DocumentBlock& block, LineSink& lines) {
    std::vector<BlockItem> items;
    items.reserve(block.body.size() + 2);
    items.push_back({BlockPart::Opening, block.keyword, block.offset, {block.name, {}}});
    for (const BlockBodyPart& part : block.body) {
        items.push_back({part.part, block.keyword, part.words, {part.function, {}}});
    }
    items.push_back({BlockPart::End, block.keyword, 0, {}});
    writeBlockLines(items, block.words, lines);
}

} // namespace dz
