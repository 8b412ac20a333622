#include "elf_overview.hpp"

namespace dz {

namespace {

constexpr std::size_t nameLimit = 64;
constexpr std::uint8_t functionType = 2; // STT_FUNC
constexpr std::uint8_t globalFunction = 0x12;
constexpr std::uint64_t symbolEntrySize = 16;

std::string boundedName(ByteReader& reader, std::uint64_t position) {
    reader.seek(position);
    std::string name;
    for (std::uint8_t byte; name.size() < nameLimit && (byte = reader.readU8()) != 0;) {
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

struct HeaderTable {
    std::uint32_t offset = 0;
    std::uint16_t entrySize = 0;
    std::uint16_t count = 0;
    std::uint16_t nameTableIndex = 0;

    std::uint64_t entry(std::uint32_t index) const {
        return offset + std::uint64_t{entrySize} * index;
    }
};

HeaderTable readHeaderTable(ByteReader& reader, ElfOverview& overview) {
    HeaderTable table;
    reader.seek(18);
    overview.machine = reader.readU16();
    reader.seek(32);
    table.offset = reader.readU32();
    reader.seek(46);
    table.entrySize = reader.readU16();
    table.count = reader.readU16();
    table.nameTableIndex = reader.readU16();
    return table;
}

void readSections(ByteReader& reader, const HeaderTable& table, ElfOverview& overview) {
    reader.seek(table.entry(table.nameTableIndex) + 16);
    std::uint32_t namesOffset = reader.readU32();
    for (std::uint32_t k = 0; k < table.count; ++k) {
        reader.seek(table.entry(k));
        std::uint32_t nameOffset = reader.readU32();
        reader.skip(4);
        SectionInfo section;
        section.flags = reader.readU32();
        section.address = reader.readU32();
        reader.skip(4);
        section.size = reader.readU32();
        section.name = boundedName(reader, std::uint64_t{namesOffset} + nameOffset);
        auto claim = [&](std::uint32_t& index, std::string_view name) {
            if (index == 0 && section.name == name) {
                index = k;
            }
        };
        claim(overview.textIndex, ".text");
        claim(overview.symtabIndex, ".symtab");
        claim(overview.strtabIndex, ".strtab");
        overview.sections.push_back(std::move(section));
    }
}

void readText(ByteReader& reader, const HeaderTable& table, ElfOverview& overview) {
    reader.seek(table.entry(overview.textIndex) + 12);
    overview.textStart = reader.readU32();
    overview.textOffset = reader.readU32();
    overview.textSize = reader.readU32();
}

// Stops where the conversion's symbol loop stops, so that "recognised" means
// the same here as there.
void readFunctions(ByteReader& reader, const HeaderTable& table, ElfOverview& overview) {
    reader.seek(table.entry(overview.symtabIndex) + 16);
    std::uint32_t symtabOffset = reader.readU32();
    std::uint32_t symbolCount = reader.readU32() / 16;
    reader.seek(table.entry(overview.strtabIndex) + 16);
    std::uint32_t strtabOffset = reader.readU32();
    for (std::uint32_t b = 0; b < symbolCount; ++b) {
        std::uint64_t entry = symtabOffset + symbolEntrySize * b;
        if (entry + 12 >= reader.fileLength()) {
            break;
        }
        reader.seek(entry);
        std::uint64_t nameOffset = strtabOffset + std::uint64_t{reader.readU32()};
        FunctionSymbol symbol;
        symbol.address = reader.readU32();
        reader.skip(4);
        symbol.info = reader.readU8();
        symbol.other = reader.readU8();
        if (reader.fileLength() < nameOffset) {
            break;
        }
        if ((symbol.info & 0x0F) != functionType) {
            continue;
        }
        symbol.name = boundedName(reader, nameOffset);
        symbol.recognised =
            symbol.info == globalFunction && (symbol.name.empty() || symbol.name[0] != '_');
        overview.functions.push_back(std::move(symbol));
    }
}

} // namespace

ElfOverview readElfOverview(ByteReader& reader) {
    ElfOverview overview;
    HeaderTable table = readHeaderTable(reader, overview);
    readSections(reader, table, overview);
    readText(reader, table, overview);
    readFunctions(reader, table, overview);
    return overview;
}

} // namespace dz
