#pragma once

#include "byte_reader.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace dz {

struct SectionInfo {
    std::string name; // cut at a few dozen characters
    std::uint32_t flags = 0;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

struct FunctionSymbol {
    std::string name; // cut at a few dozen characters
    std::uint32_t address = 0;
    std::uint8_t info = 0;
    std::uint8_t other = 0;
    bool recognised = false; // a global function the conversion gives a row
};

// What the relocation warnings look at, read the way the conversion reads the
// file (sections by name, the first of each name winning) but with every name
// and loop bounded, so a hostile file costs no more than its size.
struct ElfOverview {
    std::uint16_t machine = 0;
    std::vector<SectionInfo> sections;
    std::uint32_t textIndex = 0; // 0: not found
    std::uint32_t symtabIndex = 0;
    std::uint32_t strtabIndex = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t textSize = 0;
    std::vector<FunctionSymbol> functions; // STT_FUNC symbols, in table order
};

ElfOverview readElfOverview(ByteReader& reader);

} // namespace dz
