#include "engine/elf/line_table.hpp"

#include "engine/elf/dwarf_cursor.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

namespace dz::elf {

namespace {

// The standard opcodes (DW_LNS_*).
enum : std::uint8_t {
    copy = 1,
    advancePc = 2,
    advanceLine = 3,
    setFile = 4,
    setColumn = 5,
    constAddPc = 8,
    fixedAdvancePc = 9,
    setIsa = 12,
};

// The extended opcodes (DW_LNE_*).
enum : std::uint8_t {
    endSequence = 1,
    setAddress = 2,
    defineFile = 3,
};

// What an entry of a version 5 directory or file table holds (DW_LNCT_*).
enum : std::uint64_t {
    pathContent = 1,
    directoryIndexContent = 2,
};

// The forms of those entries' fields (DW_FORM_*).
enum : std::uint64_t {
    data2Form = 0x05,
    data4Form = 0x06,
    data8Form = 0x07,
    stringForm = 0x08,
    blockForm = 0x09,
    data1Form = 0x0b,
    strpForm = 0x0e,
    udataForm = 0x0f,
    data16Form = 0x1e,
    lineStrpForm = 0x1f,
};

struct FileEntry {
    std::string_view name; // empty: no file
    std::uint64_t directory = 0;
};

struct UnitHeader {
    std::uint16_t version = 0;
    std::uint8_t offsetSize = 4;
    std::uint8_t minimumInstructionLength = 1;
    std::uint8_t maximumOperations = 1;
    std::int8_t lineBase = 0;
    std::uint8_t lineRange = 0;
    std::uint8_t opcodeBase = 0;
    std::span<const std::uint8_t> standardLengths;
    // By the index the program names them; the compilation folder is "", so
    // that names relative to it stay so.
    std::vector<std::string_view> directories;
    std::vector<FileEntry> files;
};

struct Field {
    bool isText = false;
    std::string_view text;
    std::uint64_t number = 0;
};

bool readField(DwarfCursor& cursor, std::uint64_t form, const UnitHeader& header,
               const LineSections& sections, Field& field) {
    switch (form) {
    case stringForm:
        field.isText = true;
        field.text = cursor.cString();
        return cursor.ok();
    case lineStrpForm:
    case strpForm:
        field.isText = true;
        return stringAt(form == lineStrpForm ? sections.lineStrings : sections.strings,
                        cursor.fixed(header.offsetSize), field.text) &&
               cursor.ok();
    case udataForm:
        field.number = cursor.uleb();
        return cursor.ok();
    case data1Form:
    case data2Form:
    case data4Form:
    case data8Form:
        field.number = cursor.fixed(form == data1Form   ? 1
                                    : form == data2Form ? 2
                                    : form == data4Form ? 4
                                                        : 8);
        return cursor.ok();
    case data16Form:
        cursor.skip(16);
        return cursor.ok();
    case blockForm:
        cursor.skip(cursor.uleb());
        return cursor.ok();
    default:
        return false;
    }
}

// A version 5 table of directories or files: the format of its entries, then
// the entries.
bool readEntryTable(DwarfCursor& cursor, const UnitHeader& header, const LineSections& sections,
                    std::vector<FileEntry>& entries) {
    struct Format {
        std::uint64_t content = 0;
        std::uint64_t form = 0;
    };
    std::vector<Format> formats(cursor.u8());
    for (Format& format : formats) {
        format.content = cursor.uleb();
        format.form = cursor.uleb();
    }
    std::uint64_t count = cursor.uleb();
    // Each entry takes a byte at least, which bounds a hostile count.
    if (!cursor.ok() || (formats.empty() ? count != 0 : count > cursor.remaining())) {
        return false;
    }
    entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        FileEntry entry;
        for (const Format& format : formats) {
            Field field;
            if (!readField(cursor, format.form, header, sections, field)) {
                return false;
            }
            if (format.content == pathContent) {
                if (!field.isText) {
                    return false;
                }
                entry.name = field.text;
            } else if (format.content == directoryIndexContent) {
                if (field.isText) {
                    return false;
                }
                entry.directory = field.number;
            }
        }
        entries.push_back(entry);
    }
    return true;
}

bool readVersion5Tables(DwarfCursor& cursor, UnitHeader& header, const LineSections& sections) {
    std::vector<FileEntry> directories;
    if (!readEntryTable(cursor, header, sections, directories) ||
        !readEntryTable(cursor, header, sections, header.files)) {
        return false;
    }
    // Entry 0 is the compilation folder, which gas repeats for files given
    // without a folder.
    for (const FileEntry& directory : directories) {
        bool compilation = !directories.empty() && directory.name == directories.front().name;
        header.directories.push_back(compilation ? std::string_view{} : directory.name);
    }
    return true;
}

// A file entry of versions 2 to 4, after its name: the directory index, the
// time and the size.
FileEntry fileEntry(DwarfCursor& cursor, std::string_view name) {
    FileEntry entry{name, cursor.uleb()};
    cursor.uleb();
    cursor.uleb();
    return entry;
}

bool readVersion4Tables(DwarfCursor& cursor, UnitHeader& header) {
    header.directories.push_back({});
    for (std::string_view name = cursor.cString(); !name.empty(); name = cursor.cString()) {
        header.directories.push_back(name);
    }
    header.files.push_back({}); // file numbers count from 1
    for (std::string_view name = cursor.cString(); !name.empty(); name = cursor.cString()) {
        header.files.push_back(fileEntry(cursor, name));
    }
    return cursor.ok();
}

// The header of a unit whose length field has been read; the unit cursor is
// left at the first opcode.
bool readHeader(DwarfCursor& unit, std::uint8_t offsetSize, const LineSections& sections,
                UnitHeader& header) {
    header.offsetSize = offsetSize;
    header.version = unit.u16();
    if (header.version < 2 || header.version > 5) {
        return false;
    }
    if (header.version >= 5) {
        unit.skip(2); // address and segment selector sizes
    }
    DwarfCursor cursor(unit.take(unit.fixed(offsetSize)));
    header.minimumInstructionLength = cursor.u8();
    if (header.version >= 4) {
        header.maximumOperations = cursor.u8();
    }
    cursor.u8(); // default_is_stmt
    header.lineBase = static_cast<std::int8_t>(cursor.u8());
    header.lineRange = cursor.u8();
    header.opcodeBase = cursor.u8();
    if (!cursor.ok() || header.lineRange == 0 || header.maximumOperations == 0 ||
        header.opcodeBase == 0) {
        return false;
    }
    header.standardLengths = cursor.take(header.opcodeBase - 1u);
    bool tables = header.version >= 5 ? readVersion5Tables(cursor, header, sections)
                                      : readVersion4Tables(cursor, header);
    // The tables end where the header says the program begins.
    return tables && cursor.atEnd() && unit.ok();
}

bool isAbsolute(std::string_view path) {
    return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

std::string joined(std::string_view directory, std::string_view name) {
    if (directory.empty() || isAbsolute(name)) {
        return std::string(name);
    }
    std::string path(directory);
    if (!path.ends_with('/') && !path.ends_with('\\')) {
        path += '/';
    }
    path += name;
    return path;
}

std::optional<SourceLine> placeOf(const UnitHeader& header, std::uint64_t file,
                                  std::uint64_t line) {
    if (line == 0 || line > std::numeric_limits<std::uint32_t>::max() ||
        file >= header.files.size()) {
        return std::nullopt;
    }
    const FileEntry& entry = header.files[file];
    if (entry.name.empty() || entry.directory >= header.directories.size()) {
        return std::nullopt;
    }
    return SourceLine{joined(header.directories[entry.directory], entry.name),
                      static_cast<std::uint32_t>(line)};
}

// The addresses asked for, in address order, and their places as found.
// Each address is placed once, by the first row that covers it: a line table
// that walks back over the code (a damaged or hostile one) costs no more
// than one that covers it once.
struct Lookups {
    struct Asked {
        std::uint32_t address = 0;
        std::size_t index = 0; // in the order asked
    };
    std::vector<Asked> sorted;
    std::vector<std::optional<SourceLine>> places;
    // For each sorted address, one at or after it that may not be placed
    // yet; the one past the end stands for none.
    std::vector<std::size_t> unplaced;

    explicit Lookups(std::span<const std::uint32_t> asked)
        : places(asked.size()), unplaced(asked.size() + 1) {
        sorted.reserve(asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            sorted.push_back({asked[i], i});
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Asked& a, const Asked& b) { return a.address < b.address; });
        for (std::size_t i = 0; i < unplaced.size(); ++i) {
            unplaced[i] = i;
        }
    }

    std::size_t firstFrom(std::uint64_t address) const {
        auto first =
            std::lower_bound(sorted.begin(), sorted.end(), address,
                             [](const Asked& asked, std::uint64_t a) { return asked.address < a; });
        return static_cast<std::size_t>(first - sorted.begin());
    }

    // The first address not yet placed from the one at i on, the path there
    // shortened for the next search.
    std::size_t firstUnplaced(std::size_t i) {
        std::size_t found = i;
        while (unplaced[found] != found) {
            found = unplaced[found];
        }
        while (unplaced[i] != found) {
            i = std::exchange(unplaced[i], found);
        }
        return found;
    }

    // Every address in [begin, end) not placed before lies on the line. A
    // sequence's ranges come in ascending order, so the search goes on from
    // where the last one ended (next) instead of starting anew for each row.
    void cover(std::uint64_t begin, std::uint64_t end, std::size_t& next, const UnitHeader& header,
               std::uint64_t file, std::uint64_t line) {
        bool hintHolds = next <= sorted.size() && (next == 0 || sorted[next - 1].address < begin) &&
                         (next == sorted.size() || sorted[next].address >= begin);
        if (!hintHolds) {
            next = firstFrom(begin);
        }
        std::size_t at = firstUnplaced(next);
        if (at < sorted.size() && sorted[at].address < end) {
            std::optional<SourceLine> place = placeOf(header, file, line);
            for (; at < sorted.size() && sorted[at].address < end; at = firstUnplaced(at + 1)) {
                places[sorted[at].index] = place;
                unplaced[at] = at + 1;
            }
        }
        next = firstFrom(end);
    }
};

// The state machine of one unit's line-number program. Each row's line holds
// from its address up to the next row's in the same sequence; of rows at one
// address the last one counts.
class LineProgram {
  public:
    LineProgram(UnitHeader& header, Lookups& lookups) : header_(header), lookups_(lookups) {}

