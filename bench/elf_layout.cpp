#include "bench/elf_layout.hpp"

#include <algorithm>
#include <iterator>

namespace dz::bench {

namespace {

constexpr std::uint32_t fileHeaderSize = 52;
constexpr std::uint16_t sectionHeaderSize = 40;

struct Section {
    std::string name;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t address = 0;
    std::uint32_t link = 0;
    std::uint32_t entrySize = 0;
    std::vector<std::uint8_t> bytes{};
};

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void append(std::vector<std::uint8_t>& out, std::uint32_t value, int size = 4) {
    out.resize(out.size() + size);
    put(out, out.size() - size, value, size);
}

std::uint32_t addName(std::vector<std::uint8_t>& names, const std::string& name) {
    auto offset = static_cast<std::uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    return offset;
}

// Global functions of the code section (index 1), their names in strings.
std::vector<std::uint8_t> symbolTable(const std::vector<FunctionSymbol>& functions,
                                      std::vector<std::uint8_t>& strings) {
    constexpr std::uint32_t globalFunction = 0x12;
    std::vector<std::uint8_t> table(16, 0); // the null symbol
    strings.assign(1, 0);
    for (const FunctionSymbol& function : functions) {
        append(table, addName(strings, function.name));
        append(table, function.address);
        append(table, 0); // size
        append(table, globalFunction, 1);
        append(table, 0, 1);
        append(table, 1, 2);
    }
    return table;
}

} // namespace

std::vector<std::uint8_t> elfFile(std::uint32_t codeAddress,
                                  const std::vector<std::uint32_t>& words,
                                  const std::vector<FunctionSymbol>& functions) {
    // Program bits, allocated and executable.
    Section code{.name = ".text", .type = 1, .flags = 6, .address = codeAddress};
    for (std::uint32_t word : words) {
        append(code.bytes, word);
    }
    Section strings{.name = ".strtab", .type = 3};
    Section symbols{.name = ".symtab",
                    .type = 2,
                    .link = 3,
                    .entrySize = 16,
                    .bytes = symbolTable(functions, strings.bytes)};
    Section names{.name = ".shstrtab", .type = 3};
    std::vector<Section*> sections{&code, &symbols, &strings, &names};

    std::vector<std::uint8_t> out(fileHeaderSize, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::copy(std::begin(ident), std::end(ident), out.begin());
    put(out, 16, 2, 2); // executable
    put(out, 18, 8, 2); // MIPS
    put(out, 20, 1, 4);

    names.bytes.assign(1, 0);
    std::vector<std::uint32_t> nameOffsets;
    for (const Section* section : sections) {
        nameOffsets.push_back(addName(names.bytes, section->name));
    }
    // The null section's header, then one for each section.
    std::vector<std::uint8_t> headers(sectionHeaderSize * (sections.size() + 1), 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& section = *sections[i];
        std::size_t at = sectionHeaderSize * (i + 1);
        put(headers, at, nameOffsets[i], 4);
        put(headers, at + 4, section.type, 4);
        put(headers, at + 8, section.flags, 4);
        put(headers, at + 12, section.address, 4);
        put(headers, at + 16, static_cast<std::uint32_t>(out.size()), 4);
        put(headers, at + 20, static_cast<std::uint32_t>(section.bytes.size()), 4);
        put(headers, at + 24, section.link, 4);
        put(headers, at + 36, section.entrySize, 4);
        out.insert(out.end(), section.bytes.begin(), section.bytes.end());
    }
    out.resize((out.size() + 3) / 4 * 4, 0);
    put(out, 32, static_cast<std::uint32_t>(out.size()), 4);
    put(out, 46, sectionHeaderSize, 2);
    put(out, 48, static_cast<std::uint32_t>(sections.size() + 1), 2);
    put(out, 50, static_cast<std::uint32_t>(sections.size()), 2);
    out.insert(out.end(), headers.begin(), headers.end());
    return out;
}

} // namespace dz::bench
