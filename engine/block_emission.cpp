#include "engine/block_emission.hpp"

#include "engine/byte_reader.hpp"
#include "engine/code_addresses.hpp"
#include "engine/elf/entry_function.hpp"
#include "engine/hex_text.hpp"
#include "engine/key_sort.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace dz {

namespace {

constexpr TextView indent = rowIndent;

// A row of the function table whose address is that of a word of the walk,
// as one key: the word's index above the row, so that sorting the keys puts
// the starts in walk order and rows at one address in table order.
using FunctionStart = std::uint64_t;

std::uint64_t wordIndexOf(FunctionStart start) {
    return start >> 32;
}

std::size_t rowOf(FunctionStart start) {
    return static_cast<std::size_t>(start & 0xFFFFFFFF);
}

std::vector<FunctionStart> functionStarts(const FunctionTable& functions, std::uint32_t textStart,
                                          std::uint64_t wordCount) {
    std::vector<FunctionStart> starts;
    starts.reserve(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        std::uint32_t offset =
            functions[row].address - textStart; // the walk's addresses wrap the same way
        if (offset % 4 == 0 && offset / 4 < wordCount) {
            starts.push_back(std::uint64_t{offset / 4} << 32 | row);
        }
    }
    // The table comes in address order, and so in walk order unless the
    // section wraps past the top of the address space.
    if (!std::is_sorted(starts.begin(), starts.end())) {
        sortKeys(starts);
    }
    return starts;
}

// main is a dummy in Join: its words are dropped.
bool dropsWordsOf(const BlockSettings& settings, std::string_view name) {
    return settings.mode == ConversionMode::Join && isEntryFunction(name);
}

// The row's name; an empty table counts as a row not named "main".
std::string_view nameOf(const FunctionTable& functions, std::size_t row) {
    return row < functions.size() ? functions[row].name : std::string_view();
}

// What the walk does with the code ahead of the first function start: the
// first block holds it, so that no row stands outside a block.
struct Lead {
    std::string_view firstName; // the first function in walk order, if any
    std::uint64_t firstWord = 0;
    bool anyStart = false;
};

class Walk {
  public:
    Walk(const BlockSettings& settings, const FunctionTable& functions, LineSink& lines,
         const Stretch& stretch, const Lead& lead)
        : settings_(settings), lines_(lines), lead_(lead),
          dropsWords_(stretch.firstStart == 0
                          ? dropsLead()
                          : dropsWordsOf(settings, nameOf(functions, stretch.row))),
          headerWritten_(stretch.headerWritten) {}

    // Before the code's first word: Merge's one block opens here, its entry
    // offset counting the words ahead of main; in Join the first function's
    // block opens here when code stands ahead of it, its offset word giving
    // the function's place.
    void openFirstBlock() {
        if (settings_.mode == ConversionMode::Merge) {
            write({settings_.keywords.open, settings_.baseName});
            write({indent, wordText(settings_.entryOffset)});
        } else if (opensAhead()) {
            write({settings_.keywords.open}, lead_.firstName);
            write({indent, wordText(static_cast<std::uint32_t>(lead_.firstWord))});
            headerWritten_ = true;
        }
    }

    // first: the function is the first in walk order.
    void startFunction(std::string_view name, bool first) {
        flush();
        dropsWords_ = dropsWordsOf(settings_, name);
        if (settings_.mode == ConversionMode::Merge) {
            write({indent, u"'"}, name);
        } else if (!isEntryFunction(name) && !(first && opensAhead())) {
            if (headerWritten_) {
                write({settings_.keywords.close});
                write({u"'"});
            }
            write({settings_.keywords.open}, name);
            write({indent, u"00000000"});
            headerWritten_ = true;
        }
    }

    // The next count words of the code, which the reader is at; current is
    // the address of the first.
    void addWords(ByteReader& reader, std::uint64_t count, std::uint32_t current,
                  std::uint32_t textStart) {
        if (dropsWords_) {
            reader.skip(count * 4);
            return;
        }
        reader.readU32s(count, [&](std::uint32_t word) {
            row_[pending_] = relocatedWord(word, current, textStart);
            current += 4;
            if (++pending_ == wordsPerRow) {
                flush();
            }
        });
    }

    void flush() {
        if (pending_ > 0) {
            lines_.writeRow(std::span(row_.data(), pending_));
            pending_ = 0;
        }
    }

  private:
    // A line of these pieces and a function's name after them, made in one
    // buffer: a program may have a hundred thousand functions.
    void write(std::initializer_list<TextView> pieces, std::string_view name = {}) {
        line_.clear();
        for (TextView piece : pieces) {
            line_ += piece;
        }
        appendLatin1(line_, name);
        lines_.writeLine(line_);
    }

    bool opensAhead() const {
        return lead_.anyStart && lead_.firstWord > 0 && !isEntryFunction(lead_.firstName);
    }

    // Join drops the code ahead of main with main's words, and all of it
    // when no function names a block.
    bool dropsLead() const {
        return settings_.mode == ConversionMode::Join &&
               (!lead_.anyStart || isEntryFunction(lead_.firstName));
    }

