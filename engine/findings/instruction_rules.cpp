#include "engine/findings/instruction_rules.hpp"

#include "engine/code_addresses.hpp"
#include "engine/findings/finding_text.hpp"

namespace dz {

namespace {

constexpr std::int64_t balReach = 32767; // words, either way

std::uint32_t opcodeOf(std::uint32_t word) {
    return word >> 26;
}

// The address a j, jal or jalx at the address goes to: its 256 MiB region is
// that of the delay slot.
std::uint32_t jumpTarget(std::uint32_t address, std::uint32_t word) {
    return ((address + 4) & 0xF0000000) | ((word & 0x03FFFFFF) << 2);
}

std::string callText(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "jal " + hex8(target) + program.named(target);
}

// A jal into the window becomes a BAL: it must land in .text, within a BAL's
// reach and, in Join, in the caller's own block.
bool isWindowCallInText(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    return isWindowCall(word) && program.inText(jumpTarget(address, word));
}

// The BAL counts words from the one after its delay slot's address.
bool withinBalReach(std::uint32_t address, std::uint32_t target) {
    std::int64_t offset = (std::int64_t{target} - std::int64_t{address} - 4) / 4;
    return offset >= -balReach - 1 && offset <= balReach;
}

} // namespace

bool isTailJump(const ExaminedProgram&, std::uint32_t, std::uint32_t word) {
    return (word >> 20) == 0x0B4;
}

std::string tailJumpMessage(const ExaminedProgram& program, std::uint32_t address,
                            std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "j " + hex8(target) + program.named(target) +
           " is an absolute jump that is not rewritten, typically a tail call; compile with "
           "-fno-optimize-sibling-calls";
}

bool isCallOutsideWindow(const ExaminedProgram& program, std::uint32_t address,
                         std::uint32_t word) {
    if (opcodeOf(word) == jumpOpcode) {
        return !isTailJump(program, address, word);
    }
    return !isWindowCall(word);
}

std::string callOutsideWindowMessage(const ExaminedProgram& program, std::uint32_t address,
                                     std::uint32_t word) {
    bool call = opcodeOf(word) == callOpcode;
    std::string kind = call ? "jal " : "j ";
    std::string what = call ? "call" : "jump";
    std::uint32_t target = jumpTarget(address, word);
    std::string start = kind + hex8(target) + program.named(target);
    if (program.inText(target)) {
        std::uint32_t window = ((address + 4) & 0xF0000000) | 0x0D000000;
        return start + " is an absolute " + what +
               " that is not rewritten: its target lies in this code but outside the 4 MiB "
               "window " +
               hex8(window) + "-" + hex8(window + 0x3FFFFF) +
               " whose calls become branches; keep the code under 128 KiB";
    }
    return start + " leaves the block: an absolute " + what +
           " outside the code's own window is not rewritten";
}

bool isWindowCallOutsideText(const ExaminedProgram& program, std::uint32_t address,
                             std::uint32_t word) {
    return isWindowCall(word) && !program.inText(jumpTarget(address, word));
}

std::string windowCallOutsideTextMessage(const ExaminedProgram& program, std::uint32_t address,
                                         std::uint32_t word) {
    return callText(program, address, word) + " lies outside .text (" + hex8(program.textStart()) +
           "-" + hex8(program.textStart() + program.textSize() - 1) +
           "), yet is rewritten as a branch, which leaves the block; call only functions of this "
           "program";
}

bool isFarCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    return isWindowCallInText(program, address, word) &&
           !withinBalReach(address, jumpTarget(address, word));
}

std::string farCallMessage(const ExaminedProgram& program, std::uint32_t address,
                           std::uint32_t word) {
    std::int64_t distance = (std::int64_t{jumpTarget(address, word)} - std::int64_t{address}) / 4;
    return callText(program, address, word) + " is rewritten as a BAL, but its target is " +
           std::to_string(distance < 0 ? -distance : distance) +
           " words away, beyond the 32767 a BAL reaches; keep the code under 128 KiB, or place "
           "callers near their callees";
}

// The words Join leaves out, main's and those before it, call from no block.
bool isCrossBlockCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    if (program.mode() != ConversionMode::Join || !isWindowCallInText(program, address, word) ||
        !withinBalReach(address, jumpTarget(address, word))) {
        return false;
    }
    const ElfFunction* caller = program.blockOf(address);
    return caller && caller->name != "main" && program.blockOf(jumpTarget(address, word)) != caller;
}

std::string crossBlockCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word) {
    std::string from = callText(program, address, word) + " from the block " +
                       printable(program.blockOf(address)->name);
    const ElfFunction* callee = program.blockOf(jumpTarget(address, word));
    if (callee->name == "main" && jumpTarget(address, word) < callee->address) {
        return from + " calls code before main, which Join leaves out with main's words, so the "
                      "branch goes astray; Merge keeps such calls working";
    }
    if (callee->name == "main") {
        return from + " calls main, whose words Join leaves out, so the branch goes astray; Merge "
                      "keeps such calls working";
    }
    return from + " calls into the block " + printable(callee->name) +
           ": Join places each block on its own, so the branch goes astray; Merge keeps such "
           "calls working";
}

bool isCompressedCall(const ExaminedProgram&, std::uint32_t, std::uint32_t) {
    return true;
}

std::string compressedCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "jalx " + hex8(target) + program.named(target) +
           " is an absolute call into MIPS16 or microMIPS code that is not rewritten";
}

bool mayLoadSectionAddress(const ExaminedProgram& program, std::uint32_t word) {
    return program.upperHalves().mayReachSection(word & 0xFFFF);
}

bool loadsSectionAddress(const ExaminedProgram& program, std::uint32_t, std::uint32_t word) {
    return !program.upperHalves().sectionsReached(word & 0xFFFF).names.empty();
}

std::string sectionAddressMessage(const ExaminedProgram& program, std::uint32_t,
                                  std::uint32_t word) {
    const SectionsReached& reached = program.upperHalves().sectionsReached(word & 0xFFFF);
    return "lui " + hex8(word & 0xFFFF).substr(4) + " loads the upper half of an address in " +
           reached.names + ": absolute addressing, wrong once the block is moved" +
           (reached.data ? "; keep data in local variables" : "") +
           (reached.code ? "; call functions directly, not through their addresses" : "");
}

} // namespace dz
