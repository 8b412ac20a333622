#include "elf_scan.hpp"

#include "hex_text.hpp"

#include <string>

namespace dz {

namespace {

constexpr std::uint8_t globalFunction = 0x12; // STB_GLOBAL << 4 | STT_FUNC
constexpr std::uint64_t symbolEntrySize = 16;
constexpr std::uint64_t symbolInfoOffset = 12;

std::uint64_t sectionHeader(const ElfLayout& layout, std::uint32_t index) {
    return layout.sectionHeaderOffset + std::uint64_t{layout.sectionHeaderSize} * index;
}

void readHeader(ByteReader& reader, ElfLayout& layout) {
    reader.seek(0);
    reader.skip(32);
    layout.sectionHeaderOffset = reader.readU32();
    reader.skip(10);
    layout.sectionHeaderSize = reader.readU16();
    layout.sectionCount = reader.readU16();
    layout.nameTableIndex = reader.readU16();
    reader.seek(sectionHeader(layout, layout.nameTableIndex) + 16);
    layout.nameTableOffset = reader.readU32();
}

// The first section of each name wins.
void findSections(ByteReader& reader, ElfLayout& layout) {
    for (std::uint32_t k = 0; k < layout.sectionCount; ++k) {
        reader.seek(sectionHeader(layout, k));
        std::uint64_t nameOffset = layout.nameTableOffset + std::uint64_t{reader.readU32()};
        auto nameIs = [&](std::string_view name) {
            reader.seek(nameOffset);
            return reader.readNameEquals(name);
        };
        if (layout.textIndex == 0 && nameIs(".text")) {
            layout.textIndex = k;
        } else if (layout.symtabIndex == 0 && nameIs(".symtab")) {
            layout.symtabIndex = k;
        } else if (layout.strtabIndex == 0 && nameIs(".strtab")) {
            layout.strtabIndex = k;
        }
    }
}

void readSections(ByteReader& reader, ElfLayout& layout) {
    reader.seek(sectionHeader(layout, layout.textIndex) + 12);
    layout.textStart = reader.readU32();
    layout.textOffset = reader.readU32();
    layout.textSize = reader.readU32();
    reader.seek(sectionHeader(layout, layout.symtabIndex) + 16);
    layout.symtabOffset = reader.readU32();
    layout.symbolCount = reader.readU32() / 16;
    reader.seek(sectionHeader(layout, layout.strtabIndex) + 16);
    layout.strtabOffset = reader.readU32();
}

// A sound file holds every name it lists, so listed names add up to less than
// the file; a damaged table can point every entry at one long name, and the
// log and document would grow with the square of the file.
std::uint64_t nameBudget(const ByteReader& reader) {
    return 2 * reader.fileLength();
}

void readSymbols(ByteReader& reader, ScanResult& scan, LogView& log) {
    ElfLayout& layout = scan.layout;
    std::uint64_t budget = nameBudget(reader);
    for (std::uint32_t b = 0; b < layout.symbolCount; ++b) {
        std::uint64_t entry = layout.symtabOffset + symbolEntrySize * b;
        // Past here every entry's info byte reads 0, so none can be a function.
        if (entry + symbolInfoOffset >= reader.fileLength()) {
            break;
        }
        reader.seek(entry);
        std::uint64_t nameOffset = layout.strtabOffset + std::uint64_t{reader.readU32()};
        std::uint32_t value = reader.readU32();
        reader.skip(4);
        std::uint8_t info = reader.readU8();
        if (reader.fileLength() < nameOffset) {
            break;
        }
        // The name is read only for a symbol it could list: reading every
        // name in full would cost the rest of the file per entry.
        reader.seek(nameOffset);
        if (info != globalFunction || reader.readU8() == '_') {
            continue;
        }
        reader.seek(nameOffset);
        Text name = reader.readName();
        if (name.size() > budget) {
            log.appendLine(u"'  The symbol table is damaged: its names add up to more than twice "
                           u"the file; the symbols from entry " +
                           widenLatin1(std::to_string(b)) + u" on were skipped");
            break;
        }
        budget -= name.size();
        log.appendLine(u"'  " + wordText(value) + u"  " + name);
        if (name == u"main") {
            layout.mainAddress = value;
        }
        scan.functions.push_back({value, std::move(name)});
    }
}

} // namespace

ScanResult scanElf(ByteReader& reader, LogView& log) {
    ScanResult scan;
    readHeader(reader, scan.layout);
    log.appendLine(u"'  Functions found:");
    log.appendLine(u"'  Address    Function");
    findSections(reader, scan.layout);
    readSections(reader, scan.layout);
    readSymbols(reader, scan, log);
    return scan;
}

} // namespace dz
