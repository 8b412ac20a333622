#include "engine/findings/examined_program.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"

#include <algorithm>

namespace dz {

bool isCompressed(const elf::ElfFunction& function) {
    bool mips16 = (function.other & elf::mips16Mask) == elf::mips16Mark;
    bool microMips = (function.other & elf::microMipsMask) == elf::microMipsMark;
    return (function.address & 1) != 0 || mips16 || microMips;
}

bool isLibgcc(const elf::ElfFunction& function) {
    return (function.name.starts_with("__") &&
            (function.other & elf::visibilityMask) == elf::hiddenVisibility) ||
           function.name.starts_with(".pic.__");
}

ExaminedProgram::ExaminedProgram(const elf::ElfFile& file, ConversionMode mode)
    : elf_(file), mode_(mode), textStart_(file.text().address), textSize_(file.text().size),
      upperHalves_(file.sections()) {}

std::string_view ExaminedProgram::coveringName(std::uint32_t address) const {
    const elf::ElfFunction* function = functionCovering(address);
    return function ? shownName(function->name) : "";
}

std::string ExaminedProgram::coveringInParentheses(std::uint32_t address) const {
    const elf::ElfFunction* function = functionCovering(address);
    return function ? " (" + printable(function->name) + ")" : "";
}

std::string ExaminedProgram::startingInParentheses(std::uint32_t address) const {
    const elf::ElfFunction* function = elf_.functionAt(address);
    return function ? " (" + printable(function->name) + ")" : "";
}

const elf::FunctionEntry* ExaminedProgram::blockOf(std::uint32_t address) const {
    const elf::FunctionTable& starts = elf_.blockStarts();
    if (starts.empty()) {
        return nullptr;
    }
    auto after = std::upper_bound(
        starts.begin(), starts.end(), address,
        [](std::uint32_t a, const elf::FunctionEntry& s) { return a < s.address; });
    return after == starts.begin() ? &starts.front() : &*std::prev(after);
}

bool ExaminedProgram::leavesOut(std::uint32_t address) const {
    if (mode_ != ConversionMode::Join) {
        return false;
    }
    const elf::FunctionEntry* block = blockOf(address);
    return !block || elf::isEntryFunction(block->name);
}

} // namespace dz
