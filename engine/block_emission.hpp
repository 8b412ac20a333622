#pragma once

#include "engine/elf_scan.hpp"
#include "engine/ports.hpp"

#include <cstdint>
#include <span>

namespace dz {

enum class ConversionMode { Join = 0, Merge = 1 };

struct BlockKeywords {
    Text open;  // with its trailing blank: "CSUB "
    Text close; // "END CSUB"
};

BlockKeywords blockKeywords(bool csubSelected);

struct BlockSettings {
    ConversionMode mode = ConversionMode::Merge;
    BlockKeywords keywords;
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
CodeWords codeWords(const ElfLayout& layout, std::span<const std::uint8_t> file);

// About how many characters the blocks take.
std::size_t documentEstimate(const BlockSettings& settings, const FunctionTable& functions,
                             const CodeWords& code);

// Walks the code's words and writes the blocks into the lines.
void emitBlocks(const BlockSettings& settings, const FunctionTable& functions,
                const CodeWords& code, LineSink& lines);

} // namespace dz
