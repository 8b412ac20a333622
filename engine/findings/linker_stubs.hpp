#pragma once

// The stubs the linker puts before a routine of position-independent code
// that non-PIC code calls (".pic.__divdi3"): lui and addiu load the
// routine's address into $t9, where such code expects it, and fall into the
// routine. The address is absolute, but harmless when the routine never
// reads $t9 or $gp, as Debian's libgcc routines for 64-bit integers do not.

#include "engine/findings/address_completion.hpp"
#include "engine/findings/examined_program.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <cstdint>

namespace dz {

// Whether the lui at the address and what completes it are such a stub, and
// the routine it falls into never reads $t9 or $gp.
bool isHarmlessLinkerStub(const ExaminedProgram& program, std::uint32_t luiAddress,
                          std::uint32_t luiWord, const CompletedAddress& completed);

// Whether the word may read the register: every field that can name a
// source counts, so a word that only writes it may count too.
constexpr bool mayReadRegister(std::uint32_t word, std::uint32_t reg) {
    std::uint32_t opcode = opcodeOf(word);
    if (opcode == jumpOpcode || opcode == callOpcode || opcode == compressedCallOpcode) {
        return false;
    }
    return rsOf(word) == reg || rtOf(word) == reg;
}

} // namespace dz
