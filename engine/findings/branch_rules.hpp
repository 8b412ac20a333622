#pragma once

// The rule for relative branches that leave their Join block: the interpreter
// places each block on its own, so a branch between them goes astray.

#include "engine/findings/finding_rules.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <cstdint>
#include <string>

namespace dz {

// beq, bne, blez, bgtz, their likely forms, and the regimm branches.
inline constexpr std::uint64_t branchOpcodes =
    opcodeBit(regimmOpcode) | opcodeBit(0x04) | opcodeBit(0x05) | opcodeBit(0x06) |
    opcodeBit(0x07) | opcodeBit(0x14) | opcodeBit(0x15) | opcodeBit(0x16) | opcodeBit(0x17);

bool mayBranchOutOfBlock(const ExaminedProgram& program, std::uint32_t word);
bool isCrossBlockBranch(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string crossBlockBranchMessage(const ExaminedProgram& program, std::uint32_t address,
                                    std::uint32_t word);

} // namespace dz
