#pragma once

// The ELF32 little-endian file as the conversion reads it: the field offsets,
// the section table, the symbol entries and which symbols count as functions.
// Every read goes through ByteReader, so a cut or hostile file reads as zeros
// past its end and costs no more than its size.

#include "engine/base/byte_reader.hpp"
#include "engine/base/text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz::elf {

// Offsets of the header fields (Elf32_Ehdr).
inline constexpr std::uint64_t e_type = 16;      // what the file is: relocatable, executable
inline constexpr std::uint64_t e_machine = 18;   // the processor; 8 is MIPS
inline constexpr std::uint64_t e_shoff = 32;     // file offset of the section headers
inline constexpr std::uint64_t e_shentsize = 46; // size of one section header
inline constexpr std::uint64_t e_shnum = 48;     // number of section headers
inline constexpr std::uint64_t e_shstrndx = 50;  // index of the section-name table
inline constexpr std::uint64_t headerSize = 52;  // sizeof(Elf32_Ehdr)

// Offsets inside a section header (Elf32_Shdr).
inline constexpr std::uint64_t sh_name = 0;    // offset of the name in the name table
inline constexpr std::uint64_t sh_flags = 8;   // SHF_* bits
inline constexpr std::uint64_t sh_addr = 12;   // address of the first byte when loaded
inline constexpr std::uint64_t sh_offset = 16; // file offset of the contents
inline constexpr std::uint64_t sh_size = 20;   // size of the contents in bytes

// Offsets inside a symbol entry (Elf32_Sym).
inline constexpr std::uint64_t st_name = 0;     // offset of the name in the string table
inline constexpr std::uint64_t st_value = 4;    // the address
inline constexpr std::uint64_t st_info = 12;    // binding << 4 | type
inline constexpr std::uint64_t st_other = 13;   // visibility; MIPS keeps the ISA mode here
inline constexpr std::uint64_t symbolSize = 16; // sizeof(Elf32_Sym)

inline constexpr std::uint16_t mipsMachine = 8;
// EM_MIPS_RS3_LE, which some tools wrote for little-endian MIPS.
inline constexpr std::uint16_t mipsLittleEndianMachine = 10;
inline constexpr std::uint16_t relocatableType = 1;  // ET_REL: an object not yet linked
inline constexpr std::uint32_t executableFlag = 0x4; // SHF_EXECINSTR
inline constexpr std::uint8_t objectType = 1;        // STT_OBJECT: a variable or table
inline constexpr std::uint8_t functionType = 2;      // STT_FUNC
inline constexpr std::uint8_t globalFunction = 0x12; // STB_GLOBAL << 4 | STT_FUNC

// The st_other byte: the visibility in its low bits, and MIPS's marks of
// compressed code (STO_MIPS16, STO_MICROMIPS) in its high ones.
inline constexpr std::uint8_t visibilityMask = 0x03;
inline constexpr std::uint8_t hiddenVisibility = 0x02; // STV_HIDDEN
inline constexpr std::uint8_t mips16Mask = 0xF0;
inline constexpr std::uint8_t mips16Mark = 0xF0;
inline constexpr std::uint8_t microMipsMask = 0xC0;
inline constexpr std::uint8_t microMipsMark = 0x80;

// How many of the first bytes (e_ident) decide whether a file is ELF32
// little-endian: the magic number, the class and the data encoding.
inline constexpr std::size_t identLength = 6;

// What is wrong with the file, and the file offset of the bytes found wrong
// or missing. The message is what the user reads; the offset is for
// whoever looks into the file.
struct ElfFormatError {
    Text message;
    std::uint64_t offset = 0;

    bool operator==(const ElfFormatError&) const = default;
};

// Why the first bytes (e_ident) are not those of an ELF32 little-endian file,
// or nothing when they are.
std::optional<ElfFormatError> identError(std::span<const std::uint8_t> firstBytes);
// The same as a message alone, as a check of the first bytes read takes it.
std::optional<Text> elfIdentProblem(std::span<const std::uint8_t> firstBytes);

