#include "engine/findings/file_rules.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"

#include <algorithm>

namespace dz {

void findFileKind(const ExaminedProgram& program, FileFindings& found) {
    const elf::ElfFile& elf = program.elf();
    if (elf.sections().textIndex == 0) {
        found.add(FindingKind::FileKind, "no .text section: there is no code to convert");
    }
    if (elf.sections().symtabIndex == 0) {
        found.add(FindingKind::FileKind,
                  "no .symtab section (a stripped file?): no function is recognised");
    }
    if (elf.sections().strtabIndex == 0) {
        found.add(FindingKind::FileKind,
                  "no .strtab section (a stripped file?): the function names cannot be read");
    }
}

namespace {

// " (a, b, c)": the first data symbols in the section, by address, and how
// many more there are.
std::string variablesIn(const elf::ElfFile& elf, const elf::Section& section) {
    constexpr std::size_t named = 3;
    auto first = std::lower_bound(
        elf.objects().begin(), elf.objects().end(), section.address,
        [](const elf::ElfObject& object, std::uint32_t a) { return object.address < a; });
    std::string names;
    std::size_t count = 0;
    for (auto at = first; at != elf.objects().end() && at->address - section.address < section.size;
         ++at) {
        if (!at->name.empty() && ++count <= named) {
            names += (names.empty() ? "" : ", ") + printable(at->name);
        }
    }
    if (count > named) {
        names += " and " + std::to_string(count - named) + " more";
    }
    return names.empty() ? "" : " (" + names + ")";
}

} // namespace

void findDataSections(const ExaminedProgram& program, FileFindings& found) {
    for (const elf::Section& section : program.elf().sections().sections) {
        if (section.size > 0 && isDataSection(section.name)) {
            found.addMade(
                FindingKind::DataSection,
                [&] {
                    return hex8(section.address) + ": section " + printable(section.name) +
                           " holds " + std::to_string(section.size) + " bytes" +
                           variablesIn(program.elf(), section) +
                           " that are not in the output; avoid global and static "
                           "variables, string literals and constant tables";
                },
                section.address);
        }
    }
}

void findMissingMain(const ExaminedProgram& program, FileFindings& found) {
    if (program.mode() != ConversionMode::Merge) {
        return;
    }
    const std::vector<elf::ElfFunction>& functions = program.elf().functions();
    bool hasMain = std::any_of(functions.begin(), functions.end(), [](auto& f) {
        return f.recognised && elf::isEntryFunction(f.name);
    });
    if (!hasMain) {
        found.add(FindingKind::MissingMain,
                  hex8(program.textStart()) +
                      ": no function main: the offset word is 00000000, so the block is entered "
                      "at its first word",
                  program.textStart());
    }
}

void findDroppedFunctions(const ExaminedProgram& program, FileFindings& found) {
    const elf::ElfFile& elf = program.elf();
    if (elf.nameBudgetEnd()) {
        std::size_t left = 0;
        for (std::size_t k = elf.nameBudgetEnd()->function; k < elf.functions().size(); ++k) {
            left += elf.functions()[k].recognised;
        }
        found.add(FindingKind::DroppedFunctions,
                  "the symbol table is damaged: its names add up to more than twice the file, so "
                  "the " +
                      std::to_string(left) + " functions from symbol entry " +
                      std::to_string(elf.nameBudgetEnd()->entry) +
                      " on are left out of the conversion");
    }
    if (elf.dropped().count > 0) {
        found.add(FindingKind::DroppedFunctions,
                  "symbol entry " + std::to_string(elf.dropped().fromEntry) +
                      " names a string beyond the end of the file, outside the string table: " +
                      std::to_string(elf.dropped().count) +
                      " functions from there on are left out of the conversion");
    }
}

// Rows at one address keep table order; in Join the last takes the words.
void findSharedAddresses(const ExaminedProgram& program, FileFindings& found) {
    if (program.mode() != ConversionMode::Join) {
        return;
    }
    const elf::FunctionTable& starts = program.blockStarts();
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const elf::FunctionEntry& first = starts[k];
        const elf::FunctionEntry& next = starts[k + 1];
        if (first.address == next.address && !elf::isEntryFunction(first.name)) {
            found.addMade(
                FindingKind::SharedAddress,
                [&] {
                    return hex8(first.address) + " (" + printable(first.name) +
                           "): " + printable(first.name) + " and " + printable(next.name) +
                           " begin at one address: Join gives " + printable(first.name) +
                           " an empty block and the code to the last of them";
                },
                first.address, first.name);
        }
    }
}

void findCompressedFunctions(const ExaminedProgram& program, FileFindings& found) {
    for (const elf::ElfFunction& function : program.elf().functions()) {
        if (function.recognised && isCompressed(function)) {
            found.addMade(
                FindingKind::CompressedCode,
                [&] {
                    std::string odd = (function.address & 1) != 0
                                          ? "; its odd address never matches a word of the code"
                                          : "";
                    return hex8(function.address) + " (" + printable(function.name) +
                           "): MIPS16 or microMIPS code, which the block cannot run as MIPS32 "
                           "code" +
                           odd + "; compile without -mips16 and -mmicromips";
                },
                function.address, function.name);
        }
    }
}

// The first block holds the code ahead of the first function, but Join leaves
// it out when that function is main, whose words it drops, or when no
// function names a block.
void findCodeAhead(const ExaminedProgram& program, FileFindings& found) {
    std::uint32_t textStart = program.textStart();
    if (program.mode() != ConversionMode::Join || program.textSize() == 0) {
        return;
    }
    const elf::FunctionTable& starts = program.blockStarts();
    if (starts.empty()) {
        found.add(FindingKind::CodeAhead,
                  hex8(textStart) + program.coveringInParentheses(textStart) +
                      ": no function names a block, so Join leaves out all " +
                      std::to_string((std::uint64_t{program.textSize()} + 3) / 4) +
                      " words of code; give the code a global function (not static or weak, no "
                      "leading \"_\")",
                  textStart, program.coveringName(textStart));
        return;
    }
    const elf::FunctionEntry& first = starts.front();
    // With main the only global function, no order of the code gives the
    // code ahead of it a block.
    bool mainAlone = std::all_of(starts.begin(), starts.end(), [](const elf::FunctionEntry& s) {
        return elf::isEntryFunction(s.name);
    });
    if (mainAlone && first.address == textStart) {
        found.add(FindingKind::CodeAhead,
                  hex8(textStart) + program.coveringInParentheses(textStart) +
                      ": main is the only global function, so Join leaves out all " +
                      std::to_string((std::uint64_t{program.textSize()} + 3) / 4) +
                      " words of code and writes no block; Merge keeps them, or make global (not "
                      "static) the functions the BASIC program calls",
                  textStart, program.coveringName(textStart));
        return;
    }
    if (first.address == textStart || !elf::isEntryFunction(first.name)) {
        return;
    }
    std::string fix = mainAlone ? "main, the only global function, and Join leaves them out with "
                                  "main's words; Merge keeps them, or make global (not static) "
                                  "the functions the BASIC program calls"
                                : "main, the first function, and Join leaves them out with main's "
                                  "words; Merge keeps them, or define main last and compile with "
                                  "-fno-toplevel-reorder";
    found.add(FindingKind::CodeAhead,
              hex8(textStart) + program.coveringInParentheses(textStart) + ": " +
                  std::to_string((first.address - textStart) / 4) + " words of code stand before " +
                  fix,
              textStart, program.coveringName(textStart));
}

} // namespace dz
