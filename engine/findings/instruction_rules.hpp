#pragma once

// The rules that look at single words of the code: absolute jumps and calls
// that are not rewritten or are rewritten wrongly, and lui of addresses in
// the code or data.

#include "engine/findings/finding_rules.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <cstdint>
#include <string>

namespace dz {

bool isTailJump(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string tailJumpMessage(const ExaminedProgram& program, std::uint32_t address,
                            std::uint32_t word);

bool isCallOutsideWindow(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string callOutsideWindowMessage(const ExaminedProgram& program, std::uint32_t address,
                                     std::uint32_t word);

bool isWindowCallOutsideText(const ExaminedProgram& program, std::uint32_t address,
                             std::uint32_t word);
std::string windowCallOutsideTextMessage(const ExaminedProgram& program, std::uint32_t address,
                                         std::uint32_t word);

bool isFarCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string farCallMessage(const ExaminedProgram& program, std::uint32_t address,
                           std::uint32_t word);

bool isCrossBlockCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string crossBlockCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word);

bool isCompressedCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string compressedCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word);

bool mayLoadSectionAddress(const ExaminedProgram& program, std::uint32_t word);
bool loadsSectionAddress(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string sectionAddressMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word);

bool loadsJumpTable(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word);
std::string jumpTableMessage(const ExaminedProgram& program, std::uint32_t address,
                             std::uint32_t word);

} // namespace dz
