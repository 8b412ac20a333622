#include "engine/findings/branch_rules.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"

namespace dz {

namespace {

// The regimm branches: bltz, bgez, their likely forms, and those that link.
bool isRegimmBranch(std::uint32_t word) {
    std::uint32_t rt = rtOf(word);
    return rt <= 3 || (rt >= 0x10 && rt <= 0x13);
}

// Counted in words from the delay slot.
std::uint32_t branchTarget(std::uint32_t address, std::uint32_t word) {
    return address + 4 + (signedImmediateOf(word) << 2);
}

} // namespace

bool mayBranchOutOfBlock(const ExaminedProgram& program, std::uint32_t word) {
    return program.mode() == ConversionMode::Join &&
           (opcodeOf(word) != regimmOpcode || isRegimmBranch(word));
}

bool isCrossBlockBranch(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    std::uint32_t target = branchTarget(address, word);
    return !program.inText(target) || program.blockOf(target) != program.blockOf(address);
}

std::string crossBlockBranchMessage(const ExaminedProgram& program, std::uint32_t address,
                                    std::uint32_t word) {
    std::uint32_t target = branchTarget(address, word);
    std::string start = "a branch to " + hex8(target) + program.coveringInParentheses(target) +
                        " from the block " + printable(program.blockOf(address)->name);
    if (!program.inText(target)) {
        return start + " leaves the code, so it goes astray wherever the block is placed";
    }
    const elf::FunctionEntry* into = program.blockOf(target);
    std::string where =
        elf::isEntryFunction(into->name)
            ? "main's words, which Join leaves out"
            : "the block " + printable(into->name) + ", and Join places each block on its own";
    std::string covering(program.coveringName(target));
    std::string fix = covering.ends_with(".cold") || covering.find(".cold.") != std::string::npos
                          ? "; compile with -fno-reorder-blocks-and-partition, or use Merge, "
                            "which keeps such branches working"
                          : "; Merge keeps such branches working";
    return start + " goes into " + where + ", so the branch goes astray" + fix;
}

} // namespace dz
