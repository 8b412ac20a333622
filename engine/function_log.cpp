#include "engine/function_log.hpp"

#include "engine/document/row_text.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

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

} // namespace

void logFunctions(const elf::ElfFile& file, LogView& log) {
    log.appendLine(u"'  Functions found:");
    log.appendLine(u"'  Address    Function");
    if (log.takesLines()) {
        Text line;
        std::size_t end =
            file.nameBudgetEnd() ? file.nameBudgetEnd()->function : file.functions().size();
        for (std::size_t k = 0; k < end; ++k) {
            const elf::ElfFunction& function = file.functions()[k];
            if (function.recognised) {
                logFunction(log, line, function.address, function.name);
            }
        }
    }
    if (file.nameBudgetEnd()) {
        log.appendLine(u"'  The symbol table is damaged: its names add up to more than twice "
                       u"the file; the symbols from entry " +
                       decimalText(file.nameBudgetEnd()->entry) + u" on were skipped");
    }
}

} // namespace dz
