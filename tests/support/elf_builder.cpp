#include "tests/support/elf_builder.hpp"

#include "tests/support/elf_bytes.hpp"

#include <algorithm>

namespace dz::test {

namespace {

constexpr std::uint32_t headerSize = 52;

// Section header fields beside the name, address, offset and size.
constexpr std::size_t shType = 4;
constexpr std::size_t shFlags = 8;
constexpr std::size_t shLink = 24;
constexpr std::size_t shEntrySize = 36;

struct SectionKind {
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t entrySize;
};

// What a linker marks the well-known sections as, so that other tools (objcopy)
// read the file too; other names stay untyped.
SectionKind sectionKind(const std::string& name) {
    if (name == ".text") {
        return {1, 6, 0}; // program bits, allocated and executable
    }
    if (name == ".symtab") {
        return {2, 0, 16};
    }
    if (name == ".strtab" || name == ".shstrtab") {
        return {3, 0, 0};
    }
    return {0, 0, 0};
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    putU32(out, out.size() - 4, value);
}

std::uint32_t addName(std::vector<std::uint8_t>& table, const std::string& name) {
    auto offset = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
    return offset;
}

} // namespace

std::vector<std::uint8_t> wordBytes(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words) {
        appendU32(bytes, word);
    }
    return bytes;
}

std::vector<std::uint8_t> symbolTable(const std::vector<ElfSymbol>& symbols,
                                      std::vector<std::uint8_t>& stringTable) {
    std::vector<std::uint8_t> table(16, 0); // the null symbol
    stringTable.assign(1, 0);
    for (const ElfSymbol& symbol : symbols) {
        appendU32(table, addName(stringTable, symbol.name));
        appendU32(table, symbol.value);
        appendU32(table, 0);
        table.push_back(symbol.info);
        table.push_back(0);
        table.push_back(1);
        table.push_back(0);
    }
    return table;
}

ElfImage buildElf(const std::vector<ElfSection>& sections) {
    ElfImage image;
    std::vector<std::uint8_t>& out = image.bytes;
    out.assign(headerSize, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::copy(std::begin(ident), std::end(ident), out.begin());
    putU16(out, 16, 2); // executable
    putU16(out, 18, 8); // MIPS
    putU32(out, 20, 1);

    std::vector<std::uint8_t> names(1, 0);
    std::vector<std::uint8_t> headers(sectionHeaderSize, 0); // the null section
    // A symbol table's names are in the first ".strtab", if any.
    auto strtab = std::find_if(sections.begin(), sections.end(),
                               [](const ElfSection& section) { return section.name == ".strtab"; });
    auto strtabIndex = static_cast<std::uint32_t>(strtab - sections.begin() + 1);
    auto addSection = [&](const std::string& name, std::uint32_t address,
                          const std::vector<std::uint8_t>& bytes) {
        std::size_t at = headers.size();
        headers.resize(at + sectionHeaderSize, 0);
        putU32(headers, at, addName(names, name));
        putU32(headers, at + shAddr, address);
        putU32(headers, at + shOffset, static_cast<std::uint32_t>(out.size()));
        putU32(headers, at + shSize, static_cast<std::uint32_t>(bytes.size()));
        SectionKind kind = sectionKind(name);
        putU32(headers, at + shType, kind.type);
        putU32(headers, at + shFlags, kind.flags);
        putU32(headers, at + shEntrySize, kind.entrySize);
        if (name == ".symtab" && strtab != sections.end()) {
            putU32(headers, at + shLink, strtabIndex);
        }
        if (name == ".text" && image.textOffset == 0) {
            image.textOffset = static_cast<std::uint32_t>(out.size());
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    for (const ElfSection& section : sections) {
        addSection(section.name, section.address, section.bytes);
    }
    std::size_t shstrtabIndex = headers.size() / sectionHeaderSize;
    addSection(".shstrtab", 0, names);

    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    putU32(out, 32, static_cast<std::uint32_t>(out.size()));
    putU16(out, 46, sectionHeaderSize);
    putU16(out, 48, static_cast<std::uint16_t>(headers.size() / sectionHeaderSize));
    putU16(out, 50, static_cast<std::uint16_t>(shstrtabIndex));
    out.insert(out.end(), headers.begin(), headers.end());
    return image;
}

void setSectionSize(std::vector<std::uint8_t>& bytes, std::uint32_t index, std::uint32_t size) {
    putU32(bytes, sectionHeader(bytes, index) + shSize, size);
}

ElfImage buildElf(std::uint32_t textAddress, const std::vector<std::uint32_t>& words,
                  const std::vector<ElfSymbol>& symbols) {
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symtab = symbolTable(symbols, strings);
    return buildElf({{".text", textAddress, wordBytes(words)},
                     {".symtab", 0, symtab},
                     {".strtab", 0, strings}});
}

} // namespace dz::test
