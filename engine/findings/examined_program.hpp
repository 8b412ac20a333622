#pragma once

#include "engine/block_emission.hpp"
#include "engine/byte_reader.hpp"
#include "engine/elf32.hpp"
#include "engine/findings/upper_half_targets.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// Its name stands in the input, which outlives the examination: a large
// program's table takes no copy of a hundred thousand names.
struct FunctionSymbol {
    std::string_view name; // cut at elf32::nameLimit characters
    std::uint32_t address = 0;
    std::uint8_t other = 0;
    bool recognised = false; // the conversion gives it a block or a comment line
};

bool isCompressed(const FunctionSymbol& function);

// What the examination looks at: the sections and the STT_FUNC symbols, read
// as the scan reads them.
struct ElfModel {
    elf32::Header header;
    elf32::SectionTable table;
    std::vector<FunctionSymbol> functions; // in table order
    std::uint32_t droppedFunctions = 0;    // global functions after a name beyond the file
    std::uint32_t droppedFromEntry = 0;
};

// The program as the finding rules ask about it: its functions by address,
// the blocks they open and the sections a lui may point into.
class ExaminedProgram {
  public:
    ExaminedProgram(std::span<const std::uint8_t> bytes, ConversionMode mode);
    ExaminedProgram(const ExaminedProgram&) = delete;
    ExaminedProgram& operator=(const ExaminedProgram&) = delete;

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const ElfModel& elf() const { return elf_; }
    ConversionMode mode() const { return mode_; }
    std::uint32_t textStart() const { return textStart_; }
    std::uint32_t textSize() const { return textSize_; }
    const UpperHalfTargets& upperHalves() const { return upperHalves_; }
    // The recognised functions at a word of .text, in address order.
    const std::vector<const FunctionSymbol*>& blockStarts() const { return blockStarts_; }
    const std::vector<std::uint32_t>& blockStartAddresses() const { return blockStartAddresses_; }

    bool startsWord(std::uint32_t address) const {
        std::uint32_t offset = address - textStart_;
        return offset % 4 == 0 && offset < textSize_;
    }
    bool inText(std::uint32_t address) const { return address - textStart_ < textSize_; }

    // The function the address lies in, if any: the nearest one at or below it.
    const FunctionSymbol* owner(std::uint32_t address) const;
    std::string_view ownerOf(std::uint32_t address) const;
    // " (name)" of the function the address lies in, or nothing.
    std::string ownerName(std::uint32_t address) const;
    // " (name)" of the function that begins at the address, or nothing.
    std::string named(std::uint32_t address) const;
    // The Join block the address lies in: the last of the recognised functions
    // at or below it, whose block runs to the next one; the first block holds
    // the code ahead of it.
    const FunctionSymbol* blockOf(std::uint32_t address) const;

  private:
    void findFunctionsByAddress();

    std::span<const std::uint8_t> bytes_;
    ConversionMode mode_;
    ElfModel elf_;
    std::uint32_t textStart_ = 0;
    std::uint32_t textSize_ = 0;
    std::vector<const FunctionSymbol*> byAddress_;
    std::vector<const FunctionSymbol*> blockStarts_;
    std::vector<std::uint32_t> blockStartAddresses_; // theirs, in the same order
    UpperHalfTargets upperHalves_;
};

} // namespace dz
