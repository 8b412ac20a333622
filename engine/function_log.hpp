#pragma once

#include "engine/elf/elf_file.hpp"
#include "engine/run_ports.hpp"

namespace dz {

// Lists the recognised functions in the log, in symbol-table order, and
// says where a damaged table ended the list.
void logFunctions(const elf::ElfFile& file, LogView& log);

} // namespace dz
