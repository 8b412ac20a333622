#include "engine/findings/examined_program.hpp"

#include "engine/byte_reader.hpp"
#include "engine/findings/finding_text.hpp"

#include <algorithm>

namespace dz {

bool isCompressed(const ElfFunction& function) {
    bool mips16 = (function.other & 0xF0) == 0xF0;
    bool microMips = (function.other & 0xC0) == 0x80;
    return (function.address & 1) != 0 || mips16 || microMips;
}

bool isLibgcc(const ElfFunction& function) {
    return (function.name.starts_with("__") && (function.other & 3) == 2) ||
           function.name.starts_with(".pic.__");
}

ExaminedProgram::ExaminedProgram(const ElfFile& file, ConversionMode mode)
    : elf_(file), mode_(mode), upperHalves_(file.sections) {
    const elf32::Section& text = file.text();
    textStart_ = text.address;
    textSize_ = text.size;
    findFunctionsByAddress();
}

// The functions by address, and those among them that open blocks. The
// table is read in its own order first: a linker leaves it far from address
// order, and each look into it in address order would wait on the memory.
void ExaminedProgram::findFunctionsByAddress() {
    const std::vector<ElfFunction>& functions = elf_.functions;
    // What the walk in address order needs of each, in table order: small
    // enough to stay in the cache, unlike the table.
    std::vector<bool> opensBlock(functions.size());
    std::vector<std::uint32_t> addresses(functions.size());
    for (std::size_t k = 0; k < functions.size(); ++k) {
        opensBlock[k] = functions[k].recognised && startsWord(functions[k].address);
        addresses[k] = functions[k].address;
    }
    byAddress_.reserve(elf_.byAddress.size());
    for (std::uint32_t k : elf_.byAddress) {
        byAddress_.push_back(&functions[k]);
        if (opensBlock[k]) {
            blockStarts_.push_back(&functions[k]);
            blockStartAddresses_.push_back(addresses[k]);
        }
    }
}

const ElfFunction* ExaminedProgram::owner(std::uint32_t address) const {
    auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                                  [](std::uint32_t a, auto* f) { return a < (f->address & ~1u); });
    return after == byAddress_.begin() ? nullptr : *std::prev(after);
}

std::string_view ExaminedProgram::ownerOf(std::uint32_t address) const {
    const ElfFunction* function = owner(address);
    return function ? shownName(function->name) : "";
}

std::string ExaminedProgram::ownerName(std::uint32_t address) const {
    const ElfFunction* function = owner(address);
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

std::optional<std::uint32_t> ExaminedProgram::wordAt(std::uint32_t address) const {
    if (!startsWord(address)) {
        return std::nullopt;
    }
    std::uint64_t offset = std::uint64_t{elf_.text().offset} + (address - textStart_);
    if (offset + 4 > elf_.bytes.size()) {
        return std::nullopt;
    }
    ByteReader reader(elf_.bytes);
    reader.seek(offset);
    return reader.readU32();
}

// Every call in Join asks it twice: the search goes through the addresses
// alone, not through a pointer into the table at each step.
const ElfFunction* ExaminedProgram::blockOf(std::uint32_t address) const {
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
