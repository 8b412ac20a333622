#include "engine/document/block_text.hpp"

#include "engine/document/line_break.hpp"
#include "engine/document/row_text.hpp"

#include <algorithm>
#include <span>

namespace dz {

namespace {

void appendName(Text& line, const BlockName& name) {
    line += name.given;
    appendLatin1(line, name.symbol);
}

void appendKeyword(Text& line, BlockKeyword keyword) {
    appendLatin1(line, keywordText(keyword));
}

} // namespace

void writeBlockLines(const StretchValues& piece, LineSink& lines) {
    writeBlockLines(piece.items, piece.words, lines);
}

void writeBlockLines(std::span<const BlockItem> items, std::span<const std::uint32_t> words,
                     LineSink& lines) {
    // One buffer for every line: a program may have a hundred thousand
    // functions.
    Text line;
    const std::uint32_t* word = words.data();
    bool afterEnd = false;
    for (const BlockItem& item : items) {
        line.clear();
        switch (item.part) {
        case BlockPart::Opening:
            if (afterEnd) {
                lines.writeLine(u"'");
            }
            appendKeyword(line, item.keyword);
            line += u' ';
            appendName(line, item.name);
            lines.writeLine(line);
            line.assign(rowIndent);
            line += wordText(item.value);
            lines.writeLine(line);
            break;
        case BlockPart::Words:
            for (std::uint32_t left = item.value; left > 0;) {
                std::uint32_t count = std::min<std::uint32_t>(left, wordsPerRow);
                lines.writeRow(std::span(word, count));
                word += count;
                left -= count;
            }
            break;
        case BlockPart::Function:
            line.assign(rowIndent);
            line += u'\'';
            appendName(line, item.name);
            lines.writeLine(line);
            break;
        case BlockPart::End:
            line.assign(u"END ");
            appendKeyword(line, item.keyword);
            lines.writeLine(line);
            break;
        }
        afterEnd = item.part == BlockPart::End;
    }
}

DocumentSize blocksSize(const BlocksExtent& extent) {
    std::size_t breakSize = documentLineBreak.size();
    std::size_t rows = extent.words * wordColumns + (extent.words + wordsPerRow - 1) / wordsPerRow *
                                                        (rowIndent.size() + breakSize);
    DocumentSize size;
    // Where some words are left out, only the walk would tell how many.
    size.atLeast = extent.everyWordShown ? rows : 0;
    size.about = rows + 128 +
                 2 * (keywordText(extent.keyword).size() + 1 + extent.baseName.size()) +
                 2 * extent.nameBytes + 48 * extent.functions;
    return size;
}

} // namespace dz
