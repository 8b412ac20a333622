#pragma once

// The rules that name a mistake in the build with the flag that mends it:
// position-independent code, the C library's start-up code, a table of code
// addresses among the instructions, and names the conversion passes over.

#include "engine/findings/finding_rules.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <cstdint>
#include <string>

namespace dz {

// lui gp, the start of the sequence that sets $gp from $t9.
bool mayStartGlobalPointer(const ExaminedProgram& program, std::uint32_t word);
bool setsGlobalPointerFromCallAddress(const ExaminedProgram& program, std::uint32_t address,
                                      std::uint32_t word);
std::string positionIndependentMessage(const ExaminedProgram& program, std::uint32_t address,
                                       std::uint32_t word);

// The major opcodes MIPS32 leaves unused: a word with one is no instruction.
// 0x27 is the opcode of every word between 9C000000 and 9FFFFFFF, where the
// code is linked.
inline constexpr std::uint64_t unusedOpcodes =
    opcodeBit(0x18) | opcodeBit(0x19) | opcodeBit(0x1A) | opcodeBit(0x1B) | opcodeBit(0x1E) |
    opcodeBit(0x27) | opcodeBit(0x2C) | opcodeBit(0x2D) | opcodeBit(0x34) | opcodeBit(0x37) |
    opcodeBit(0x3B) | opcodeBit(0x3C) | opcodeBit(0x3F);
bool isCodeAddressWord(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string codeAddressWordMessage(const ExaminedProgram& program, std::uint32_t address,
                                   std::uint32_t word);

void findStartupCode(const ExaminedProgram& program, FileFindings& found);
void findUnnamedBlocks(const ExaminedProgram& program, FileFindings& found);

} // namespace dz
