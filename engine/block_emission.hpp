#pragma once

#include "engine/base/block_keyword.hpp"
#include "engine/base/conversion_mode.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/document/stretch_values.hpp"
#include "engine/elf/elf_file.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dz {

struct BlockSettings {
    ConversionMode mode = ConversionMode::Merge;
    BlockKeyword keyword = BlockKeyword::Csub;
    Text baseName;
    std::uint32_t entryOffset = 0; // the Merge block's offset word
};

// The code section's words as the file holds them.
struct CodeWords {
    std::uint32_t start = 0;             // the address of the first word
    std::span<const std::uint8_t> bytes; // a last word cut short reads zeros
};

// The section's bytes in the file: its size rounded up to whole words, cut
// at the end of the file.
CodeWords codeWords(const elf::ElfFile& file);

// How many characters the blocks take.
DocumentSize documentSize(const BlockSettings& settings, const elf::FunctionTable& functions,
                          const CodeWords& code);

// Walks the code's words and writes the blocks' lines, stretch by stretch.
void emitBlocks(const BlockSettings& settings, const elf::FunctionTable& functions,
                const CodeWords& code, LineSink& lines);

// A stretch of the walk that can be made apart from the others: its words,
// the function starts among them, and how the walk stands at its first word.
// Each begins at a function's start or at the start of a row.
struct Stretch {
    std::uint64_t firstWord = 0;
    std::uint64_t endWord = 0;
    std::size_t firstStart = 0; // into the plan's starts
    std::size_t endStart = 0;
    std::size_t row = 0;  // the table row of the function the walk is in
    bool inBlock = false; // Join: a block was opened before the stretch
};

// The walk cut into stretches, which make all the blocks when emitted in
// their order, followed by closeBlocks.
struct BlockPlan {
    std::vector<std::uint64_t> starts; // the function starts, in walk order
    std::vector<Stretch> stretches;
};

inline constexpr std::uint64_t allWords = ~std::uint64_t{0};

// A stretch's words, made into values and then lines at once: small enough
// that its values stay in the cache, large enough to be one piece of work
// for a thread. Shorter stretches make more of them, each handed from thread
// to thread and written on its own, which costs more than it spreads
// (docs/performance.md).
inline constexpr std::uint64_t blockStretchWords = std::uint64_t{1} << 15;

// Stretches of about stretchWords words each (allWords: one stretch).
BlockPlan planBlocks(const elf::FunctionTable& functions, const CodeWords& code,
                     std::uint64_t stretchWords);

// Adds the parts of one stretch of the plan to the values.
void emitStretch(const BlockSettings& settings, const elf::FunctionTable& functions,
                 const CodeWords& code, const BlockPlan& plan, const Stretch& stretch,
                 StretchValues& piece);

// Adds the END line of the last block, after the last stretch.
void closeBlocks(const BlockSettings& settings, StretchValues& piece);

// The blocks of one document, planned in stretches that can be made apart
// from each other, on any thread, each with values and a sink of its own:
// the stretches' lines in their order, then the last END line, make the
// blocks. Holds views of the functions and the code, which outlive it.
class DocumentBlocks {
  public:
    DocumentBlocks(const BlockSettings& settings, const elf::FunctionTable& functions,
                   const CodeWords& code, std::uint64_t stretchWords = blockStretchWords)
        : settings_(settings), functions_(functions), code_(code),
          plan_(planBlocks(functions, code, stretchWords)) {}

    std::size_t stretchCount() const { return plan_.stretches.size(); }
    // Makes the stretch's values in place of those in values.
    void makeStretch(std::size_t stretch, StretchValues& values) const;
    // The same, then writes their lines.
    void writeStretch(std::size_t stretch, StretchValues& values, LineSink& lines) const;
    // The END line of the last block, if any block was opened, in place of
    // the values in values.
    void makeEnd(StretchValues& values) const;
    void writeEnd(LineSink& lines) const;

  private:
    bool endsInBlock() const;

    BlockSettings settings_;
    const elf::FunctionTable& functions_;
    CodeWords code_;
    BlockPlan plan_;
};

// Makes the stretches' values one after the other, then the last END line,
// and hands each to take.
void makeBlocks(const DocumentBlocks& blocks,
                const std::function<void(const StretchValues&)>& take);

// Writes the stretches' lines one after the other, then the last END line.
void writeBlocks(const DocumentBlocks& blocks, LineSink& lines);

} // namespace dz
