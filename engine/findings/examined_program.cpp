#include "engine/findings/examined_program.hpp"

#include "engine/findings/finding_text.hpp"
#include "engine/key_sort.hpp"

#include <algorithm>

namespace dz {

bool isCompressed(const FunctionSymbol& function) {
    bool mips16 = (function.other & 0xF0) == 0xF0;
    bool microMips = (function.other & 0xC0) == 0x80;
    return (function.address & 1) != 0 || mips16 || microMips;
}

namespace {

// Stops where the scan's symbol loop stops, so that "recognised" means the
// same here as there, and counts the global functions it leaves out.
void readFunctions(ByteReader& reader, ElfModel& model) {
    elf32::SymbolTable symbols = elf32::symbolTable(model.table);
    model.functions.reserve(elf32::mostEntriesRead(symbols, reader));
    for (std::uint32_t b = 0; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        if (reader.fileLength() < symbol.nameOffset) {
            model.droppedFromEntry = b;
            for (; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
                model.droppedFunctions +=
                    elf32::readSymbol(reader, symbols, b).info == elf32::globalFunction;
            }
            return;
        }
        if ((symbol.info & 0x0F) != elf32::functionType) {
            continue;
        }
        FunctionSymbol& function = model.functions.emplace_back();
        function.name = elf32::boundedName(reader, symbol.nameOffset);
        function.address = symbol.value;
        function.other = symbol.other;
        function.recognised = elf32::countsAsFunction(
            symbol.info, function.name.empty() ? 0 : static_cast<std::uint8_t>(function.name[0]));
    }
}

ElfModel readElfModel(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    ElfModel model;
    model.header = elf32::readHeader(reader);
    model.table = elf32::readSectionTable(reader, model.header);
    readFunctions(reader, model);
    return model;
}

} // namespace

ExaminedProgram::ExaminedProgram(std::span<const std::uint8_t> bytes, ConversionMode mode)
    : bytes_(bytes), mode_(mode), elf_(readElfModel(bytes)), upperHalves_(elf_.table) {
    const elf32::Section& text = elf_.table.at(elf_.table.textIndex);
    textStart_ = text.address;
    textSize_ = text.size;
    findFunctionsByAddress();
}

// The functions by address (bit 0 aside), and those among them that open
// blocks; those at one address in table order. Sorted as keys of the address
// above the table index, with no look through a pointer per comparison, and
// the table read in its own order: a linker leaves it far from address order,
// and each look into it in address order would wait on the memory.
void ExaminedProgram::findFunctionsByAddress() {
    const std::vector<FunctionSymbol>& functions = elf_.functions;
    std::vector<std::uint64_t> keys;
    // What the walk in address order needs of each, in table order: small
    // enough to stay in the cache, unlike the table.
    std::vector<bool> opensBlock(functions.size());
    std::vector<std::uint32_t> addresses(functions.size());
    keys.reserve(functions.size());
    for (std::size_t k = 0; k < functions.size(); ++k) {
        keys.push_back(std::uint64_t{functions[k].address & ~1u} << 32 | k);
        opensBlock[k] = functions[k].recognised && startsWord(functions[k].address);
        addresses[k] = functions[k].address;
    }
    sortKeys(keys);
    byAddress_.reserve(keys.size());
    for (std::uint64_t key : keys) {
        std::size_t k = key & 0xFFFFFFFF;
        byAddress_.push_back(&functions[k]);
        if (opensBlock[k]) {
            blockStarts_.push_back(&functions[k]);
            blockStartAddresses_.push_back(addresses[k]);
        }
    }
}

const FunctionSymbol* ExaminedProgram::owner(std::uint32_t address) const {
    auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                                  [](std::uint32_t a, auto* f) { return a < (f->address & ~1u); });
    return after == byAddress_.begin() ? nullptr : *std::prev(after);
}

std::string_view ExaminedProgram::ownerOf(std::uint32_t address) const {
    const FunctionSymbol* function = owner(address);
    return function ? function->name : "";
}

std::string ExaminedProgram::ownerName(std::uint32_t address) const {
    const FunctionSymbol* function = owner(address);
    return function ? " (" + printable(function->name) + ")" : "";
}

std::string ExaminedProgram::named(std::uint32_t address) const {
    auto found = std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                                  [](auto* f, std::uint32_t a) { return (f->address & ~1u) < a; });
    if (found == byAddress_.end() || ((*found)->address & ~1u) != address) {
        return "";
    }
    return " (" + printable((*found)->name) + ")";
}

// Every call in Join asks it twice: the search goes through the addresses
// alone, not through a pointer into the table at each step.
const FunctionSymbol* ExaminedProgram::blockOf(std::uint32_t address) const {
    auto after =
        std::upper_bound(blockStartAddresses_.begin(), blockStartAddresses_.end(), address);
    if (blockStarts_.empty()) {
        return nullptr;
    }
    return after == blockStartAddresses_.begin()
               ? blockStarts_.front()
               : blockStarts_[static_cast<std::size_t>(after - blockStartAddresses_.begin()) - 1];
}

} // namespace dz
