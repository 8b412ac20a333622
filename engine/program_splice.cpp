#include "engine/program_splice.hpp"

#include <algorithm>
#include <array>

namespace dz {

namespace {

constexpr std::string_view crLf = "\r\n";

struct Line {
    std::string_view text;   // without its line ending
    std::string_view ending; // "\r\n", "\n", or nothing on a last line without one
};

std::vector<Line> linesOf(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        std::size_t textEnd = newline > 0 && bytes[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({bytes.substr(0, textEnd), bytes.substr(textEnd, newline + 1 - textEnd)});
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view skipBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

// Takes the word at the start of the text when it is the keyword, followed
// by a blank or the end of the text (or, when endsAtQuote, a comment).
bool takeKeyword(std::string_view& text, std::string_view keyword, bool endsAtQuote) {
    if (text.size() < keyword.size() || !sameLetters(text.substr(0, keyword.size()), keyword)) {
        return false;
    }
    std::string_view after = text.substr(keyword.size());
    if (!after.empty() && !isBlank(after[0]) && !(endsAtQuote && after[0] == '\'')) {
        return false;
    }
    text = after;
    return true;
}

constexpr std::array<std::string_view, 2> keywords = {"CSUB", "CFUNCTION"};

struct Header {
    std::string_view keyword; // as the line spells it
    std::string_view name;
    std::string_view rest; // what follows the name: the parameter types, a comment
};

std::optional<Header> headerOf(std::string_view line) {
    std::string_view text = skipBlanks(line);
    for (std::string_view keyword : keywords) {
        std::string_view after = text;
        if (!takeKeyword(after, keyword, false)) {
            continue;
        }
        std::string_view name = skipBlanks(after);
        std::size_t nameEnd = 0;
        while (nameEnd < name.size() && !isBlank(name[nameEnd]) && name[nameEnd] != '\'') {
            ++nameEnd;
        }
        if (nameEnd == 0) {
            return std::nullopt;
        }
        return Header{text.substr(0, keyword.size()), name.substr(0, nameEnd),
                      name.substr(nameEnd)};
    }
    return std::nullopt;
}

// "END CSUB" or "END CFUNCTION" for the keyword, maybe with a comment.
bool endsBlock(std::string_view line, std::string_view keyword) {
    std::string_view text = skipBlanks(line);
    if (!takeKeyword(text, "END", false)) {
        return false;
    }
    text = skipBlanks(text);
    if (!takeKeyword(text, keyword, true)) {
        return false;
    }
    text = skipBlanks(text);
    return text.empty() || text[0] == '\'';
}

struct Block {
    Header header;
    std::size_t first = 0; // line indexes, from 0
    std::size_t last = 0;
};

Text numbered(std::size_t number) {
    std::string digits = std::to_string(number);
    return Text(digits.begin(), digits.end());
}

Text blockTitle(const Header& header) {
    return widenLatin1(header.keyword) + u" " + widenLatin1(header.name);
}

struct Blocks {
    std::vector<Block> found;
    std::optional<Text> refusal;
};

// The blocks of the lines; one without its END line is a refusal, or, when
// the lines are a document (which always ends its blocks), runs to the end.
Blocks blocksOf(const std::vector<Line>& lines, bool refuseUnended) {
    Blocks blocks;
    std::optional<Block> open;
    auto unended = [&](const Block& block) {
        blocks.refusal = blockTitle(block.header) + u" at line " + numbered(block.first + 1) +
                         u" has no END " + widenLatin1(block.header.keyword) + u" line";
    };
    for (std::size_t i = 0; i < lines.size() && !blocks.refusal; ++i) {
        if (open && endsBlock(lines[i].text, open->header.keyword)) {
            open->last = i;
            blocks.found.push_back(*open);
            open.reset();
        } else if (std::optional<Header> header = headerOf(lines[i].text)) {
            if (open && refuseUnended) {
                unended(*open);
            }
            open = Block{*header, i, i};
        }
    }
    if (open && !blocks.refusal) {
        if (refuseUnended) {
            unended(*open);
        } else {
            open->last = lines.size() - 1;
            blocks.found.push_back(*open);
        }
    }
    return blocks;
}

std::optional<Text> twiceNamed(const std::vector<Block>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            if (sameLetters(blocks[i].header.name, blocks[j].header.name)) {
                return u"the document names two blocks alike, " + blockTitle(blocks[i].header) +
                       u" and " + blockTitle(blocks[j].header) +
                       u", which the interpreter does not tell apart";
            }
        }
    }
    return std::nullopt;
}

// The program's block of the name, none, or a refusal when it has two.
struct Match {
    const Block* block = nullptr;
    std::optional<Text> refusal;
};

Match matchOf(const std::vector<Block>& program, std::string_view name) {
    Match match;
    for (const Block& block : program) {
        if (!sameLetters(block.header.name, name)) {
            continue;
        }
        if (match.block != nullptr) {
            match.refusal = u"two blocks are named " + widenLatin1(name) + u", " +
                            blockTitle(match.block->header) + u" at line " +
                            numbered(match.block->first + 1) + u" and " + blockTitle(block.header) +
                            u" at line " + numbered(block.first + 1);
            return match;
        }
        match.block = &block;
    }
    return match;
}

struct Replacement {
    const Block* old;
    const Block* new_;
};

// The new block's lines, each with the ending given, the last with
// lastEnding; rest follows the header (the old header's parameter types).
void putBlock(const std::vector<Line>& document, const Block& block, std::string_view rest,
              std::string_view ending, std::string_view lastEnding, std::string& out) {
    for (std::size_t i = block.first; i <= block.last; ++i) {
        out += document[i].text;
        if (i == block.first) {
            out += rest;
        }
        out += i == block.last ? lastEnding : ending;
    }
}

std::string_view programEnding(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return crLf;
}

} // namespace

ProgramSplice spliceBlocks(std::string_view program, std::string_view document) {
    ProgramSplice splice;
    std::vector<Line> oldLines = linesOf(program);
    Blocks oldBlocks = blocksOf(oldLines, true);
    if (oldBlocks.refusal) {
        splice.refusal = oldBlocks.refusal;
        return splice;
    }
    std::vector<Line> newLines = linesOf(document);
    Blocks newBlocks = blocksOf(newLines, false);
    if ((splice.refusal = twiceNamed(newBlocks.found))) {
        return splice;
    }
    std::vector<Replacement> replacements;
    std::vector<const Block*> appended;
    for (const Block& block : newBlocks.found) {
        Match match = matchOf(oldBlocks.found, block.header.name);
        if (match.refusal) {
            splice.refusal = match.refusal;
            return splice;
        }
        SplicedBlock spliced{widenLatin1(block.header.keyword), widenLatin1(block.header.name)};
        if (match.block != nullptr) {
            replacements.push_back({match.block, &block});
            spliced.replaced = true;
            spliced.firstLine = match.block->first + 1;
            spliced.lastLine = match.block->last + 1;
        } else {
            appended.push_back(&block);
        }
        splice.blocks.push_back(std::move(spliced));
    }
    std::string& out = splice.program;
    out.reserve(program.size() + document.size());
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        auto replacement = std::find_if(replacements.begin(), replacements.end(),
                                        [&](const Replacement& r) { return r.old->first == i; });
        if (replacement == replacements.end()) {
            out += oldLines[i].text;
            out += oldLines[i].ending;
            continue;
        }
        const Block& old = *replacement->old;
        const Header& header = replacement->new_->header;
        std::string_view rest =
            sameLetters(old.header.keyword, header.keyword) ? old.header.rest : std::string_view();
        putBlock(newLines, *replacement->new_, rest, oldLines[old.first].ending,
                 oldLines[old.last].ending, out);
        i = old.last;
    }
    std::string_view ending = programEnding(oldLines);
    bool finalBreak = oldLines.empty() || !oldLines.back().ending.empty();
    if (!appended.empty() && !finalBreak) {
        out += ending;
    }
    for (const Block* block : appended) {
        bool last = block == appended.back();
        putBlock(newLines, *block, {}, ending, last && !finalBreak ? std::string_view() : ending,
                 out);
    }
    return splice;
}

Text spliceSummary(const std::vector<SplicedBlock>& blocks) {
    if (blocks.empty()) {
        return u"the document holds no block; nothing was changed";
    }
    Text summary;
    for (const SplicedBlock& block : blocks) {
        summary += summary.empty() ? u"" : u", ";
        summary += block.replaced ? u"replaced " : u"appended ";
        summary += block.keyword + u" " + block.name;
        if (block.replaced) {
            summary += u" (lines " + numbered(block.firstLine) + u"\u2013" +
                       numbered(block.lastLine) + u")";
        }
    }
    return summary;
}

} // namespace dz
