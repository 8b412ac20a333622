#include "large_elf.hpp"

#include <string>

namespace dz::shell::testing {

namespace {

constexpr std::uint32_t textAddress = 0x9D000000;
constexpr std::uint32_t textOffset = 0x100;
constexpr std::uint32_t functionBytes = 4096;

void put16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    put16(bytes, static_cast<std::uint16_t>(value));
    put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

void putSection(std::vector<std::uint8_t>& bytes, std::uint32_t name, std::uint32_t type,
                std::uint32_t address, std::uint32_t offset, std::uint32_t size, std::uint32_t link,
                std::uint32_t entrySize) {
    for (std::uint32_t field : {name, type, 0u, address, offset, size, link, 0u, 4u, entrySize}) {
        put32(bytes, field);
    }
}

} // namespace

std::vector<std::uint8_t> largeElf(std::uint32_t codeBytes) {
    std::uint32_t functions = codeBytes / functionBytes;
    std::vector<std::uint8_t> text;
    for (std::uint32_t f = 0; f < functions; ++f) {
        std::uint32_t callee = textAddress + (f == 0 ? 0 : f - 1) * functionBytes;
        for (std::uint32_t w = 0; w < functionBytes / 4; ++w) {
            put32(text, w % 16 == 3 ? 0x0C000000 | (callee >> 2 & 0x03FFFFFF) : 0x24840000 + w);
        }
    }
    std::string names(1, '\0');
    std::vector<std::uint8_t> symbols(16, 0);
    for (std::uint32_t f = 0; f < functions; ++f) {
        put32(symbols, static_cast<std::uint32_t>(names.size()));
        names += f + 1 == functions ? "main" : "f" + std::to_string(f);
        names += '\0';
        put32(symbols, textAddress + f * functionBytes);
        put32(symbols, functionBytes);
        symbols.push_back(0x12); // global function
        symbols.push_back(0);
        put16(symbols, 1);
    }
    const std::string sectionNames = std::string("\0.text\0.symtab\0.strtab\0.shstrtab\0", 34);
    auto symtabOffset = static_cast<std::uint32_t>(textOffset + text.size());
    auto strtabOffset = static_cast<std::uint32_t>(symtabOffset + symbols.size());
    auto shstrtabOffset = static_cast<std::uint32_t>(strtabOffset + names.size());
    auto headersOffset = static_cast<std::uint32_t>(shstrtabOffset + sectionNames.size() + 3) & ~3u;

    std::vector<std::uint8_t> elf = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    elf.resize(16, 0);
    put16(elf, 2); // executable
    put16(elf, 8); // MIPS
    put32(elf, 1);
    put32(elf, textAddress + (functions - 1) * functionBytes);
    put32(elf, 0);
    put32(elf, headersOffset);
    put32(elf, 0);
    for (std::uint16_t field : {52, 0, 0, 40, 5, 4}) {
        put16(elf, field);
    }
    elf.resize(textOffset, 0);
    elf.insert(elf.end(), text.begin(), text.end());
    elf.insert(elf.end(), symbols.begin(), symbols.end());
    elf.insert(elf.end(), names.begin(), names.end());
    elf.insert(elf.end(), sectionNames.begin(), sectionNames.end());
    elf.resize(headersOffset, 0);
    putSection(elf, 0, 0, 0, 0, 0, 0, 0);
    putSection(elf, 1, 1, textAddress, textOffset, static_cast<std::uint32_t>(text.size()), 0, 0);
    putSection(elf, 7, 2, 0, symtabOffset, static_cast<std::uint32_t>(symbols.size()), 3, 16);
    putSection(elf, 15, 3, 0, strtabOffset, static_cast<std::uint32_t>(names.size()), 0, 0);
    putSection(elf, 23, 3, 0, shstrtabOffset, static_cast<std::uint32_t>(sectionNames.size()), 0,
               0);
    return elf;
}

} // namespace dz::shell::testing
