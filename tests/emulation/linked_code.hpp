#pragma once

#include "tests/support/elf_bytes.hpp"

#include <cstdint>
#include <vector>

namespace dz::emulation {

// The .text words as the compiler left them, calls not rewritten, and the
// address they were linked for.
struct LinkedCode {
    std::uint32_t address;
    std::vector<std::uint32_t> words;
};

LinkedCode linkedCode(const test::Bytes& elf);

} // namespace dz::emulation
