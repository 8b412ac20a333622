#pragma once

#include "tests/support/elf_bytes.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dz::emulation {

// A section's words as the compiler left them (the .text words with their
// calls not rewritten), and the address they were linked for.
struct LinkedCode {
    std::uint32_t address;
    std::vector<std::uint32_t> words;
};

LinkedCode linkedSection(const test::Bytes& elf, std::string_view name);

inline LinkedCode linkedCode(const test::Bytes& elf) {
    return linkedSection(elf, ".text");
}

} // namespace dz::emulation
