#include "engine/findings/build_rules.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace dz {

namespace {

// addu gp,gp,t9: the callee's own address, in $t9, added to $gp.
constexpr std::uint32_t addGlobalPointerCallAddress = 0x0399E021;

// How far the sequence's words stand apart, and how far into the function
// a use of $gp is looked for.
constexpr std::uint32_t sequenceWords = 3;
constexpr std::uint32_t wordsUsingGlobalPointer = 64;

bool usesGlobalPointerAsBase(std::uint32_t word) {
    std::uint32_t opcode = opcodeOf(word);
    bool loadStoreOrAdd = opcode == addiuOpcode || (opcode >= 0x20 && opcode < 0x40);
    return loadStoreOrAdd && rsOf(word) == globalPointer;
}

// The address of the addu that completes the sequence, if the lui's is one.
std::optional<std::uint32_t> sequenceEnd(const ExaminedProgram& program, std::uint32_t address) {
    for (std::uint32_t k = 1; k <= sequenceWords; ++k) {
        if (program.wordAt(address + 4 * k) == addGlobalPointerCallAddress) {
            return address + 4 * k;
        }
    }
    return std::nullopt;
}

// The names of the C library's start-up code, which -nostdlib leaves out.
constexpr std::array<std::string_view, 6> startupNames = {
    "__start", "_start", "__libc_start_main", "frame_dummy", "__do_global_dtors_aux", "_init"};

bool isStartupName(std::string_view name) {
    return std::find(startupNames.begin(), startupNames.end(), name) != startupNames.end();
}

} // namespace

bool mayStartGlobalPointer(const ExaminedProgram&, std::uint32_t word) {
    return rtOf(word) == globalPointer;
}

// The sequence is harmless unless $gp is then used: what breaks is the
// address it gives once the block is moved.
bool setsGlobalPointerFromCallAddress(const ExaminedProgram& program, std::uint32_t address,
                                      std::uint32_t) {
    std::optional<std::uint32_t> end = sequenceEnd(program, address);
    if (!end) {
        return false;
    }
    const elf::ElfFunction* function = program.functionCovering(address);
    for (std::uint32_t k = 1; k <= wordsUsingGlobalPointer; ++k) {
        std::uint32_t at = *end + 4 * k;
        std::optional<std::uint32_t> word = program.wordAt(at);
        if (!word || program.functionCovering(at) != function) {
            return false;
        }
        if (usesGlobalPointerAsBase(*word)) {
            return true;
        }
    }
    return false;
}

std::string positionIndependentMessage(const ExaminedProgram& program, std::uint32_t address,
                                       std::uint32_t) {
    return "lui gp and the addu at " + hex8(*sequenceEnd(program, address)) +
           " set $gp from the function's own address in $t9, and the code reaches its data and "
           "functions through $gp (the GOT): position-independent code, wrong once the block is "
           "moved; compile with -mno-abicalls -fno-pic";
}

bool isCodeAddressWord(const ExaminedProgram& program, std::uint32_t, std::uint32_t word) {
    return word % 4 == 0 && program.inText(word);
}

std::string codeAddressWordMessage(const ExaminedProgram& program, std::uint32_t,
                                   std::uint32_t word) {
    return "the word " + hex8(word) + " is no instruction but the address of code in .text" +
           program.coveringInParentheses(word) +
           ": a table of code addresses, wrong once the block is moved; keep offsets from a "
           "label in the table (.word 2f - 1b) and add the address the code runs at, or branch";
}

void findStartupCode(const ExaminedProgram& program, FileFindings& found) {
    std::string names;
    const elf::ElfFunction* first = nullptr;
    for (const elf::ElfFunction& function : program.elf().functions()) {
        if (isStartupName(function.name) && program.inText(function.address)) {
            names += (names.empty() ? "" : ", ") + printable(function.name);
            if (!first || function.address < first->address) {
                first = &function;
            }
        }
    }
    if (!first) {
        return;
    }
    found.add(FindingKind::StartupCode,
              hex8(first->address) + " (" + printable(first->name) +
                  "): the C library's start-up code is linked in (" + names +
                  "), which a block cannot run and which fills it; compile and link with "
                  "-ffreestanding -nostdlib",
              first->address, first->name);
}

// Join names its blocks after the recognised functions, which leave out
// global functions whose names begin with "_": their code stays in the
// block before them, where the interpreter cannot call it by name.
// libgcc's routines and the start-up code are not the program's own.
void findUnnamedBlocks(const ExaminedProgram& program, FileFindings& found) {
    if (program.mode() != ConversionMode::Join) {
        return;
    }
    for (const elf::ElfFunction& function : program.elf().functions()) {
        if (function.info == elf::globalFunction && !function.recognised && !isLibgcc(function) &&
            !isStartupName(function.name) && program.startsWord(function.address)) {
            found.addMade(
                FindingKind::UnnamedBlock,
                [&] {
                    return hex8(function.address) + " (" + printable(function.name) +
                           "): a global function whose name begins with \"_\" gets no block "
                           "of its own in Join; its code stays in the block before it; rename "
                           "it without the leading \"_\"";
                },
                function.address, function.name);
        }
    }
}

} // namespace dz
