#include "engine/program_splice.hpp"

#include "engine/base/block_keyword.hpp"
#include "engine/document/line_break.hpp"
#include "engine/hex_text.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace dz {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

struct Line {
    std::string_view text;   // without its line ending
    std::string_view ending; // "\r\n", "\n", "\r", or nothing on a last line without one
};

// How lines break: a program may be saved with CR alone, as old editors do;
// a new block's lines break only at LF, so that a CR a function's name
// holds stays in its line.
enum class Breaks { AtCrOrLf, AtLf };

// The lines of some bytes from start, one at a time.
class Lines {
  public:
    Lines(std::string_view bytes, Breaks breaks, std::size_t start = 0)
        : bytes_(bytes), breaks_(breaks == Breaks::AtCrOrLf ? "\r\n" : "\n"), at_(start) {}

    bool next(Line& line) {
        if (at_ == bytes_.size()) {
            return false;
        }
        std::size_t found = bytes_.find_first_of(breaks_, at_);
        std::size_t textEnd = found == std::string_view::npos ? bytes_.size() : found;
        std::size_t end = found == std::string_view::npos ? textEnd : found + 1;
        if (found != std::string_view::npos && bytes_[found] == '\r') {
            if (end < bytes_.size() && bytes_[end] == '\n') {
                ++end;
            }
        } else if (found != std::string_view::npos && textEnd > at_ &&
                   bytes_[textEnd - 1] == '\r') {
            --textEnd;
        }
        line = {bytes_.substr(at_, textEnd - at_), bytes_.substr(textEnd, end - textEnd)};
        at_ = end;
        return true;
    }
    // Where the next line begins.
    std::size_t offset() const { return at_; }

  private:
    std::string_view bytes_;
    std::string_view breaks_;
    std::size_t at_;
};

// The wide encoding of a program saved as UTF-16 or UTF-32 text, with its
// byte order mark or without, or nothing for 8-bit text. 8-bit text (any
// code page, UTF-8) holds no zero byte, while in wide text of any script
// the characters below U+0100 (blanks, line breaks, digits) give zero bytes
// on one side of their pairs, and nearly every character of UTF-32 two.
std::optional<TextView> wideEncoding(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return u"UTF-32";
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return u"UTF-16";
    }
    constexpr std::size_t bytesLooked = 4096;
    std::size_t looked = std::min(bytes.size(), bytesLooked);
    std::size_t zeros[4] = {};
    for (std::size_t at = 0; at < looked; ++at) {
        zeros[at % 4] += bytes[at] == '\0';
    }
    std::size_t groups = looked / 4;
    auto nearlyAll = [](std::size_t part, std::size_t whole) { return 10 * part >= 9 * whole; };
    auto most = [](std::size_t part, std::size_t whole) { return 2 * part > whole; };
    if (groups > 0 && ((nearlyAll(zeros[3], groups) && most(zeros[2], groups)) ||
                       (nearlyAll(zeros[0], groups) && most(zeros[1], groups)))) {
        return u"UTF-32";
    }
    std::size_t odd = zeros[1] + zeros[3];
    std::size_t even = zeros[0] + zeros[2];
    if (odd + even > 0 && nearlyAll(std::max(odd, even), odd + even)) {
        return u"UTF-16";
    }
    return std::nullopt;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A blank, a control character (a CR the line ending left) or a comment.
bool endsName(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\'';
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

struct Header {
    std::string_view keyword; // as the line spells it
    std::string_view name;
    std::string_view rest; // what follows the name: the parameter types, a comment
};

std::optional<Header> headerOf(std::string_view line) {
    std::string_view text = skipBlanks(line);
    for (BlockKeyword kind : allBlockKeywords) {
        std::string_view keyword = keywordText(kind);
        std::string_view after = text;
        if (!takeKeyword(after, keyword, false)) {
            continue;
        }
        std::string_view name = skipBlanks(after);
        std::size_t nameEnd = 0;
        while (nameEnd < name.size() && !endsName(name[nameEnd])) {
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
    std::size_t firstLine = 0; // from 1
    std::size_t lastLine = 0;
    std::size_t begin = 0; // its bytes, the last line's ending included
    std::size_t end = 0;
    std::size_t bodyBegin = 0; // the lines between its header and END lines
    std::size_t bodyEnd = 0;
    std::string_view firstEnding; // the header's line ending
    std::string_view lastEnding;  // the END line's
};

Text blockTitle(const Header& header) {
    return widenLatin1(header.keyword) + u" " + widenLatin1(header.name);
}

struct Blocks {
    std::vector<Block> found;
    std::optional<Text> refusal;
};

// The upper case form of a name, as the interpreter compares names.
std::string nameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), upper);
    return key;
}

