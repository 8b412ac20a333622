#include "engine/elf_scan.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/hex_text.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

ElfLayout layoutOf(const ElfFile& file) {
    ElfLayout layout;
    const elf32::SectionTable& table = file.sections;
    layout.textIndex = table.textIndex;
    layout.symtabIndex = table.symtabIndex;
    layout.strtabIndex = table.strtabIndex;
    const elf32::Section& text = file.text();
    layout.textStart = text.address;
    layout.textOffset = text.offset;
    layout.textSize = text.size;
    layout.symbolCount = elf32::symbolTable(table).count;
    return layout;
}

// "'  ADDRESS  name", made in one buffer for all: a program may have a hundred
// thousand functions.
void logFunction(LogView& log, Text& line, std::uint32_t address, std::string_view name) {
    constexpr TextView before = u"'  ";
    constexpr TextView between = u"  ";
    line.resize(before.size() + 8 + between.size());
    char16_t* at = std::copy(before.begin(), before.end(), line.data());
    std::copy(between.begin(), between.end(), putWordDigits(at, address));
    appendLatin1(line, name);
    log.appendLine(line);
}

// The functions before the end of the names' budget that give blocks.
bool takenIntoTable(const ElfFile& file, std::size_t k) {
    return file.functions[k].recognised &&
           (!file.nameBudgetEnd || k < file.nameBudgetEnd->function);
}

void listFunctions(const ElfFile& file, ScanResult& scan, LogView& log) {
    bool listed = log.takesLines();
    Text line;
    std::size_t end = file.nameBudgetEnd ? file.nameBudgetEnd->function : file.functions.size();
    std::size_t taken = 0;
    for (std::size_t k = 0; k < end; ++k) {
        const ElfFunction& function = file.functions[k];
        if (!function.recognised) {
            continue;
        }
        ++taken;
        if (listed) {
            logFunction(log, line, function.address, function.name);
        }
        if (isEntryFunction(function.name)) {
            scan.layout.mainAddress = function.address;
        }
    }
    if (file.nameBudgetEnd) {
        log.appendLine(u"'  The symbol table is damaged: its names add up to more than twice "
                       u"the file; the symbols from entry " +
                       decimalText(file.nameBudgetEnd->entry) + u" on were skipped");
    }
    scan.functions.reserve(taken);
    for (std::uint32_t k : file.byAddress) {
        if (takenIntoTable(file, k)) {
            scan.functions.push_back({file.functions[k].address, file.functions[k].name});
        }
    }
}

} // namespace

ScanResult scanElf(const ElfFile& file, LogView& log) {
    ScanResult scan;
    log.appendLine(u"'  Functions found:");
    log.appendLine(u"'  Address    Function");
    scan.layout = layoutOf(file);
    listFunctions(file, scan, log);
    return scan;
}

} // namespace dz
