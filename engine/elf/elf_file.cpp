#include "engine/elf/elf_file.hpp"

#include "engine/base/byte_reader.hpp"
#include "engine/base/key_sort.hpp"
#include "engine/elf/entry_function.hpp"
#include "engine/mips/call_rewrite.hpp"

#include <algorithm>

namespace dz::elf {

// The walk over the symbol table, which fills in the functions, the data
// symbols and what is made of them.
class FunctionReading {
  public:
    explicit FunctionReading(ElfFile& file) : file_(file), reader_(file.bytes_) {}

    void read() {
        readSymbols();
        file_.byAddress_ = functionsByAddress(file_.functions_);
        std::stable_sort(
            file_.objects_.begin(), file_.objects_.end(),
            [](const ElfObject& a, const ElfObject& b) { return a.address < b.address; });
        file_.blockStarts_ = blockStartsAmong(file_.functions_.size());
        if (file_.nameBudgetEnd_) {
            // A damaged table's names past their budget are in no block.
            file_.documentedBlockStarts_ = blockStartsAmong(file_.nameBudgetEnd_->function);
        }
        file_.entryAddress_ = entryAddressOf();
    }

  private:
    // Past the first name beyond the file, counts the global functions left out.
    void countDropped(const SymbolTable& symbols, std::uint32_t from) {
        file_.dropped_.fromEntry = from;
        file_.dropped_.entryOffset = symbols.entry(from);
        for (std::uint32_t b = from; b < symbols.count && entryInFile(symbols, b, reader_); ++b) {
            file_.dropped_.count += readSymbol(reader_, symbols, b).info == globalFunction;
        }
    }

    // A recognised function's name is read whole, while the budget lasts; any
    // other only as far as it is ever shown: reading every name in full would
    // cost the rest of the file per entry.
    std::string_view readFunctionName(const SymbolEntry& symbol, std::uint32_t entry,
                                      std::uint64_t& budget) {
        reader_.seek(symbol.nameOffset);
        bool whole = !file_.nameBudgetEnd_ && countsAsFunction(symbol.info, reader_.readU8());
        reader_.seek(symbol.nameOffset);
        if (!whole) {
            return reader_.readBoundedName(nameLimit);
        }
        std::string_view name = reader_.readName();
        if (name.size() > budget) {
            file_.nameBudgetEnd_ = NameBudgetEnd{file_.functions_.size(), entry,
                                                 symbolTable(file_.sections_).entry(entry)};
            return name.substr(0, nameLimit);
        }
        budget -= name.size();
        return name;
    }

    void readSymbols() {
        std::uint64_t budget = 2 * reader_.fileLength();
        SymbolTable symbols = symbolTable(file_.sections_);
        file_.functions_.reserve(mostEntriesRead(symbols, reader_));
        for (std::uint32_t b = 0; b < symbols.count && entryInFile(symbols, b, reader_); ++b) {
            SymbolEntry symbol = readSymbol(reader_, symbols, b);
            if (reader_.fileLength() < symbol.nameOffset) {
                countDropped(symbols, b);
                return;
            }
            if ((symbol.info & 0x0F) == objectType) {
                file_.objects_.push_back(
                    {boundedName(reader_, symbol.nameOffset), symbol.value, symbol.size});
                continue;
            }
            if ((symbol.info & 0x0F) != functionType) {
                continue;
            }
            std::string_view name = readFunctionName(symbol, b, budget);
            ElfFunction& function = file_.functions_.emplace_back();
            function.name = name;
            function.address = symbol.value;
            function.info = symbol.info;
            function.other = symbol.other;
            function.recognised = countsAsFunction(
                symbol.info,
                function.name.empty() ? 0 : static_cast<std::uint8_t>(function.name[0]));
        }
    }

