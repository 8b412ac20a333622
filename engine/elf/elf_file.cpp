#include "engine/elf/elf_file.hpp"

#include "engine/byte_reader.hpp"
#include "engine/elf/entry_function.hpp"
#include "engine/key_sort.hpp"

#include <algorithm>

namespace dz {

namespace {

// Past the first name beyond the file, counts the global functions left out.
void countDropped(ByteReader& reader, const elf32::SymbolTable& symbols, std::uint32_t from,
                  ElfFile& file) {
    file.droppedFromEntry = from;
    file.droppedEntryOffset = symbols.entry(from);
    for (std::uint32_t b = from; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
        file.droppedFunctions +=
            elf32::readSymbol(reader, symbols, b).info == elf32::globalFunction;
    }
}

// A recognised function's name is read whole, while the budget lasts; any
// other only as far as it is ever shown: reading every name in full would
// cost the rest of the file per entry.
std::string_view readFunctionName(ByteReader& reader, const elf32::SymbolEntry& symbol,
                                  std::uint32_t entry, ElfFile& file, std::uint64_t& budget) {
    reader.seek(symbol.nameOffset);
    bool whole = !file.nameBudgetEnd && elf32::countsAsFunction(symbol.info, reader.readU8());
    reader.seek(symbol.nameOffset);
    if (!whole) {
        return reader.readBoundedName(elf32::nameLimit);
    }
    std::string_view name = reader.readName();
    if (name.size() > budget) {
        file.nameBudgetEnd = ElfFile::NameBudgetEnd{file.functions.size(), entry,
                                                    elf32::symbolTable(file.sections).entry(entry)};
        return name.substr(0, elf32::nameLimit);
    }
    budget -= name.size();
    return name;
}

void readSymbols(ByteReader& reader, ElfFile& file) {
    std::uint64_t budget = 2 * reader.fileLength();
    elf32::SymbolTable symbols = elf32::symbolTable(file.sections);
    file.functions.reserve(elf32::mostEntriesRead(symbols, reader));
    for (std::uint32_t b = 0; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        if (reader.fileLength() < symbol.nameOffset) {
            countDropped(reader, symbols, b, file);
            return;
        }
        if ((symbol.info & 0x0F) == elf32::objectType) {
            file.objects.push_back(
                {elf32::boundedName(reader, symbol.nameOffset), symbol.value, symbol.size});
            continue;
        }
        if ((symbol.info & 0x0F) != elf32::functionType) {
            continue;
        }
        std::string_view name = readFunctionName(reader, symbol, b, file, budget);
        ElfFunction& function = file.functions.emplace_back();
        function.name = name;
        function.address = symbol.value;
        function.info = symbol.info;
        function.other = symbol.other;
        function.recognised = elf32::countsAsFunction(
            symbol.info, function.name.empty() ? 0 : static_cast<std::uint8_t>(function.name[0]));
    }
}

// Sorted as keys of the address above the table index, with no look through
// a pointer per comparison: a linker leaves the table far from address order.
std::vector<std::uint32_t> functionsByAddress(const std::vector<ElfFunction>& functions) {
    std::vector<std::uint64_t> keys;
    keys.reserve(functions.size());
    for (std::size_t k = 0; k < functions.size(); ++k) {
        keys.push_back(std::uint64_t{functions[k].address & ~1u} << 32 | k);
    }
    sortKeys(keys);
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (std::uint64_t key : keys) {
        order.push_back(static_cast<std::uint32_t>(key & 0xFFFFFFFF));
    }
    return order;
}

// Whether the function is read before the end of the names' budget, and so
// in the log and the document.
bool namedWhole(const ElfFile& file, std::size_t function) {
    return !file.nameBudgetEnd || function < file.nameBudgetEnd->function;
}

// The recognised functions at a word of .text among the first end ones,
// in address order. What the walk needs of each function is gathered in
// table order first: a linker leaves the table far from address order, and
// each look into it in address order would wait on the memory.
FunctionTable blockStartsAmong(const ElfFile& file, std::size_t end) {
    const std::vector<ElfFunction>& functions = file.functions;
    std::vector<bool> opensBlock(functions.size());
    std::size_t opening = 0;
    for (std::size_t k = 0; k < end; ++k) {
        opensBlock[k] = functions[k].recognised && file.startsWord(functions[k].address);
        opening += opensBlock[k];
    }
    FunctionTable starts;
    starts.reserve(opening);
    for (std::uint32_t k : file.byAddress) {
        if (opensBlock[k]) {
            starts.push_back({functions[k].address, functions[k].name});
        }
    }
    return starts;
}

// main's address, of the last recognised function of that name in the log.
std::optional<std::uint32_t> entryAddressOf(const ElfFile& file) {
    std::optional<std::uint32_t> address;
    for (std::size_t k = 0; k < file.functions.size() && namedWhole(file, k); ++k) {
        const ElfFunction& function = file.functions[k];
        if (function.recognised && isEntryFunction(function.name)) {
            address = function.address;
        }
    }
    return address;
}

} // namespace

OpenedElfFile openElfFile(std::span<const std::uint8_t> bytes) {
    OpenedElfFile opened;
    ElfFile& file = opened.file;
    file.bytes = bytes;
    if ((opened.error = elf32::identError(bytes))) {
        return opened;
    }
    if (bytes.size() < elf32::headerSize) {
        opened.error = {u"the ELF header is cut short", bytes.size()};
        return opened;
    }
    ByteReader reader(bytes);
    file.header = elf32::readHeader(reader);
    if ((opened.error = elf32::programError(file.header))) {
        return opened;
    }
    if (std::optional<std::uint64_t> beyond =
            elf32::firstSectionHeaderBeyond(file.header, bytes.size())) {
        opened.error = {
            u"the section headers lie beyond the end of the file (cut short or damaged)", *beyond};
        return opened;
    }
    file.sections = elf32::readSectionTable(reader, file.header);
    const elf32::Section& text = file.text();
    if (std::uint64_t{text.offset} + text.size > bytes.size()) {
        opened.error = {
            u"the code section (.text) runs past the end of the file (cut short or damaged)",
            text.offset};
    }
    return opened;
}

void readFunctions(ElfFile& file) {
    ByteReader reader(file.bytes);
    readSymbols(reader, file);
    file.byAddress = functionsByAddress(file.functions);
    std::stable_sort(file.objects.begin(), file.objects.end(),
                     [](const ElfObject& a, const ElfObject& b) { return a.address < b.address; });
    file.blockStarts = blockStartsAmong(file, file.functions.size());
    file.entryAddress = entryAddressOf(file);
}

ElfFile readElfFile(std::span<const std::uint8_t> bytes) {
    ElfFile file;
    file.bytes = bytes;
    ByteReader reader(bytes);
    file.header = elf32::readHeader(reader);
    file.sections = elf32::readSectionTable(reader, file.header);
    readFunctions(file);
    return file;
}

FunctionTable documentedBlockStarts(const ElfFile& file) {
    return blockStartsAmong(file, file.nameBudgetEnd ? file.nameBudgetEnd->function
                                                     : file.functions.size());
}

std::span<const std::uint8_t> ElfFile::codeBytes() const {
    std::uint64_t offset = std::min<std::uint64_t>(text().offset, bytes.size());
    std::uint64_t wholeWords = (std::uint64_t{text().size} + 3) / 4 * 4;
    return bytes.subspan(offset, std::min(wholeWords, bytes.size() - offset));
}

std::optional<std::uint32_t> ElfFile::textWordAt(std::uint32_t address) const {
    if (!startsWord(address)) {
        return std::nullopt;
    }
    std::uint64_t offset = std::uint64_t{text().offset} + (address - text().address);
    if (offset + 4 > bytes.size()) {
        return std::nullopt;
    }
    ByteReader reader(bytes);
    reader.seek(offset);
    return reader.readU32();
}

std::span<const std::uint8_t> ElfFile::wholeSection(std::string_view name) const {
    for (const elf32::Section& section : sections.sections) {
        if (section.name == name) {
            bool inside =
                section.offset <= bytes.size() && section.size <= bytes.size() - section.offset;
            return inside ? bytes.subspan(section.offset, section.size)
                          : std::span<const std::uint8_t>{};
        }
    }
    return {};
}

const ElfFunction* ElfFile::functionCovering(std::uint32_t address) const {
    auto after = std::upper_bound(
        byAddress.begin(), byAddress.end(), address,
        [&](std::uint32_t a, std::uint32_t k) { return a < (functions[k].address & ~1u); });
    return after == byAddress.begin() ? nullptr : &functions[*std::prev(after)];
}

const ElfFunction* ElfFile::functionAt(std::uint32_t address) const {
    auto found = std::lower_bound(
        byAddress.begin(), byAddress.end(), address,
        [&](std::uint32_t k, std::uint32_t a) { return (functions[k].address & ~1u) < a; });
    if (found == byAddress.end() || (functions[*found].address & ~1u) != address) {
        return nullptr;
    }
    return &functions[*found];
}

const ElfObject* ElfFile::objectCovering(std::uint32_t address) const {
    auto after = std::upper_bound(
        objects.begin(), objects.end(), address,
        [](std::uint32_t a, const ElfObject& object) { return a < object.address; });
    if (after == objects.begin()) {
        return nullptr;
    }
    const ElfObject& object = *std::prev(after);
    return address - object.address < std::max<std::uint32_t>(object.size, 1) ? &object : nullptr;
}

} // namespace dz
