#include "engine/findings/examined_program.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/finding_text.hpp"

#include <algorithm>

namespace dz {

bool isCompressed(const ElfFunction& function) {
    bool mips16 = (function.other & elf32::mips16Mask) == elf32::mips16Mark;
    bool microMips = (function.other & elf32::microMipsMask) == elf32::microMipsMark;
    return (function.address & 1) != 0 || mips16 || microMips;
}

bool isLibgcc(const ElfFunction& function) {
    return (function.name.starts_with("__") &&
            (function.other & elf32::visibilityMask) == elf32::hiddenVisibility) ||
           function.name.starts_with(".pic.__");
}

ExaminedProgram::ExaminedProgram(const ElfFile& file, ConversionMode mode)
    : elf_(file), mode_(mode), textStart_(file.text().address), textSize_(file.text().size),
      upperHalves_(file.sections) {}

std::string_view ExaminedProgram::coveringName(std::uint32_t address) const {
    const ElfFunction* function = functionCovering(address);
    return function ? shownName(function->name) : "";
}

std::string ExaminedProgram::coveringInParentheses(std::uint32_t address) const {
    const ElfFunction* function = functionCovering(address);
    return function ? " (" + printable(function->name) + ")" : "";
}

std::string ExaminedProgram::startingInParentheses(std::uint32_t address) const {
    const ElfFunction* function = elf_.functionAt(address);
    return function ? " (" + printable(function->name) + ")" : "";
}

const FunctionEntry* ExaminedProgram::blockOf(std::uint32_t address) const {
    const FunctionTable& starts = elf_.blockStarts;
    if (starts.empty()) {
        return nullptr;
    }
    auto after =
        std::upper_bound(starts.begin(), starts.end(), address,
                         [](std::uint32_t a, const FunctionEntry& s) { return a < s.address; });
    return after == starts.begin() ? &starts.front() : &*std::prev(after);
}

bool ExaminedProgram::leavesOut(std::uint32_t address) const {
    if (mode_ != ConversionMode::Join) {
        return false;
    }
    const FunctionEntry* block = blockOf(address);
    return !block || isEntryFunction(block->name);
}

} // namespace dz