    bool run(DwarfCursor& program) {
        while (!program.atEnd()) {
            std::uint8_t opcode = program.u8();
            if (opcode >= header_.opcodeBase) {
                special(opcode);
            } else if (opcode == 0) {
                if (!extended(program)) {
                    return false;
                }
            } else {
                standard(opcode, program);
            }
        }
        return program.ok();
    }

  private:
    void advance(std::uint64_t operations) {
        std::uint64_t ops = header_.maximumOperations;
        if (ops == 1) { // all but VLIW code: no division per row
            at_.address += header_.minimumInstructionLength * operations;
            return;
        }
        at_.address += header_.minimumInstructionLength * ((at_.opIndex + operations) / ops);
        at_.opIndex = (at_.opIndex + operations) % ops;
    }

    void special(std::uint8_t opcode) {
        std::uint8_t adjusted = opcode - header_.opcodeBase;
        std::div_t steps = std::div(adjusted, header_.lineRange);
        advance(static_cast<std::uint64_t>(steps.quot));
        at_.line += static_cast<std::uint64_t>(header_.lineBase + steps.rem);
        row();
    }

    void standard(std::uint8_t opcode, DwarfCursor& program) {
        switch (opcode) {
        case copy:
            row();
            break;
        case advancePc:
            advance(program.uleb());
            break;
        case advanceLine:
            at_.line += static_cast<std::uint64_t>(program.sleb());
            break;
        case setFile:
            at_.file = program.uleb();
            break;
        case setColumn:
        case setIsa:
            program.uleb();
            break;
        case constAddPc:
            advance((255u - header_.opcodeBase) / header_.lineRange);
            break;
        case fixedAdvancePc:
            at_.address += program.u16();
            at_.opIndex = 0;
            break;
        default:
            // Flags without operands, and opcodes of later versions: their
            // operand counts are in the header.
            if (opcode <= header_.standardLengths.size()) {
                for (std::uint8_t i = 0; i < header_.standardLengths[opcode - 1]; ++i) {
                    program.uleb();
                }
            }
            break;
        }
    }

