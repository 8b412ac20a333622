#include "engine/findings/linker_stubs.hpp"

#include <string_view>

namespace dz {

namespace {

constexpr std::string_view stubPrefix = ".pic.";

// Whether any word of the function, from its start up to the next function,
// may read $t9 or $gp.
bool mayReadCallRegisters(const ExaminedProgram& program, const elf::ElfFunction& routine) {
    for (std::uint32_t at = routine.address;
         program.inText(at) && program.functionCovering(at) == &routine; at += 4) {
        std::optional<std::uint32_t> word = program.wordAt(at);
        if (!word) {
            return true;
        }
        if (mayReadRegister(*word, callAddressRegister) || mayReadRegister(*word, globalPointer)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isHarmlessLinkerStub(const ExaminedProgram& program, std::uint32_t luiAddress,
                          std::uint32_t luiWord, const CompletedAddress& completed) {
    if (rtOf(luiWord) != callAddressRegister || completed.holder != callAddressRegister ||
        completed.how != "addiu" || completed.at != luiAddress + 4 ||
        completed.address != completed.at + 4) {
        return false;
    }
    const elf::ElfFunction* stub = program.functionCovering(luiAddress);
    const elf::ElfFunction* routine = program.elf().functionAt(completed.address);
    if (!stub || !routine || stub->address != luiAddress || !stub->name.starts_with(stubPrefix) ||
        stub->name.substr(stubPrefix.size()) != routine->name) {
        return false;
    }
    return !mayReadCallRegisters(program, *routine);
}

} // namespace dz
