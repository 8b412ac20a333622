#pragma once

// A large program for the window's timing runs: a code section of codeBytes
// (a multiple of 4096) at 9D000000 holding functions of 1024 words, the last
// one "main", each calling the one before it with an absolute jal.

#include <cstdint>
#include <vector>

namespace dz::shell::testing {

std::vector<std::uint8_t> largeElf(std::uint32_t codeBytes);

} // namespace dz::shell::testing
