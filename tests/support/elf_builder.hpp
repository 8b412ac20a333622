#pragma once

// Builds small ELF32 little-endian files for tests: a code section, a symbol
// table and its string table, laid out as a linker would.

#include <cstdint>
#include <string>
#include <vector>

namespace dz::test {

struct ElfSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::uint8_t info = 0x12; // global function
};

struct ElfSection {
    std::string name;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct ElfImage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t textOffset = 0; // where the first ".text" section's bytes are
};

std::vector<std::uint8_t> wordBytes(const std::vector<std::uint32_t>& words);

// Sections in the given order after the null section, then ".shstrtab"; the
// section headers come last.
ElfImage buildElf(const std::vector<ElfSection>& sections);

// The usual layout: .text at textAddress holding words, .symtab, .strtab.
ElfImage buildElf(std::uint32_t textAddress, const std::vector<std::uint32_t>& words,
                  const std::vector<ElfSymbol>& symbols);

// Overwrites the sh_size of section index in a file made by buildElf.
void setSectionSize(std::vector<std::uint8_t>& bytes, std::uint32_t index, std::uint32_t size);

std::vector<std::uint8_t> symbolTable(const std::vector<ElfSymbol>& symbols,
                                      std::vector<std::uint8_t>& stringTable);

} // namespace dz::test