// The header fields that locate the section headers.
struct Header {
    std::uint16_t type = 0;
    std::uint16_t machine = 0;
    std::uint32_t sectionHeaderOffset = 0;
    std::uint16_t sectionHeaderSize = 0;
    std::uint16_t sectionCount = 0;
    std::uint16_t nameTableIndex = 0;

    std::uint64_t sectionHeader(std::uint32_t index) const {
        return sectionHeaderOffset + std::uint64_t{sectionHeaderSize} * index;
    }
};

Header readHeader(ByteReader& reader);

constexpr bool isMipsMachine(std::uint16_t machine) {
    return machine == mipsMachine || machine == mipsLittleEndianMachine;
}

// Why a whole header is not that of a linked MIPS program, or nothing.
std::optional<ElfFormatError> programError(const Header& header);

// Where the section headers stop fitting in a file of that length, if they do.
std::optional<std::uint64_t> firstSectionHeaderBeyond(const Header& header,
                                                      std::uint64_t fileLength);

struct Section {
    std::string name; // cut at nameLimit characters
    std::uint32_t flags = 0;
    std::uint32_t address = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

inline constexpr std::size_t nameLimit = 64;

// Every section header in table order, and the sections the conversion finds
// by name: the first of each name wins, index 0 means none.
struct SectionTable {
    std::vector<Section> sections;
    std::uint32_t textIndex = 0;
    std::uint32_t symtabIndex = 0;
    std::uint32_t strtabIndex = 0;

    // The null section (all zeros) stands in for a missing one.
    const Section& at(std::uint32_t index) const;
    // The index of the first section of that name from index from on, or the
    // number of sections when none has it.
    std::uint32_t indexOf(std::string_view name, std::uint32_t from = 0) const;
    // The first section of that name, if any.
    const Section* firstNamed(std::string_view name) const;
};

// The section's bytes: its size rounded up to whole words, cut at the end of
// the file.
std::span<const std::uint8_t> wordsOfSection(std::span<const std::uint8_t> bytes,
                                             const Section& section);

SectionTable readSectionTable(ByteReader& reader, const Header& header);

struct SymbolEntry {
    std::uint64_t nameOffset = 0; // in the file: the string table's offset added
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    std::uint8_t info = 0;
    std::uint8_t other = 0;
};

// Where the symbols of the table lie and how many whole entries it claims.
struct SymbolTable {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    std::uint32_t stringsOffset = 0;
    std::uint32_t stringsSize = 0;

    std::uint64_t entry(std::uint32_t index) const { return offset + symbolSize * index; }
};

SymbolTable symbolTable(const SectionTable& table);

// Past the end of the file every entry's info byte reads 0, so none beyond
// can be a function: the symbol walk stops at the first such entry. Inline,
// as both are called once per entry of a table of a hundred thousand.
inline bool entryInFile(const SymbolTable& symbols, std::uint32_t index, const ByteReader& reader) {
    return symbols.entry(index) + st_info < reader.fileLength();
}

inline SymbolEntry readSymbol(ByteReader& reader, const SymbolTable& symbols, std::uint32_t index) {
    SymbolEntry symbol;
    reader.seek(symbols.entry(index) + st_name);
    symbol.nameOffset = symbols.stringsOffset + std::uint64_t{reader.readU32()};
    reader.seek(symbols.entry(index) + st_value);
    symbol.value = reader.readU32();
    symbol.size = reader.readU32();
    reader.seek(symbols.entry(index) + st_info);
    symbol.info = reader.readU8();
    symbol.other = reader.readU8();
    return symbol;
}

// At most how many entries the walk over the table reads: those it claims
// that the file can hold. Room reserved for this many saves the copies of a
// growing table of a hundred thousand functions.
inline std::size_t mostEntriesRead(const SymbolTable& symbols, const ByteReader& reader) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(symbols.count, reader.fileLength() / symbolSize));
}

// A symbol the conversion gives a block or a comment line: a global function
// whose name does not begin with "_".
constexpr bool countsAsFunction(std::uint8_t info, std::uint8_t firstNameByte) {
    return info == globalFunction && firstNameByte != '_';
}

// The name at the file offset, at most limit characters, where it stands in
// the input.
std::string_view boundedName(ByteReader& reader, std::uint64_t position,
                             std::size_t limit = nameLimit);

} // namespace dz::elf
