#include "engine/block_emission.hpp"

#include "engine/byte_reader.hpp"
#include "engine/code_addresses.hpp"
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
    for (std::size_t row = 0; row < functions.size(); ++row) {
        std::uint32_t offset =
            functions[row].address - textStart; // the walk's addresses wrap the same way
        if (offset % 4 == 0 && offset / 4 < wordCount) {
            starts.push_back(std::uint64_t{offset / 4} << 32 | row);
        }
    }
    sortKeys(starts);
    return starts;
}

class Walk {
  public:
    Walk(const BlockSettings& settings, const FunctionTable& functions, LineSink& lines)
        : settings_(settings), functions_(functions), lines_(lines) {
        dropsWords_ = dropsWordsOf(0);
    }

    void startFunction(std::size_t row) {
        flush();
        dropsWords_ = dropsWordsOf(row);
        TextView name = functions_[row].name;
        if (settings_.mode == ConversionMode::Merge) {
            if (!started_) {
                write({settings_.keywords.open, settings_.baseName});
                write({indent, wordText(settings_.entryOffset)});
            }
            write({indent, u"'", name});
        } else if (name != u"main") {
            if (headerWritten_) {
                write({settings_.keywords.close});
                write({u"'"});
            }
            write({settings_.keywords.open, name});
            write({indent, u"00000000"});
            headerWritten_ = true;
        }
        started_ = true;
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

    void finish() {
        flush();
        write({settings_.keywords.close});
    }

  private:
    // main is a dummy in Join: its words are dropped. An empty table counts
    // as a row not named "main".
    bool dropsWordsOf(std::size_t row) const {
        return settings_.mode == ConversionMode::Join && row < functions_.size() &&
               functions_[row].name == u"main";
    }

    // A line of these pieces, made in one buffer: a program may have a
    // hundred thousand functions.
    void write(std::initializer_list<TextView> pieces) {
        line_.clear();
        for (TextView piece : pieces) {
            line_ += piece;
        }
        lines_.writeLine(line_);
    }

    void flush() {
        if (pending_ > 0) {
            lines_.writeRow(std::span(row_.data(), pending_));
            pending_ = 0;
        }
    }

    const BlockSettings& settings_;
    const FunctionTable& functions_;
    LineSink& lines_;
    Text line_;
    std::array<std::uint32_t, wordsPerRow> row_{};
    std::size_t pending_ = 0;
    bool dropsWords_ = false; // for the words of the row being walked
    bool started_ = false;
    bool headerWritten_ = false;
};

} // namespace

std::size_t documentEstimate(const BlockSettings& settings, const FunctionTable& functions,
                             const CodeWords& code) {
    std::size_t words = (code.bytes.size() + 3) / 4;
    std::size_t size = 128 + 2 * (settings.keywords.open.size() + settings.baseName.size());
    size += words * 9 + (words / wordsPerRow + 1) * (indent.size() + 2);
    for (const FunctionEntry& function : functions) {
        size += 2 * function.name.size() + 48;
    }
    return size;
}

BlockKeywords blockKeywords(bool csubSelected) {
    if (csubSelected) {
        return {u"CSUB ", u"END CSUB"};
    }
    return {u"CFUNCTION ", u"END CFUNCTION"};
}

CodeWords codeWords(const ElfLayout& layout, std::span<const std::uint8_t> file) {
    std::uint64_t offset = std::min<std::uint64_t>(layout.textOffset, file.size());
    std::uint64_t wholeWords = (std::uint64_t{layout.textSize} + 3) / 4 * 4;
    return {layout.textStart, file.subspan(offset, std::min(wholeWords, file.size() - offset))};
}

void emitBlocks(const BlockSettings& settings, const FunctionTable& functions,
                const CodeWords& code, LineSink& lines) {
    std::uint64_t wordCount = (code.bytes.size() + 3) / 4;
    std::vector<FunctionStart> starts = functionStarts(functions, code.start, wordCount);
    ByteReader reader(code.bytes);
    Walk walk(settings, functions, lines);
    std::uint64_t index = 0;
    for (auto next = starts.begin();; ++next) {
        std::uint64_t end = next == starts.end() ? wordCount : wordIndexOf(*next);
        // The walk's addresses wrap at 32 bits, as the table's do.
        walk.addWords(reader, end - index, code.start + static_cast<std::uint32_t>(index * 4),
                      code.start);
        index = end;
        if (next == starts.end()) {
            break;
        }
        walk.startFunction(rowOf(*next));
    }
    walk.finish();
}

} // namespace dz
