#include "engine/elf_scan.hpp"

#include "engine/elf32.hpp"
#include "engine/hex_text.hpp"
#include "engine/threads.hpp"

#include <algorithm>
#include <cstring>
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
void logFunction(LogView& log, Text& line, std::uint32_t address, TextView name) {
    constexpr TextView before = u"'  ";
    constexpr TextView between = u"  ";
    line.resize(before.size() + 8 + between.size() + name.size());
    char16_t* at = std::copy(before.begin(), before.end(), line.data());
    at = std::copy(between.begin(), between.end(), putWordDigits(at, address));
    std::copy(name.begin(), name.end(), at);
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
        reader.readName(function.name);
        const Text& name = function.name;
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
        if (name == TextView(u"main")) {
            scan.layout.mainAddress = function.address;
        }
    }
}

// A part of the symbol table read on a thread of its own, and what a first
// look through it found.
struct SymbolPart {
    std::uint32_t first = 0;
    std::uint32_t end = 0;         // cut where the entries leave the file or a name does
    bool cut = false;              // no entry after it is read
    bool overBudget = false;       // its names took more than its share of the budget
    std::size_t functions = 0;     // the functions it lists
    std::size_t firstFunction = 0; // where they go in the table
};

// Counts the part's functions and the length of their names, stopping where
// the walk in one pass would, or once the names pass the part's share of the
// budget: a damaged table is then read in one pass, which tells where.
void countPart(ByteReader reader, const elf32::SymbolTable& symbols, std::uint64_t share,
               SymbolPart& part) {
    std::uint64_t names = 0;
    for (std::uint32_t b = part.first; b < part.end; ++b) {
        if (!elf32::entryInFile(symbols, b, reader)) {
            part.end = b;
            part.cut = true;
            return;
        }
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        if (reader.fileLength() < symbol.nameOffset) {
            part.end = b;
            part.cut = true;
            return;
        }
        reader.seek(symbol.nameOffset);
        if (elf32::countsAsFunction(symbol.info, reader.readU8())) {
            ++part.functions;
            names += reader.nameLengthAt(symbol.nameOffset, share - names + 1);
            if (names > share) {
                part.overBudget = true;
                return;
            }
        }
    }
}

// Reads the part's functions into their places in the table.
void readPart(ByteReader reader, const elf32::SymbolTable& symbols, const SymbolPart& part,
              FunctionTable& functions) {
    std::size_t at = part.firstFunction;
    for (std::uint32_t b = part.first; b < part.end; ++b) {
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        reader.seek(symbol.nameOffset);
        if (elf32::countsAsFunction(symbol.info, reader.readU8())) {
            FunctionEntry& function = functions[at++];
            function.address = symbol.value;
            reader.seek(symbol.nameOffset);
            reader.readName(function.name);
        }
    }
}

// The table as readSymbols makes it, read in parts on several threads: for
// a log that takes no lines, which would want them in order. False, having
// read nothing, for a table too small to share out, a damaged one, or when
// the system gives no threads.
bool readSymbolsInParts(const ByteReader& reader, const elf32::SymbolTable& symbols,
                        std::uint32_t entriesPerPart, ScanResult& scan) {
    std::uint32_t count = elf32::entriesInFile(symbols, reader);
    std::size_t parts = std::min<std::size_t>(workThreads(), count / std::max(entriesPerPart, 1u));
    if (parts < 2) {
        return false;
    }
    std::vector<SymbolPart> shares(parts);
    for (std::size_t k = 0; k < parts; ++k) {
        shares[k].first = static_cast<std::uint32_t>(std::uint64_t{count} * k / parts);
        shares[k].end = static_cast<std::uint32_t>(std::uint64_t{count} * (k + 1) / parts);
    }
    std::uint64_t share = nameBudget(reader) / parts;
    if (!runTogether(parts, [&](std::size_t k) { countPart(reader, symbols, share, shares[k]); })) {
        return false;
    }
    std::size_t functions = 0;
    std::size_t used = 0;
    while (used < parts) {
        SymbolPart& part = shares[used++];
        if (part.overBudget) {
            return false;
        }
        part.firstFunction = functions;
        functions += part.functions;
        if (part.cut) {
            break;
        }
    }
    scan.functions.resize(functions);
    auto read = [&](std::size_t k) { readPart(reader, symbols, shares[k], scan.functions); };
    if (!runTogether(used, read)) {
        for (std::size_t k = 0; k < used; ++k) {
            read(k);
        }
    }
    auto main = std::find_if(scan.functions.rbegin(), scan.functions.rend(),
                             [](const FunctionEntry& f) { return f.name == TextView(u"main"); });
    if (main != scan.functions.rend()) {
        scan.layout.mainAddress = main->address;
    }
    return true;
}

} // namespace

ScanResult scanElf(ByteReader& reader, LogView& log, std::uint32_t entriesPerPart) {
    ScanResult scan;
    log.appendLine(u"'  Functions found:");
    log.appendLine(u"'  Address    Function");
    elf32::SymbolTable symbols = readSections(reader, scan.layout);
    if (log.takesLines() || !readSymbolsInParts(reader, symbols, entriesPerPart, scan)) {
        readSymbols(reader, symbols, scan, log);
    }
    return scan;
}

} // namespace dz