    // Sorted as keys of the address above the table index, with no look
    // through a pointer per comparison: a linker leaves the table far from
    // address order.
    static std::vector<std::uint32_t>
    functionsByAddress(const std::vector<ElfFunction>& functions) {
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

    // The recognised functions at a word of .text among the first end ones,
    // in address order. What the walk needs of each function is gathered in
    // table order first: a linker leaves the table far from address order,
    // and each look into it in address order would wait on the memory.
    FunctionTable blockStartsAmong(std::size_t end) const {
        const std::vector<ElfFunction>& functions = file_.functions_;
        std::vector<bool> opensBlock(functions.size());
        std::size_t opening = 0;
        for (std::size_t k = 0; k < end; ++k) {
            opensBlock[k] = functions[k].recognised && file_.startsWord(functions[k].address);
            opening += opensBlock[k];
        }
        FunctionTable starts;
        starts.reserve(opening);
        for (std::uint32_t k : file_.byAddress_) {
            if (opensBlock[k]) {
                starts.push_back({functions[k].address, functions[k].name});
            }
        }
        return starts;
    }

    // main's address, of the last recognised function of that name in the log.
    std::optional<std::uint32_t> entryAddressOf() const {
        std::optional<std::uint32_t> address;
        for (std::size_t k = 0; k < file_.functions_.size() && file_.namedWhole(k); ++k) {
            const ElfFunction& function = file_.functions_[k];
            if (function.recognised && isEntryFunction(function.name)) {
                address = function.address;
            }
        }
        return address;
    }

    ElfFile& file_;
    ByteReader reader_;
};

OpenedElfFile openElfFile(std::span<const std::uint8_t> bytes) {
    if (std::optional<ElfFormatError> error = identError(bytes)) {
        return std::move(*error);
    }
    if (bytes.size() < headerSize) {
        return ElfFormatError{u"the ELF header is cut short", bytes.size()};
    }
    ElfFile file;
    file.bytes_ = bytes;
    ByteReader reader(bytes);
    file.header_ = readHeader(reader);
    if (std::optional<ElfFormatError> error = programError(file.header_)) {
        return std::move(*error);
    }
    if (std::optional<std::uint64_t> beyond =
            firstSectionHeaderBeyond(file.header_, bytes.size())) {
        return ElfFormatError{
            u"the section headers lie beyond the end of the file (cut short or damaged)", *beyond};
    }
    file.sections_ = readSectionTable(reader, file.header_);
    const Section& text = file.text();
    if (std::uint64_t{text.offset} + text.size > bytes.size()) {
        return ElfFormatError{
            u"the code section (.text) runs past the end of the file (cut short or damaged)",
            text.offset};
    }
    FunctionReading(file).read();
    return file;
}

std::uint32_t ElfFile::entryOffset() const {
    return dz::entryOffset(entryAddress_, text().address);
}

std::optional<std::uint32_t> ElfFile::textWordAt(std::uint32_t address) const {
    if (!startsWord(address)) {
        return std::nullopt;
    }
    std::uint64_t offset = std::uint64_t{text().offset} + (address - text().address);
    if (offset + 4 > bytes_.size()) {
        return std::nullopt;
    }
    ByteReader reader(bytes_);
    reader.seek(offset);
    return reader.readU32();
}

std::span<const std::uint8_t> ElfFile::wholeSection(std::string_view name) const {
    const Section* section = sections_.firstNamed(name);
    if (!section) {
        return {};
    }
    bool inside =
        section->offset <= bytes_.size() && section->size <= bytes_.size() - section->offset;
    return inside ? bytes_.subspan(section->offset, section->size)
                  : std::span<const std::uint8_t>{};
}

const ElfFunction* ElfFile::functionCovering(std::uint32_t address) const {
    auto after = std::upper_bound(
        byAddress_.begin(), byAddress_.end(), address,
        [&](std::uint32_t a, std::uint32_t k) { return a < (functions_[k].address & ~1u); });
    return after == byAddress_.begin() ? nullptr : &functions_[*std::prev(after)];
}

const ElfFunction* ElfFile::functionAt(std::uint32_t address) const {
    auto found = std::lower_bound(
        byAddress_.begin(), byAddress_.end(), address,
        [&](std::uint32_t k, std::uint32_t a) { return (functions_[k].address & ~1u) < a; });
    if (found == byAddress_.end() || (functions_[*found].address & ~1u) != address) {
        return nullptr;
    }
    return &functions_[*found];
}

const ElfObject* ElfFile::objectCovering(std::uint32_t address) const {
    auto after = std::upper_bound(
        objects_.begin(), objects_.end(), address,
        [](std::uint32_t a, const ElfObject& object) { return a < object.address; });
    if (after == objects_.begin()) {
        return nullptr;
    }
    const ElfObject& object = *std::prev(after);
    return address - object.address < std::max<std::uint32_t>(object.size, 1) ? &object : nullptr;
}

} // namespace dz::elf
