#include "engine/findings/float_rules.hpp"

#include "engine/elf/gnu_attributes.hpp"
#include "engine/findings/address_and_name_text.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <optional>

namespace dz {

namespace {

std::string mnemonic(std::uint32_t word) {
    switch (opcodeOf(word)) {
    case lwc1Opcode:
        return "lwc1";
    case ldc1Opcode:
        return "ldc1";
    case swc1Opcode:
        return "swc1";
    case sdc1Opcode:
        return "sdc1";
    case cop1xOpcode:
        return "a COP1X instruction";
    default:
        break;
    }
    static const char* const arithmetic[] = {"add",  "sub", "mul", "div",
                                             "sqrt", "abs", "mov", "neg"};
    static const char* const moves[] = {"mfc1", nullptr, "cfc1", nullptr, "mtc1", nullptr, "ctc1"};
    std::uint32_t format = rsOf(word);
    std::uint32_t function = functionOf(word);
    if (format < 7 && moves[format]) {
        return moves[format];
    }
    const char* letters = "sd..wl";
    if (format >= 16 && format <= 21 && letters[format - 16] != '.' && function < 8) {
        return std::string(arithmetic[function]) + "." + letters[format - 16];
    }
    return "a COP1 instruction";
}

// Whether the GNU attributes say the object files were compiled for hard
// float, as gcc marks them unless told -msoft-float.
bool compiledForHardFloat(const ExaminedProgram& program) {
    std::optional<std::uint64_t> abi = elf::floatAbi(program.elf());
    return abi && *abi != elf::anyFloatAbi && *abi != elf::softFloatAbi;
}

} // namespace

bool isFloatInstruction(const ExaminedProgram&, std::uint32_t, std::uint32_t) {
    return true;
}

std::string floatInstructionMessage(const ExaminedProgram& program, std::uint32_t address,
                                    std::uint32_t word) {
    const std::string needsUnit = " needs a floating-point unit, which M4K cores lack";
    const elf::ElfFunction* function = program.functionCovering(address);
    if (function && isLibgcc(*function)) {
        return mnemonic(word) + " in libgcc's " + printable(function->name) + needsUnit +
               ": Debian's libgcc is built for hard float; link soft-float routines built with "
               "-msoft-float instead, or use integer arithmetic";
    }
    const std::string routines = "link soft-float routines built for it (Debian's libgcc uses "
                                 "the FPU), or use integer arithmetic; a FLOAT argument comes to "
                                 "the function by address";
    if (compiledForHardFloat(program)) {
        return mnemonic(word) + needsUnit +
               ": the code was compiled for hard float (.gnu.attributes); compile with "
               "-msoft-float and " +
               routines;
    }
    return mnemonic(word) + needsUnit + "; " + routines;
}

} // namespace dz
