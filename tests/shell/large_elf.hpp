#pragma once

#include <cstdint>
#include <vector>

namespace dz::shell::testing {

// A MIPS32 little-endian ELF file whose .text of codeBytes (a multiple of
// 4096) holds functions of 1024 words, the last one "main", each calling the
// one before it with an absolute jal.
std::vector<std::uint8_t> largeElf(std::uint32_t codeBytes);

} // namespace dz::shell::testing
