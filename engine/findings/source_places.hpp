#pragma once

#include "engine/elf/elf_file.hpp"
#include "engine/findings/finding.hpp"

namespace dz {

// Gives each kept finding at an address the C file and line of that address,
// from the line tables that -g leaves in the ELF file (.debug_line). Reads
// nothing when no finding has an address or the file has no line tables.
void placeFindings(const elf::ElfFile& file, Findings& findings);

} // namespace dz
