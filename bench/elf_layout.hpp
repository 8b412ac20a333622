#pragma once

// Lays out the ELF32 little-endian file of a synthetic program as a linker
// would: the code section, its symbol table and the tables of names, each
// marked as a linker marks it, so that objcopy reads the file too.

#include <cstdint>
#include <string>
#include <vector>

namespace dz::bench {

struct FunctionSymbol {
    std::string name;
    std::uint32_t address = 0;
};

std::vector<std::uint8_t> elfFile(std::uint32_t codeAddress,
                                  const std::vector<std::uint32_t>& words,
                                  const std::vector<FunctionSymbol>& functions);

} // namespace dz::bench
