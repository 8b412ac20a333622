#include "engine/document/incoming_blocks.hpp"

#include "engine/document/block_headers.hpp"
#include "engine/document/row_text.hpp"

namespace dz {

namespace {

// Takes a block's lines as the file's bytes.
class EncodedBlockLines final : public LineSink {
  public:
    EncodedBlockLines(const LineEncoder& encode, IncomingBlock& block)
        : encode_(encode), block_(block) {}

    void writeLine(TextView line) override {
        block_.bytes += encode_(line);
        block_.lineEnds.push_back(block_.bytes.size());
    }
    // The digits are ASCII, the same in every 8-bit encoding.
    void writeRow(std::span<const std::uint32_t> words) override {
        char row[longestRow];
        block_.bytes.append(row, putRow(row, words));
        block_.lineEnds.push_back(block_.bytes.size());
    }

  private:
    const LineEncoder& encode_;
    IncomingBlock& block_;
};

// Whether a line of a new block holds a CR before its end, where a program
// read with CR line breaks would see one; a CR at its end only joins the
// line's ending.
bool brokenByCr(std::string_view text) {
    while (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text.find('\r') != std::string_view::npos;
}

// Why a line of the new block would not stay one line in the program: a line
// feed in a function's name breaks it wherever it goes, a CR where the
// program breaks its lines at CR alone.
std::optional<Text> lineBreakIn(const IncomingBlock& block) {
    auto broken = [&](TextView by) {
        return u"the document's block " + block.title() + u" has a line that " + Text(by);
    };
    if (block.bytes.find('\n') != std::string::npos) {
        return broken(u"a line break in a function's name breaks");
    }
    for (std::size_t line = 0; line < block.lineCount(); ++line) {
        if (brokenByCr(block.line(line))) {
            return broken(u"a CR in a function's name would break in the program");
        }
    }
    return std::nullopt;
}

std::size_t rowsOf(const DocumentBlock& block) {
    return (block.words.size() + wordsPerRow - 1) / wordsPerRow + block.body.size() + 3;
}

} // namespace

std::string_view IncomingBlock::line(std::size_t index) const {
    std::size_t begin = index == 0 ? 0 : lineEnds[index - 1];
    return std::string_view(bytes).substr(begin, lineEnds[index] - begin);
}

std::string_view IncomingBlock::header() const {
    std::string_view text = line(0);
    while (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text;
}

Text IncomingBlock::title() const {
    return widenLatin1(keywordText(keyword)) + u" " + widenLatin1(name);
}

IncomingBlocks incomingBlocks(std::vector<DocumentBlock> blocks, const LineEncoder& encode) {
    IncomingBlocks incoming;
    for (DocumentBlock& block : blocks) {
        std::string name(readBlockName(encode(block.name)));
        if (name.empty()) {
            ++incoming.leftOut;
            continue;
        }
        IncomingBlock& made = incoming.found.emplace_back();
        made.keyword = block.keyword;
        made.name = std::move(name);
        made.bytes.reserve(rowsOf(block) * longestRow);
        made.lineEnds.reserve(rowsOf(block));
        EncodedBlockLines lines(encode, made);
        writeDocumentBlock(block, lines);
        // The document's words and their lines are not held twice.
        std::vector<std::uint32_t>().swap(block.words);
        if ((incoming.refusal = lineBreakIn(made))) {
            return incoming;
        }
    }
    return incoming;
}

} // namespace dz