// Whether a line of a new block holds a CR before its end, where a program
// read with CR line breaks would see one; a CR at its end only joins the
// line's ending.
bool brokenByCr(std::string_view text) {
    while (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return text.find('\r') != std::string_view::npos;
}

// The program's blocks; one without its END line is a refusal.
Blocks blocksOf(std::string_view bytes) {
    Blocks blocks;
    std::optional<Block> open;
    auto unended = [&](const Block& block) {
        blocks.refusal = blockTitle(block.header) + u" at line " + decimalText(block.firstLine) +
                         u" has no END " + widenLatin1(block.header.keyword) + u" line";
    };
    // The UTF-8 mark stays where it is, ahead of the first line.
    std::size_t start = bytes.starts_with(utf8Mark) ? utf8Mark.size() : 0;
    Lines lines(bytes, Breaks::AtCrOrLf, start);
    Line line;
    std::size_t number = 0;
    for (std::size_t begin = start; !blocks.refusal && lines.next(line); begin = lines.offset()) {
        ++number;
        if (open && endsBlock(line.text, open->header.keyword)) {
            open->lastLine = number;
            open->bodyEnd = begin;
            open->end = lines.offset();
            open->lastEnding = line.ending;
            blocks.found.push_back(*open);
            open.reset();
        } else if (std::optional<Header> header = headerOf(line.text)) {
            if (open) {
                unended(*open);
            }
            std::size_t next = lines.offset();
            open = Block{.header = *header,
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

// A new block as the program's reader will read it.
struct Incoming {
    std::string_view headerLine;
    Header header;         // of headerLine
    std::string_view body; // its lines, each followed by CR LF
    BlockKeyword keyword;
};

struct IncomingBlocks {
    std::vector<Incoming> found;
    std::optional<Text> refusal;
    std::size_t leftOut = 0; // headers without a name
};

// Why a line of the new block would not stay one line in the program: a line
// feed in a function's name breaks it wherever it goes, a CR where the
// program breaks its lines at CR alone. The body's lines are told apart at
// their LF, so a line feed inside one is known only from the block.
std::optional<Text> lineBreakIn(const NewBlock& block, const Header& header) {
    auto broken = [&](TextView by) {
        return u"the document's block " + blockTitle(header) + u" has a line that " + Text(by);
    };
    if (block.lineFeedInBody || block.header.find('\n') != std::string::npos) {
        return broken(u"a line break in a function's name breaks");
    }
    bool byCr = brokenByCr(block.header);
    Lines lines(block.body, Breaks::AtLf);
    for (Line line; !byCr && lines.next(line);) {
        byCr = brokenByCr(line.text);
    }
    if (byCr) {
        return broken(u"a CR in a function's name would break in the program");
    }
    return std::nullopt;
}

// The new blocks with their names as the interpreter reads them: up to a
// blank, a control character or a comment. A header without a name is no
// block to the program's reader, and is left out.
IncomingBlocks incomingOf(std::span<const NewBlock> blocks) {
    IncomingBlocks incoming;
    for (const NewBlock& block : blocks) {
        std::optional<Header> header = headerOf(block.header);
        if (!header) {
            ++incoming.leftOut;
            continue;
        }
        if ((incoming.refusal = lineBreakIn(block, *header))) {
            return incoming;
        }
        incoming.found.push_back({block.header, *header, block.body, block.keyword});
    }
    return incoming;
}

std::optional<Text> twiceNamed(const std::vector<Incoming>& blocks) {
    std::unordered_map<std::string, const Incoming*> named;
    for (const Incoming& block : blocks) {
        auto [first, fresh] = named.try_emplace(nameKey(block.header.name), &block);
        if (!fresh) {
            return u"the document names two blocks alike, " + blockTitle(first->second->header) +
                   u" and " + blockTitle(block.header) +
                   u", which the interpreter does not tell apart";
        }
    }
    return std::nullopt;
}

// The program's block of the name, none, or a refusal when it has two.
struct Match {
    const Block* block = nullptr;
    std::optional<Text> refusal;
};

using BlocksByName = std::unordered_map<std::string, std::vector<const Block*>>;

Match matchOf(const BlocksByName& program, std::string_view name) {
    auto found = program.find(nameKey(name));
    if (found == program.end()) {
        return {};
    }
    const std::vector<const Block*>& alike = found->second;
    if (alike.size() > 1) {
        return {nullptr, u"two blocks are named " + widenLatin1(name) + u", " +
                             blockTitle(alike[0]->header) + u" at line " +
                             decimalText(alike[0]->firstLine) + u" and " +
                             blockTitle(alike[1]->header) + u" at line " +
                             decimalText(alike[1]->firstLine)};
    }
    return {alike[0], std::nullopt};
}

struct Replacement {
    const Block* old;
    const Incoming* new_;
};

// The lines of the bytes' stretch without their endings, for comparing
// blocks by their words.
std::vector<std::string_view> lineTexts(std::string_view bytes, Breaks breaks) {
    std::vector<std::string_view> texts;
    Lines lines(bytes, breaks);
    for (Line line; lines.next(line);) {
        texts.push_back(line.text);
    }
    return texts;
}

// The lines between a block's header and its END line.
std::string_view bodyOf(std::string_view bytes, const Block& block) {
    return bytes.substr(block.bodyBegin, block.bodyEnd - block.bodyBegin);
}

// The new block's body lines, each with the header's line ending, between
// the old block's header and END lines as the program has them: the user's
// keyword, spelling of the name and parameter types stay.
void putBody(std::string_view program, const Block& old, std::string_view body, std::string& out) {
    out += program.substr(old.begin, old.bodyBegin - old.begin);
    Lines lines(body, Breaks::AtLf);
    for (Line line; lines.next(line);) {
        out += line.text;
        out += old.firstEnding;
    }
    out += program.substr(old.bodyEnd, old.end - old.bodyEnd);
}

// What follows the name on a new block's header, without the CR a name may
// end in, which would make the line's ending CR LF in a program of LF lines.
std::string_view incomingRest(const Header& header) {
    std::string_view rest = header.rest;
    while (rest.ends_with('\r')) {
        rest.remove_suffix(1);
    }
    return rest;
}

// The new block's lines, each with the ending given, the END line with
// lastEnding.
void putBlock(const Incoming& block, std::string_view ending, std::string_view lastEnding,
              std::string& out) {
    std::string_view line = block.headerLine;
    out += line.substr(0, static_cast<std::size_t>(block.header.rest.data() - line.data()));
    out += incomingRest(block.header);
    out += ending;
    Lines lines(block.body, Breaks::AtLf);
    for (Line line; lines.next(line);) {
        out += line.text;
        out += ending;
    }
    out += "END ";
    out += keywordText(block.keyword);
    out += lastEnding;
}

// The first line ending of the bytes, CR LF when they have none.
std::string_view programEnding(std::string_view bytes) {
    Line line;
    if (!Lines(bytes, Breaks::AtCrOrLf).next(line) || line.ending.empty()) {
        return documentLineBreak;
    }
    return line.ending;
}

// Where each new block goes: in place of the program's block of its name,
// else at the end.
struct Placement {
    std::vector<Replacement> replacements; // in the program's order
    std::vector<const Incoming*> appended;
};

Placement placeBlocks(std::string_view program, const Blocks& oldBlocks,
                      const IncomingBlocks& newBlocks, ProgramSplice& splice) {
    BlocksByName byName;
    for (const Block& block : oldBlocks.found) {
        byName[nameKey(block.header.name)].push_back(&block);
    }
    Placement placement;
    for (const Incoming& block : newBlocks.found) {
        Match match = matchOf(byName, block.header.name);
        if ((splice.refusal = match.refusal)) {
            return {};
        }
        SplicedBlock spliced{widenLatin1(block.header.keyword), widenLatin1(block.header.name)};
        if (const Block* old = match.block) {
            placement.replacements.push_back({old, &block});
            // Named as the program names it.
            spliced.keyword = widenLatin1(nameKey(old->header.keyword));
            spliced.name = widenLatin1(old->header.name);
            spliced.replaced = true;
            spliced.unchanged = lineTexts(bodyOf(program, *old), Breaks::AtCrOrLf) ==
                                lineTexts(block.body, Breaks::AtLf);
            spliced.firstLine = old->firstLine;
            spliced.lastLine = old->lastLine;
        } else {
            placement.appended.push_back(&block);
        }
        splice.blocks.push_back(std::move(spliced));
    }
    std::sort(
        placement.replacements.begin(), placement.replacements.end(),
        [](const Replacement& a, const Replacement& b) { return a.old->begin < b.old->begin; });
    return placement;
}

std::string splicedProgram(std::string_view program, const Placement& placement) {
    std::string out;
    std::size_t added = 0;
    for (const Replacement& replacement : placement.replacements) {
        added += replacement.new_->body.size();
    }
    for (const Incoming* block : placement.appended) {
        added += block->body.size() + 64;
    }
    out.reserve(program.size() + added);
    std::size_t copied = 0;
    for (const Replacement& replacement : placement.replacements) {
        const Block& old = *replacement.old;
        out += program.substr(copied, old.begin - copied);
        putBody(program, old, replacement.new_->body, out);
        copied = old.end;
    }
    out += program.substr(copied);
    std::string_view ending = programEnding(program);
    // A program of its UTF-8 mark alone is an empty one: no line to end.
    bool finalBreak =
        program.empty() || program == utf8Mark || program.back() == '\n' || program.back() == '\r';
    if (!placement.appended.empty() && !finalBreak) {
        out += ending;
    }
    for (const Incoming* block : placement.appended) {
        bool last = block == placement.appended.back();
        putBlock(*block, ending, last && !finalBreak ? std::string_view() : ending, out);
    }
    return out;
}

} // namespace

void NewBlockLines::beginBlock(BlockKeyword keyword) {
    blocks_.push_back({keyword, {}, {}, false});
    inBlock_ = true;
    headerNext_ = true;
}

void NewBlockLines::writeLine(TextView line) {
    if (!inBlock_) {
        return;
    }
    NewBlock& block = blocks_.back();
    if (headerNext_) {
        block.header = encode_(line);
        headerNext_ = false;
        return;
    }
    block.lineFeedInBody = block.lineFeedInBody || line.find(u'\n') != TextView::npos;
    block.body += encode_(line);
    block.body += documentLineBreak;
}

void NewBlockLines::writeRow(std::span<const std::uint32_t> words) {
    if (inBlock_) {
        char row[longestRow];
        std::string& body = blocks_.back().body;
        body.append(row, putRow(row, words));
        body += documentLineBreak;
    }
}

ProgramSplice spliceBlocks(std::string_view program, std::span<const NewBlock> blocks) {
    ProgramSplice splice;
    // 8-bit lines appended to 16-bit text would garble it.
    if (std::optional<TextView> wide = wideEncoding(program)) {
        splice.refusal = u"the program is " + Text(*wide) +
                         u" text, which the blocks cannot join; save it as 8-bit text";
        return splice;
    }
    Blocks oldBlocks = blocksOf(program);
    if ((splice.refusal = oldBlocks.refusal)) {
        return splice;
    }
    IncomingBlocks newBlocks = incomingOf(blocks);
    splice.leftOut = newBlocks.leftOut;
    if ((splice.refusal = newBlocks.refusal) || (splice.refusal = twiceNamed(newBlocks.found))) {
        return splice;
    }
    Placement placement = placeBlocks(program, oldBlocks, newBlocks, splice);
    if (splice.refusal) {
        splice.blocks.clear();
    } else {
        splice.program = splicedProgram(program, placement);
    }
    return splice;
}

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
