#include "synthetic_elf.hpp"

#include <string>
#include <string_view>

namespace dz::bench {

namespace {

constexpr std::uint32_t textAddress = 0x9D000000;
constexpr std::uint32_t functionBytes = 256;
constexpr std::uint32_t jal = 0x0C000000;

class ElfWriter {
  public:
    void u8(std::uint8_t value) { bytes.push_back(value); }
    void u16(std::uint16_t value) {
        u8(value & 0xFF);
        u8(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void text(std::string_view chars) { bytes.insert(bytes.end(), chars.begin(), chars.end()); }
    void padTo(std::size_t size) { bytes.resize(size); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }

    std::vector<std::uint8_t> bytes;
};

struct Section {
    std::uint32_t name, type, flags, address, offset, size, link, info, align, entrySize;
};

// The functions a call can reach: those in the code's first 1 MiB window,
// whose calls the conversion rewrites.
constexpr std::uint32_t windowFunctions = (1u << 20) / functionBytes;

// Words that look like compiled code: stack adjustments, loads, stores, ALU
// operations, and every 16th word a call to the start of another function.
std::uint32_t codeWord(std::uint32_t index, std::uint32_t functions) {
    std::uint32_t mix = index * 2654435761u;
    if (index % 16 == 5) {
        std::uint32_t reachable = functions < windowFunctions ? functions : windowFunctions;
        std::uint32_t target = textAddress + (mix >> 8) % reachable * functionBytes;
        return jal | (target >> 2 & 0x03FFFFFF);
    }
    constexpr std::uint32_t shapes[] = {0x27BD0000, 0x8FBF0000, 0xAFBF0000, 0x00851021, 0x24020000};
    return shapes[mix % 5] | (mix >> 16 & 0xFFFC);
}

std::string functionName(std::uint32_t index, std::uint32_t functions) {
    return index == functions / 2 ? "main" : "function_" + std::to_string(index);
}

} // namespace

std::vector<std::uint8_t> syntheticElf(std::uint32_t codeBytes) {
    std::uint32_t functions = codeBytes / functionBytes + (codeBytes % functionBytes != 0);
    ElfWriter elf;
    elf.padTo(syntheticTextOffset);
    for (std::uint32_t word = 0; word < codeBytes / 4; ++word) {
        elf.u32(codeWord(word, functions));
    }

    std::string strtab(1, '\0');
    std::uint32_t symtabOffset = elf.size();
    elf.padTo(symtabOffset + 16); // the null symbol
    for (std::uint32_t f = 0; f < functions; ++f) {
        elf.u32(static_cast<std::uint32_t>(strtab.size()));
        elf.u32(textAddress + f * functionBytes);
        elf.u32(functionBytes);
        elf.u8(0x12); // global function
        elf.u8(0);
        elf.u16(1); // in .text
        strtab += functionName(f, functions);
        strtab.push_back('\0');
    }
    std::uint32_t symtabSize = elf.size() - symtabOffset;
    std::uint32_t strtabOffset = elf.size();
    elf.text(strtab);
    constexpr std::string_view names("\0.text\0.symtab\0.strtab\0.shstrtab\0", 34);
    std::uint32_t shstrtabOffset = elf.size();
    elf.text(names);
    elf.padTo((elf.size() + 3) / 4 * 4);

    const Section sections[] = {
        {},
        {1, 1, 6, textAddress, syntheticTextOffset, codeBytes, 0, 0, 16, 0},
        {7, 2, 0, 0, symtabOffset, symtabSize, 3, 1, 4, 16},
        {15, 3, 0, 0, strtabOffset, static_cast<std::uint32_t>(strtab.size()), 0, 0, 1, 0},
        {23, 3, 0, 0, shstrtabOffset, static_cast<std::uint32_t>(names.size()), 0, 0, 1, 0},
    };
    std::uint32_t sectionHeaders = elf.size();
    for (const Section& s : sections) {
        for (std::uint32_t field : {s.name, s.type, s.flags, s.address, s.offset, s.size, s.link,
                                    s.info, s.align, s.entrySize}) {
            elf.u32(field);
        }
    }

    ElfWriter header;
    header.text("\x7F"
                "ELF");
    header.u8(1); // 32-bit
    header.u8(1); // little-endian
    header.u8(1); // version
    header.padTo(16);
    header.u16(2); // executable
    header.u16(8); // MIPS
    header.u32(1);
    header.u32(textAddress + functions / 2 * functionBytes); // entry: main
    header.u32(0);                                           // no program headers
    header.u32(sectionHeaders);
    header.u32(0x70001000); // flags: MIPS32r2
    header.u16(52);
    header.u16(0);
    header.u16(0);
    header.u16(40);
    header.u16(5);
    header.u16(4);
    std::copy(header.bytes.begin(), header.bytes.end(), elf.bytes.begin());
    return elf.bytes;
}

} // namespace dz::bench