    bool extended(DwarfCursor& program) {
        DwarfCursor operation(program.take(program.uleb()));
        std::uint8_t code = operation.u8();
        switch (code) {
        case endSequence:
            if (at_.previous) {
                close(at_.address);
            }
            at_ = {};
            break;
        case setAddress:
            if (operation.remaining() != 4 && operation.remaining() != 8) {
                return false;
            }
            at_.address = operation.fixed(operation.remaining());
            at_.opIndex = 0;
            break;
        case defineFile: {
            std::string_view name = operation.cString();
            header_.files.push_back(fileEntry(operation, name));
            break;
        }
        default:
            break; // a discriminator, or a vendor's: nothing for the place
        }
        return program.ok() && operation.ok();
    }

    void row() {
        if (at_.previous && at_.address > at_.previousAddress) {
            close(at_.address);
        }
        at_.previous = true;
        at_.previousAddress = at_.address;
        at_.previousFile = at_.file;
        at_.previousLine = at_.line;
    }

    void close(std::uint64_t end) {
        lookups_.cover(at_.previousAddress, end, at_.next, header_, at_.previousFile,
                       at_.previousLine);
        at_.previous = false;
    }

    // The registers, and the row before, whose line runs up to the next.
    struct Registers {
        std::uint64_t address = 0;
        std::uint64_t opIndex = 0;
        std::uint64_t file = 1;
        std::uint64_t line = 1;
        bool previous = false;
        std::uint64_t previousAddress = 0;
        std::uint64_t previousFile = 0;
        std::uint64_t previousLine = 0;
        std::size_t next = static_cast<std::size_t>(-1); // where the next search begins
    };

    UnitHeader& header_;
    Lookups& lookups_;
    Registers at_;
};

bool readUnits(const LineSections& sections, Lookups& lookups) {
    DwarfCursor section(sections.lines);
    while (!section.atEnd()) {
        std::uint64_t length = section.u32();
        std::uint8_t offsetSize = 4;
        if (length == 0xFFFFFFFF) {
            length = section.fixed(8);
            offsetSize = 8;
        } else if (length >= 0xFFFFFFF0) {
            return false; // reserved values
        }
        DwarfCursor unit(section.take(length));
        UnitHeader header;
        if (!section.ok() || !readHeader(unit, offsetSize, sections, header)) {
            return false;
        }
        LineProgram program(header, lookups);
        if (!program.run(unit)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::optional<SourceLine>> sourceLines(const LineSections& sections,
                                                   std::span<const std::uint32_t> addresses) {
    Lookups lookups(addresses);
    if (!addresses.empty() && !readUnits(sections, lookups)) {
        return std::vector<std::optional<SourceLine>>(addresses.size());
    }
    return std::move(lookups.places);
}

} // namespace dz::elf
