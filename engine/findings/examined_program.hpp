#pragma once

#include "engine/base/conversion_mode.hpp"
#include "engine/elf/elf_file.hpp"
#include "engine/findings/upper_half_targets.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

bool isCompressed(const elf::ElfFunction& function);
// Whether the function is one of libgcc's routines, which are hidden, or a
// stub the linker names after one.
bool isLibgcc(const elf::ElfFunction& function);

// The program as the finding rules ask about it: the ELF file, the mode,
// and the sections a lui may point into.
class ExaminedProgram {
  public:
    ExaminedProgram(const elf::ElfFile& file, ConversionMode mode);
    ExaminedProgram(const ExaminedProgram&) = delete;
    ExaminedProgram& operator=(const ExaminedProgram&) = delete;

    const elf::ElfFile& elf() const { return elf_; }
    ConversionMode mode() const { return mode_; }
    std::uint32_t textStart() const { return textStart_; }
    std::uint32_t textSize() const { return textSize_; }
    const UpperHalfTargets& upperHalves() const { return upperHalves_; }
    const elf::FunctionTable& blockStarts() const { return elf_.blockStarts(); }

    bool startsWord(std::uint32_t address) const { return elf_.startsWord(address); }
    bool inText(std::uint32_t address) const { return address - textStart_ < textSize_; }
    // The word of .text at the address, if the file holds it.
    std::optional<std::uint32_t> wordAt(std::uint32_t address) const {
        return elf_.textWordAt(address);
    }

    // The function the address lies in, if any: the nearest one at or below it.
    const elf::ElfFunction* functionCovering(std::uint32_t address) const {
        return elf_.functionCovering(address);
    }
    // Its name as the findings show it, or nothing.
    std::string_view coveringName(std::uint32_t address) const;
    // " (name)" of the function the address lies in, or nothing.
    std::string coveringInParentheses(std::uint32_t address) const;
    // " (name)" of the function that begins at the address, or nothing.
    std::string startingInParentheses(std::uint32_t address) const;
    // The Join block the address lies in: the last of the recognised functions
    // at or below it, whose block runs to the next one; the first block holds
    // the code ahead of it.
    const elf::FunctionEntry* blockOf(std::uint32_t address) const;
    // Whether the document leaves out the word at the address: Join drops
    // main's words, those ahead of main when it comes first, and all of
    // them when no function names a block.
    bool leavesOut(std::uint32_t address) const;

  private:
    const elf::ElfFile& elf_;
    ConversionMode mode_;
    std::uint32_t textStart_ = 0;
    std::uint32_t textSize_ = 0;
    UpperHalfTargets upperHalves_;
};

} // namespace dz
