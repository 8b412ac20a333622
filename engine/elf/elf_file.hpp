#pragma once

// The ELF file read once, before anything is made of it: its header, its
// sections and its function symbols. The scan, the emission and the
// examination take it; names stand in the input, which must outlive it.

#include "engine/elf/elf32.hpp"
#include "engine/text.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dz {

// A function symbol (STT_FUNC) of the symbol table, global or local.
struct ElfFunction {
    // Where it stands in the input: a recognised function's whole, another's
    // cut at elf32::nameLimit.
    std::string_view name;
    std::uint32_t address = 0;
    std::uint8_t info = 0;
    std::uint8_t other = 0;
    // A global function whose name does not begin with "_": it gives a block
    // or a comment line. The others only name the code they cover.
    bool recognised = false;
};

struct ElfFile {
    std::span<const std::uint8_t> bytes;
    elf32::Header header;
    elf32::SectionTable sections;
    // In table order, up to the first entry whose name lies beyond the file.
    std::vector<ElfFunction> functions;
    std::uint32_t droppedFromEntry = 0; // that entry
    std::uint32_t droppedFunctions = 0; // the global functions from there on
    // A sound file holds every name it lists, so the recognised functions'
    // names add up to less than the file; a damaged table can point every
    // entry at one long name. Names are read whole until they would pass
    // twice the file; from that function on, every name is cut at
    // elf32::nameLimit, and the document holds none of them.
    struct NameBudgetEnd {
        std::size_t function = 0; // into functions
        std::uint32_t entry = 0;  // in the symbol table
    };
    std::optional<NameBudgetEnd> nameBudgetEnd;
    // Indices into functions by address (bit 0 aside), those at one address
    // in table order: the emission and the examination both walk them so.
    std::vector<std::uint32_t> byAddress;

    const elf32::Section& text() const { return sections.at(sections.textIndex); }
    bool isMips() const { return header.machine == elf32::mipsMachine; }
};

// Reads the input as an ELF32 little-endian file without checking that it is
// one: a foreign or cut file reads as zeros.
ElfFile readElfFile(std::span<const std::uint8_t> bytes);

} // namespace dz
