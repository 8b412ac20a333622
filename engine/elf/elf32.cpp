#include "engine/elf/elf32.hpp"

namespace dz::elf32 {

namespace {

constexpr std::uint8_t elfClass32 = 1;
constexpr std::uint8_t elfDataLittleEndian = 1;

// A file cut short (a build that stopped half way) loses the section headers
// first, since they come last; converting it would deliver an empty block.
bool sectionHeadersInside(const Header& header, std::uint64_t fileLength) {
    return header.sectionHeader(header.sectionCount) <= fileLength;
}

bool textInside(const SectionTable& table, std::uint64_t fileLength) {
    const Section& text = table.at(table.textIndex);
    return std::uint64_t{text.offset} + text.size <= fileLength;
}

} // namespace

std::optional<Text> elfIdentProblem(std::span<const std::uint8_t> firstBytes) {
    const std::span<const std::uint8_t>& b = firstBytes;
    if (b.size() < 4 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') {
        return u"not an ELF file";
    }
    if (b.size() < 6 || b[4] != elfClass32 || b[5] != elfDataLittleEndian) {
        return u"not an ELF32 little-endian file";
    }
    return std::nullopt;
}

std::optional<Text> elfFileProblem(std::span<const std::uint8_t> bytes) {
    if (std::optional<Text> problem = elfIdentProblem(bytes)) {
        return problem;
    }
    if (bytes.size() < headerSize) {
        return u"the ELF header is cut short";
    }
    ByteReader reader(bytes);
    Header header = readHeader(reader);
    if (!sectionHeadersInside(header, bytes.size())) {
        return u"the section headers lie beyond the end of the file (cut short or damaged)";
    }
    if (!textInside(readSectionTable(reader, header), bytes.size())) {
        return u"the code section (.text) runs past the end of the file (cut short or damaged)";
    }
    return std::nullopt;
}

Header readHeader(ByteReader& reader) {
    Header header;
    reader.seek(e_machine);
    header.machine = reader.readU16();
    reader.seek(e_shoff);
    header.sectionHeaderOffset = reader.readU32();
    reader.seek(e_shentsize);
    header.sectionHeaderSize = reader.readU16();
    header.sectionCount = reader.readU16();
    header.nameTableIndex = reader.readU16();
    return header;
}

const Section& SectionTable::at(std::uint32_t index) const {
    static const Section none;
    return index < sections.size() ? sections[index] : none;
}

SectionTable readSectionTable(ByteReader& reader, const Header& header) {
    SectionTable table;
    reader.seek(header.sectionHeader(header.nameTableIndex) + sh_offset);
    std::uint64_t namesOffset = reader.readU32();
    table.sections.reserve(header.sectionCount);
    for (std::uint32_t k = 0; k < header.sectionCount; ++k) {
        std::uint64_t at = header.sectionHeader(k);
        reader.seek(at + sh_name);
        std::uint64_t nameOffset = namesOffset + reader.readU32();
        Section section;
        reader.seek(at + sh_flags);
        section.flags = reader.readU32();
        section.address = reader.readU32();
        section.offset = reader.readU32();
        section.size = reader.readU32();
        section.name = boundedName(reader, nameOffset);
        auto claim = [&](std::uint32_t& index, std::string_view name) {
            if (index == 0 && section.name == name) {
                index = k;
            }
        };
        claim(table.textIndex, ".text");
        claim(table.symtabIndex, ".symtab");
        claim(table.strtabIndex, ".strtab");
        table.sections.push_back(std::move(section));
    }
    return table;
}

SymbolTable symbolTable(const SectionTable& table) {
    const Section& symbols = table.at(table.symtabIndex);
    const Section& strings = table.at(table.strtabIndex);
    return {symbols.offset, static_cast<std::uint32_t>(symbols.size / symbolSize), strings.offset,
            strings.size};
}

std::string_view boundedName(ByteReader& reader, std::uint64_t position, std::size_t limit) {
    reader.seek(position);
    return reader.readBoundedName(limit);
}

} // namespace dz::elf32
