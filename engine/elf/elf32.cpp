#include "engine/elf/elf32.hpp"

namespace dz::elf {

namespace {

constexpr std::uint8_t elfClass32 = 1;
constexpr std::uint8_t elfDataLittleEndian = 1;

} // namespace

std::optional<ElfFormatError> identError(std::span<const std::uint8_t> firstBytes) {
    const std::span<const std::uint8_t>& b = firstBytes;
    if (b.size() < 4 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') {
        return ElfFormatError{u"not an ELF file", 0};
    }
    if (b.size() < 5 || b[4] != elfClass32) {
        return ElfFormatError{u"not an ELF32 little-endian file", 4};
    }
    if (b.size() < 6 || b[5] != elfDataLittleEndian) {
        return ElfFormatError{u"not an ELF32 little-endian file", 5};
    }
    return std::nullopt;
}

std::optional<Text> elfIdentProblem(std::span<const std::uint8_t> firstBytes) {
    if (std::optional<ElfFormatError> error = identError(firstBytes)) {
        return std::move(error->message);
    }
    return std::nullopt;
}

Header readHeader(ByteReader& reader) {
    Header header;
    reader.seek(e_type);
    header.type = reader.readU16();
    header.machine = reader.readU16();
    reader.seek(e_shoff);
    header.sectionHeaderOffset = reader.readU32();
    reader.seek(e_shentsize);
    header.sectionHeaderSize = reader.readU16();
    header.sectionCount = reader.readU16();
    header.nameTableIndex = reader.readU16();
    return header;
}

std::optional<ElfFormatError> programError(const Header& header) {
    if (!isMipsMachine(header.machine)) {
        return ElfFormatError{u"e_machine is " + decimalText(header.machine) +
                                  u", not 8: the file is not MIPS code",
                              e_machine};
    }
    if (header.type == relocatableType) {
        return ElfFormatError{u"a relocatable object (.o), not a linked program: link it first, "
                              u"with -nostdlib -Wl,-Ttext=0x9D000000 -Wl,-e,main",
                              e_type};
    }
    return std::nullopt;
}

std::optional<std::uint64_t> firstSectionHeaderBeyond(const Header& header,
                                                      std::uint64_t fileLength) {
    if (header.sectionHeader(header.sectionCount) <= fileLength) {
        return std::nullopt;
    }
    std::uint64_t start = header.sectionHeaderOffset;
    if (start >= fileLength || header.sectionHeaderSize == 0) {
        return start;
    }
    return header.sectionHeader(
        static_cast<std::uint32_t>((fileLength - start) / header.sectionHeaderSize));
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
        table.sections.push_back(std::move(section));
    }
    // Index 0 means none, so the null section never stands for one of these.
    auto claim = [&](std::string_view name) {
        std::uint32_t index = table.indexOf(name, 1);
        return index < table.sections.size() ? index : 0;
    };
    table.textIndex = claim(".text");
    table.symtabIndex = claim(".symtab");
    table.strtabIndex = claim(".strtab");
    return table;
}

std::uint32_t SectionTable::indexOf(std::string_view name, std::uint32_t from) const {
    auto size = static_cast<std::uint32_t>(sections.size());
    for (std::uint32_t k = from; k < size; ++k) {
        if (sections[k].name == name) {
            return k;
        }
    }
    return size;
}

const Section* SectionTable::firstNamed(std::string_view name) const {
    std::uint32_t index = indexOf(name);
    return index < sections.size() ? &sections[index] : nullptr;
}

std::span<const std::uint8_t> wordsOfSection(std::span<const std::uint8_t> bytes,
                                             const Section& section) {
    std::uint64_t offset = std::min<std::uint64_t>(section.offset, bytes.size());
    std::uint64_t wholeWords = (std::uint64_t{section.size} + 3) / 4 * 4;
    return bytes.subspan(offset, std::min(wholeWords, bytes.size() - offset));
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

} // namespace dz::elf
