#include "engine/elf_scan.hpp"

#include "engine/elf32.hpp"
#include "engine/hex_text.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

elf32::SymbolTable readSections(ByteReader& reader, ElfLayout& layout) {
    elf32::SectionTable table = elf32::readSectionTable(reader, elf32::readHeader(reader));
    layout.textIndex = table.textIndex;
    layout.symtabIndex = table.symtabIndex;
    layout.strtabIndex = table.strtabIndex;
    const elf32::Section& text = table.at(table.textIndex);
    layout.textStart = text.address;
    layout.textOffset = text.offset;
    layout.textSize = text.size;
    elf32::SymbolTable symbols = elf32::symbolTable(table);
    layout.symbolCount = symbols.count;
    return symbols;
}

// A sound file holds every name it lists, so listed names add up to less than
// the file; a damaged table can point every entry at one long name, and the
// log and document would grow with the square of the file.
std::uint64_t nameBudget(const ByteReader& reader) {
    return 2 * reader.fileLength();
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

void readSymbols(ByteReader& reader, const elf32::SymbolTable& symbols, ScanResult& scan,
                 LogView& log) {
    std::uint64_t budget = nameBudget(reader);
    bool listed = log.takesLines();
    Text line;
    scan.functions.reserve(elf32::mostEntriesRead(symbols, reader));
    for (std::uint32_t b = 0; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        if (reader.fileLength() < symbol.nameOffset) {
            break;
        }
        // The name is read only for a symbol it could list: reading every
        // name in full would cost the rest of the file per entry.
        reader.seek(symbol.nameOffset);
        if (!elf32::countsAsFunction(symbol.info, reader.readU8())) {
            continue;
        }
        FunctionEntry& function = scan.functions.emplace_back();
        reader.seek(symbol.nameOffset);
        function.name = reader.readName();
        std::string_view name = function.name;
        if (name.size() > budget) {
            log.appendLine(u"'  The symbol table is damaged: its names add up to more than twice "
                           u"the file; the symbols from entry " +
                           widenLatin1(std::to_string(b)) + u" on were skipped");
            scan.functions.pop_back();
            break;
        }
        budget -= name.size();
        function.address = symbol.value;
        if (listed) {
            logFunction(log, line, function.address, name);
        }
        if (name == "main") {
            scan.layout.mainAddress = function.address;
        }
    }
}

} // namespace

ScanResult scanElf(ByteReader& reader, LogView& log) {
    ScanResult scan;
    log.appendLine(u"'  Functions found:");
    log.appendLine(u"'  Address    Function");
    elf32::SymbolTable symbols = readSections(reader, scan.layout);
    readSymbols(reader, symbols, scan, log);
    return scan;
}

} // namespace dz
