#pragma once

// The rule for floating-point code, which needs a floating-point unit the
// processors the blocks run on (M4K cores) lack. gcc marks every object file
// with its float ABI, also those without a float: the mark alone says
// nothing about the code, but tells the fix for code that has floats.

#include "engine/findings/finding_rules.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <cstdint>
#include <string>

namespace dz {

// The major opcodes of COP1, COP1X and the FPU's loads and stores (lwc1,
// ldc1, swc1, sdc1).
inline constexpr std::uint64_t floatOpcodes = opcodeBit(cop1Opcode) | opcodeBit(cop1xOpcode) |
                                              opcodeBit(lwc1Opcode) | opcodeBit(ldc1Opcode) |
                                              opcodeBit(swc1Opcode) | opcodeBit(sdc1Opcode);
bool isFloatInstruction(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string floatInstructionMessage(const ExaminedProgram& program, std::uint32_t address,
                                    std::uint32_t word);

} // namespace dz