    const BlockSettings& settings_;
    LineSink& lines_;
    Lead lead_;
    Text line_;
    std::array<std::uint32_t, wordsPerRow> row_{};
    std::size_t pending_ = 0;
    bool dropsWords_ = false; // for the words of the row being walked
    bool headerWritten_ = false;
};

// Where the stretch that should end near target ends: at the start of a row,
// counted from the function the word lies in, or at the first function start
// on the way there. next is the first start beyond the last cut, and is moved
// on to the first beyond this one.
std::uint64_t cutNear(const std::vector<FunctionStart>& starts, std::size_t& next,
                      std::uint64_t target, std::uint64_t wordCount) {
    while (next < starts.size() && wordIndexOf(starts[next]) <= target) {
        ++next;
    }
    std::uint64_t from = next == 0 ? 0 : wordIndexOf(starts[next - 1]);
    std::uint64_t cut = from + (target - from + wordsPerRow - 1) / wordsPerRow * wordsPerRow;
    if (next < starts.size() && wordIndexOf(starts[next]) < cut) {
        cut = wordIndexOf(starts[next]);
    }
    return std::min(cut, wordCount);
}

} // namespace

DocumentSize documentSize(const BlockSettings& settings, const FunctionTable& functions,
                          const CodeWords& code) {
    // Every word in rows of at most eight, each with its indent and line
    // break: all of Merge's rows; Join leaves out main's words, which are
    // counted only as the blocks are walked.
    std::size_t words = (code.bytes.size() + 3) / 4;
    std::size_t rows = words * 9 + (words + wordsPerRow - 1) / wordsPerRow * (indent.size() + 2);
    DocumentSize size;
    size.atLeast = settings.mode == ConversionMode::Merge ? rows : 0;
    // Rows cut short by the functions' starts, and the functions' lines.
    size.about = rows + 128 + 2 * (settings.keywords.open.size() + settings.baseName.size());
    for (const FunctionEntry& function : functions) {
        size.about += 2 * function.name.size() + 48;
    }
    return size;
}

BlockKeywords blockKeywords(BlockKeyword keyword) {
    Text text = widenLatin1(keywordText(keyword));
    return {text + u" ", u"END " + text};
}

CodeWords codeWords(const ElfFile& file) {
    return {file.text().address, file.codeBytes()};
}

BlockPlan planBlocks(const FunctionTable& functions, const CodeWords& code,
                     std::uint64_t stretchWords) {
    std::uint64_t wordCount = (code.bytes.size() + 3) / 4;
    BlockPlan plan{functionStarts(functions, code.start, wordCount), {}};
    stretchWords = std::max<std::uint64_t>(stretchWords, 1);
    const std::vector<FunctionStart>& starts = plan.starts;
    Stretch stretch;
    std::size_t next = 0;
    while (stretch.firstWord < wordCount) {
        std::uint64_t left = wordCount - stretch.firstWord;
        stretch.endWord = left <= stretchWords
                              ? wordCount
                              : cutNear(starts, next, stretch.firstWord + stretchWords, wordCount);
        while (stretch.endStart < starts.size() &&
               wordIndexOf(starts[stretch.endStart]) < stretch.endWord) {
            ++stretch.endStart;
        }
        plan.stretches.push_back(stretch);
        // How the walk stands after the stretch, for the next one.
        for (std::size_t s = stretch.firstStart; s < stretch.endStart; ++s) {
            stretch.row = rowOf(starts[s]);
            stretch.headerWritten =
                stretch.headerWritten || !isEntryFunction(functions[stretch.row].name);
        }
        stretch.firstWord = stretch.endWord;
        stretch.firstStart = stretch.endStart;
    }
    return plan;
}

void emitStretch(const BlockSettings& settings, const FunctionTable& functions,
                 const CodeWords& code, const BlockPlan& plan, const Stretch& stretch,
                 LineSink& lines) {
    // The names in walk order, gathered first: the table is in symbol order,
    // which a linker leaves far from address order, and a look into it for
    // each start in the walk would wait on the memory every time.
    std::vector<std::string_view> names;
    names.reserve(stretch.endStart - stretch.firstStart);
    for (std::size_t s = stretch.firstStart; s < stretch.endStart; ++s) {
        names.push_back(functions[rowOf(plan.starts[s])].name);
    }
    Lead lead;
    if (!plan.starts.empty()) {
        lead = {functions[rowOf(plan.starts[0])].name, wordIndexOf(plan.starts[0]), true};
    }
    Walk walk(settings, functions, lines, stretch, lead);
    if (stretch.firstWord == 0) {
        walk.openFirstBlock();
    }
    ByteReader reader(code.bytes);
    reader.seek(stretch.firstWord * 4);
    std::uint64_t index = stretch.firstWord;
    for (std::size_t s = stretch.firstStart;; ++s) {
        std::uint64_t end = s == stretch.endStart ? stretch.endWord : wordIndexOf(plan.starts[s]);
        // The walk's addresses wrap at 32 bits, as the table's do.
        walk.addWords(reader, end - index, code.start + static_cast<std::uint32_t>(index * 4),
                      code.start);
        index = end;
        if (s == stretch.endStart) {
            break;
        }
        walk.startFunction(names[s - stretch.firstStart], s == 0);
    }
    walk.flush();
}

void closeBlocks(const BlockSettings& settings, LineSink& lines) {
    lines.writeLine(settings.keywords.close);
}

void emitBlocks(const BlockSettings& settings, const FunctionTable& functions,
                const CodeWords& code, LineSink& lines) {
    BlockPlan plan = planBlocks(functions, code, allWords);
    for (const Stretch& stretch : plan.stretches) {
        emitStretch(settings, functions, code, plan, stretch, lines);
    }
    closeBlocks(settings, lines);
}

} // namespace dz
