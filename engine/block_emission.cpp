#include "engine/block_emission.hpp"

#include "engine/base/byte_reader.hpp"
#include "engine/base/key_sort.hpp"
#include "engine/document/block_text.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/row_text.hpp"
#include "engine/elf/entry_function.hpp"
#include "engine/mips/call_rewrite.hpp"

#include <algorithm>

namespace dz {

namespace {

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

std::vector<FunctionStart> functionStarts(const elf::FunctionTable& functions,
                                          std::uint32_t textStart, std::uint64_t wordCount) {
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
    return settings.mode == ConversionMode::Join && elf::isEntryFunction(name);
}

// The row's name; an empty table counts as a row not named "main".
std::string_view nameOf(const elf::FunctionTable& functions, std::size_t row) {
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
    Walk(const BlockSettings& settings, const elf::FunctionTable& functions, StretchValues& values,
         const Stretch& stretch, const Lead& lead)
        : settings_(settings), values_(values), lead_(lead),
          dropsWords_(stretch.firstStart == 0
                          ? dropsLead()
                          : dropsWordsOf(settings, nameOf(functions, stretch.row))),
          inBlock_(stretch.inBlock) {}

    // Before the code's first word: Merge's one block opens here, its entry
    // offset counting the words ahead of main; in Join the first function's
    // block opens here when code stands ahead of it, its offset word giving
    // the function's place.
    void openFirstBlock() {
        if (settings_.mode == ConversionMode::Merge) {
            open({settings_.baseName, {}}, settings_.entryOffset);
        } else if (opensAhead()) {
            open({{}, lead_.firstName}, static_cast<std::uint32_t>(lead_.firstWord));
            inBlock_ = true;
        }
    }

    // first: the function is the first in walk order.
    void startFunction(std::string_view name, bool first) {
        dropsWords_ = dropsWordsOf(settings_, name);
        if (settings_.mode == ConversionMode::Merge) {
            values_.items.push_back({BlockPart::Function, settings_.keyword, 0, {{}, name}});
        } else if (first && opensAhead()) {
            // Its block opened ahead of the code before it, perhaps in an
            // earlier stretch than this one.
            inBlock_ = true;
        } else if (!elf::isEntryFunction(name)) {
            if (inBlock_) {
                values_.items.push_back({BlockPart::End, settings_.keyword, 0, {}});
            }
            open({{}, name}, 0);
            inBlock_ = true;
        }
    }

    // The next count words of the code, which the reader is at; current is
    // the address of the first. They make a part of their own, so that a row
    // never runs on past a function's start.
    void addWords(ByteReader& reader, std::uint64_t count, std::uint32_t current,
                  std::uint32_t textStart) {
        if (dropsWords_) {
            reader.skip(count * 4);
            return;
        }
        if (count == 0) {
            return;
        }
        std::vector<std::uint32_t>& words = values_.words;
        std::size_t at = words.size();
        words.resize(at + count);
        std::uint32_t* out = words.data() + at;
        reader.readU32s(count, [&](std::uint32_t word) {
            *out++ = relocatedWord(word, current, textStart);
            current += 4;
        });
        values_.items.push_back(
            {BlockPart::Words, settings_.keyword, static_cast<std::uint32_t>(count), {}});
    }

  private:
    void open(BlockName name, std::uint32_t offset) {
        values_.items.push_back({BlockPart::Opening, settings_.keyword, offset, name});
    }

    bool opensAhead() const {
        return lead_.anyStart && lead_.firstWord > 0 && !elf::isEntryFunction(lead_.firstName);
    }

    // Join drops the code ahead of main with main's words, and all of it
    // when no function names a block.
    bool dropsLead() const {
        return settings_.mode == ConversionMode::Join &&
               (!lead_.anyStart || elf::isEntryFunction(lead_.firstName));
    }

    const BlockSettings& settings_;
    StretchValues& values_;
    Lead lead_;
    bool dropsWords_ = false; // for the words being walked
    bool inBlock_ = false;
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

DocumentSize documentSize(const BlockSettings& settings, const elf::FunctionTable& functions,
                          const CodeWords& code) {
    BlocksExtent extent{(code.bytes.size() + 3) / 4,
                        settings.mode == ConversionMode::Merge,
                        functions.size(),
                        0,
                        settings.keyword,
                        settings.baseName};
    for (const elf::FunctionEntry& function : functions) {
        extent.nameBytes += function.name.size();
    }
    return blocksSize(extent);
}

CodeWords codeWords(const elf::ElfFile& file) {
    return {file.text().address, file.codeBytes()};
}

BlockPlan planBlocks(const elf::FunctionTable& functions, const CodeWords& code,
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
            stretch.inBlock = stretch.inBlock || !elf::isEntryFunction(functions[stretch.row].name);
        }
        stretch.firstWord = stretch.endWord;
        stretch.firstStart = stretch.endStart;
    }
    return plan;
}

void emitStretch(const BlockSettings& settings, const elf::FunctionTable& functions,
                 const CodeWords& code, const BlockPlan& plan, const Stretch& stretch,
                 StretchValues& values) {
    // The names in walk order, gathered first: the table is in symbol order,
    // which a linker leaves far from address order, and a look into it for
    // each start in the walk would wait on the memory every time.
    std::vector<std::string_view> names;
    names.reserve(stretch.endStart - stretch.firstStart);
    // Room for the stretch at once, not grown step by step, which on a
    // thread of its own would leave each smaller step behind.
    values.words.reserve(values.words.size() + (stretch.endWord - stretch.firstWord));
    values.items.reserve(values.items.size() + 3 * (stretch.endStart - stretch.firstStart) + 2);
    for (std::size_t s = stretch.firstStart; s < stretch.endStart; ++s) {
        names.push_back(functions[rowOf(plan.starts[s])].name);
    }
    Lead lead;
    if (!plan.starts.empty()) {
        lead = {functions[rowOf(plan.starts[0])].name, wordIndexOf(plan.starts[0]), true};
    }
    Walk walk(settings, functions, values, stretch, lead);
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
}

void closeBlocks(const BlockSettings& settings, StretchValues& values) {
    values.items.push_back({BlockPart::End, settings.keyword, 0, {}});
}

void DocumentBlocks::makeStretch(std::size_t stretch, StretchValues& values) const {
    values.clear();
    emitStretch(settings_, functions_, code_, plan_, plan_.stretches[stretch], values);
}

void DocumentBlocks::writeStretch(std::size_t stretch, StretchValues& values,
                                  LineSink& lines) const {
    makeStretch(stretch, values);
    writeBlockLines(values, lines);
}

// Merge's one block opens at the first word; Join's blocks at the functions
// other than main. With neither there is no block for an END line to close.
bool DocumentBlocks::endsInBlock() const {
    if (settings_.mode == ConversionMode::Merge) {
        return !plan_.stretches.empty();
    }
    return std::any_of(plan_.starts.begin(), plan_.starts.end(), [&](FunctionStart start) {
        return !elf::isEntryFunction(functions_[rowOf(start)].name);
    });
}

void DocumentBlocks::makeEnd(StretchValues& values) const {
    values.clear();
    if (endsInBlock()) {
        closeBlocks(settings_, values);
    }
}

void DocumentBlocks::writeEnd(LineSink& lines) const {
    StretchValues values;
    makeEnd(values);
    writeBlockLines(values, lines);
}

void makeBlocks(const DocumentBlocks& blocks,
                const std::function<void(const StretchValues&)>& take) {
    // One stretch's values at a time, made again in the same room.
    StretchValues values;
    for (std::size_t stretch = 0; stretch < blocks.stretchCount(); ++stretch) {
        blocks.makeStretch(stretch, values);
        take(values);
    }
    blocks.makeEnd(values);
    take(values);
}

void writeBlocks(const DocumentBlocks& blocks, LineSink& lines) {
    makeBlocks(blocks, [&](const StretchValues& values) { writeBlockLines(values, lines); });
}

void DocumentOutput::writeBlocks(const DocumentBlocks& blocks) {
    dz::writeBlocks(blocks, *this);
}

void emitBlocks(const BlockSettings& settings, const elf::FunctionTable& functions,
                const CodeWords& code, LineSink& lines) {
    writeBlocks(DocumentBlocks(settings, functions, code), lines);
}

} // namespace dz
