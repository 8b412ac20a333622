#pragma once

// The GNU attributes (.gnu.attributes) with which gcc marks each object file,
// as far as the conversion asks about them: the float ABI.

#include "engine/elf/elf_file.hpp"

#include <cstdint>
#include <optional>

namespace dz::elf {

// Values of the float ABI other than these say hard float.
inline constexpr std::uint64_t anyFloatAbi = 0;
inline constexpr std::uint64_t softFloatAbi = 3;

// The float ABI the first .gnu.attributes section names in its file-wide
// part, if any; a section cut short reads as far as the file goes.
std::optional<std::uint64_t> floatAbi(const ElfFile& file);

} // namespace dz::elf
