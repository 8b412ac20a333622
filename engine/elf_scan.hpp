#pragma once

#include "engine/elf/elf_file.hpp"
#include "engine/ports.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dz {

// The section values the scan keeps for the rest of a run.
struct ElfLayout {
    std::uint32_t textIndex = 0; // 0: not found
    std::uint32_t symtabIndex = 0;
    std::uint32_t strtabIndex = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t textSize = 0;
    std::uint32_t symbolCount = 0;
    std::optional<std::uint32_t> mainAddress; // of the last symbol named "main"
};

struct FunctionEntry {
    std::uint32_t address = 0;
    // The name's 8-bit characters where they stand in the input, which the
    // table must not outlive: a hundred thousand names are not copied.
    std::string_view name;
};

// The global functions by address, those at one address in symbol-table
// order.
using FunctionTable = std::vector<FunctionEntry>;

struct ScanResult {
    ElfLayout layout;
    FunctionTable functions;
};

// The code section and the recognised functions of the file, each listed in
// the log. The functions' names stand in the file's bytes.
ScanResult scanElf(const ElfFile& file, LogView& log);

} // namespace dz
