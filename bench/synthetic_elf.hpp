#pragma once

// A MIPS32 ELF32 little-endian file made up for measuring: a code section of a
// chosen size at 9D000000 holding a global function every 256 bytes, with a
// call (JAL into the section's window) among every 16 words.

#include <cstdint>
#include <vector>

namespace dz::bench {

std::vector<std::uint8_t> syntheticElf(std::uint32_t codeBytes);

} // namespace dz::bench
