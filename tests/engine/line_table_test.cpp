#include "engine/elf/line_table.hpp"

#include "tests/support/elf_bytes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>

namespace dz {
namespace {

using test::Bytes;

struct Expected {
    std::uint32_t address = 0;
    std::optional<elf::SourceLine> place;
};

// What addr2line printed for every word of the program's .text, as build.sh
// keeps it beside the program ("0x9d000000 /fixtures/placed/main.c:8", or
// "??:?" where no line is known). The programs were compiled in /fixtures.
std::vector<Expected> addr2lineOf(const std::string& program) {
    std::ifstream in(std::string(DZ_FIXTURES) + "/" + program + ".lines");
    std::vector<Expected> lines;
    std::string address;
    std::string place;
    while (in >> address >> place) {
        Expected expected{static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)), {}};
        if (!place.starts_with("??")) {
            std::size_t colon = place.rfind(':');
            EXPECT_TRUE(place.starts_with("/fixtures/")) << place;
            expected.place =
                elf::SourceLine{place.substr(10, colon - 10),
                                static_cast<std::uint32_t>(std::stoul(place.substr(colon + 1)))};
        }
        std::getline(in, place); // " (discriminator N)", which names no other line
        lines.push_back(expected);
    }
    return lines;
}

Bytes sectionOf(const Bytes& elf, std::string_view name) {
    std::size_t header = test::sectionHeader(elf, name);
    std::size_t offset = test::u32At(elf, header + test::shOffset);
    return Bytes(elf.begin() + offset,
                 elf.begin() + offset + test::u32At(elf, header + test::shSize));
}

struct Program {
    Bytes lines;
    Bytes lineStrings;
    Bytes strings;
    std::vector<std::uint32_t> addresses;
    std::vector<Expected> expected;

    explicit Program(const std::string& name) : expected(addr2lineOf(name)) {
        Bytes elf = test::fixtureBytes(name + ".elf");
        lines = sectionOf(elf, ".debug_line");
        strings = sectionOf(elf, ".debug_str");
        try {
            lineStrings = sectionOf(elf, ".debug_line_str");
        } catch (const std::runtime_error&) {
            // before version 5 the names stand in the line tables
        }
        for (const Expected& line : expected) {
            addresses.push_back(line.address);
        }
    }

    std::vector<std::optional<elf::SourceLine>> places(const Bytes& damaged) const {
        return elf::sourceLines({damaged, lineStrings, strings}, addresses);
    }
};

std::string shown(const std::optional<elf::SourceLine>& place) {
    return place ? place->file + ":" + std::to_string(place->line) : "none";
}

bool noPlaces(const std::vector<std::optional<elf::SourceLine>>& places) {
    return std::none_of(places.begin(), places.end(), [](const auto& p) { return p.has_value(); });
}

// gas writes the tables of -gdwarf-2 and -gdwarf-4 in version 3, and version
// 5 with --gdwarf-5; gcc itself versions 2, 4 and 5 with -gno-as-loc-support.
const char* const programs[] = {"placed-gas3", "placed-gas5", "placed-dwarf2", "placed-dwarf4",
                                "placed-dwarf5"};

// The name is the one the compiler was given, relative to the folder it ran
// in: addr2line's without that folder.
TEST(LineTable, EveryWordOfRealProgramsOnTheLineAddr2linePrints) {
    for (const char* name : programs) {
        Program program(name);
        ASSERT_EQ(program.expected.size(), 40u) << name;
        std::vector<std::optional<elf::SourceLine>> places = program.places(program.lines);
        for (std::size_t k = 0; k < places.size(); ++k) {
            EXPECT_EQ(shown(places[k]), shown(program.expected[k].place))
                << name << " at " << std::hex << program.addresses[k];
        }
    }
}

TEST(LineTable, AddressesInAnyOrderAndRepeated) {
    Program program("placed-gas5");
    std::vector<std::uint32_t> addresses{0x9D000050, 0x9D000018, 0x9D000050, 0x9D0000A0};
    std::vector<std::optional<elf::SourceLine>> places =
        elf::sourceLines({program.lines, program.lineStrings, program.strings}, addresses);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(shown(places[0]), "placed/pick.c:5");
    EXPECT_EQ(shown(places[1]), "placed/rom.h:7");
    EXPECT_EQ(shown(places[2]), "placed/pick.c:5");
    EXPECT_EQ(shown(places[3]), "none"); // .rodata
}

// A cut anywhere inside a unit, even where what is left parses, gives no
// lines; so does a file without the string section its names are in.
TEST(LineTable, EveryCutInsideAUnitGivesNoLines) {
    for (const char* name : programs) {
        Program program(name);
        std::size_t firstUnitEnd = 4 + test::u32At(program.lines, 0);
        for (std::size_t size = 1; size < program.lines.size(); ++size) {
            if (size == firstUnitEnd) {
                continue; // the first of the two files' units, whole
            }
            Bytes cut(program.lines.begin(), program.lines.begin() + size);
            EXPECT_TRUE(noPlaces(program.places(cut))) << name << " cut to " << size;
        }
    }
    Program version5("placed-gas5");
    EXPECT_TRUE(noPlaces(elf::sourceLines({version5.lines, {}, {}}, version5.addresses)));
}

TEST(LineTable, DamagedHeadersAndOpcodesGiveNoLines) {
    Program program("placed-gas5");
    const Bytes& good = program.lines;
    // The first unit as gas writes it: version 5, one directory field
    // (line_strp) at 32, two directories from 33, the first opcode at 63
    // and the first extended one (set_address) at 65.
    ASSERT_EQ(good.at(4), 5);
    ASSERT_EQ(good.at(32), 0x1F);
    ASSERT_EQ(good.at(33), 2);
    ASSERT_EQ(good.at(65), 0);
    ASSERT_EQ(good.at(67), 2);
    ASSERT_FALSE(noPlaces(program.places(good)));

    struct Damage {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const Damage cases[] = {
        {"unit length beyond the section", 0, {0xFF, 0xFF, 0x00, 0x00}},
        {"reserved unit length", 0, {0xF0, 0xFF, 0xFF, 0xFF}},
        {"unit length too short for its header", 0, {0x10, 0x00, 0x00, 0x00}},
        {"version 1", 4, {1, 0}},
        {"version 6", 4, {6, 0}},
        {"header length beyond the unit", 8, {0xFF, 0x00, 0x00, 0x00}},
        {"line range 0", 16, {0}},
        {"opcode base 0", 17, {0}},
        {"unknown directory form", 32, {0x30}},
        {"tables that end before the program", 33, {0x99}},
        {"directory index form for the path", 32, {0x0F}},
        {"string index form (needs .debug_str_offsets)", 32, {0x1A}},
        {"more directories than bytes", 33, {0x7F}},
        {"four thousand million directories", 33, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"no directory fields, one directory", 30, {0}},
        {"directory name beyond .debug_line_str", 34, {0xFF, 0xFF, 0x00, 0x00}},
        {"extended opcode beyond the unit", 66, {0x7F}},
        {"set_address of three bytes", 66, {0x04}},
    };
    for (const Damage& damage : cases) {
        Bytes damaged = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(), damaged.begin() + damage.offset);
        EXPECT_TRUE(noPlaces(program.places(damaged))) << damage.what;
    }
}

// Version 5 tables in forms gcc and gas do not write, built byte by byte.
struct Built {
    Bytes bytes;

    Built& u8s(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    Built& text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    Built& number(std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    Built& raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A sequence that puts 0x9D000000 to 0x9D000007 on line 1 + advance of
// file 1.
Built sequenceOnLine(std::uint8_t advance) {
    Built sequence;
    sequence
        .u8s({0, 5, 2, 0x00, 0x00, 0x00, 0x9D}) // set_address
        .u8s({3, advance, 1})                   // advance_line, copy
        .u8s({2, 8, 0, 1, 1});                  // advance_pc 8, end_sequence
    return sequence;
}

// A unit whose program puts 0x9D000000 to 0x9D000007 on line 5 of file 1,
// or runs the program given.
Bytes version5Unit(std::size_t offsetSize, const Bytes& tables,
                   const Bytes& program = sequenceOnLine(4).bytes) {
    Built header;
    header.u8s({1, 1, 1, 0xFB, 14, 13}).u8s({0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}).raw(tables);
    Built unit;
    unit.u8s({5, 0, 4, 0}).number(header.bytes.size(), offsetSize).raw(header.bytes);
    unit.raw(program);
    Built section;
    if (offsetSize == 8) {
        section.u8s({0xFF, 0xFF, 0xFF, 0xFF});
    }
    return section.number(unit.bytes.size(), offsetSize).raw(unit.bytes).bytes;
}

// Two directories as strings: "comp", the compilation folder, and another.
Built directories(const std::string& second) {
    Built built;
    built.u8s({1, 1, 0x08, 2}).text("comp").text(second);
    return built;
}

TEST(LineTable, Version5EntryFormsAndNames) {
    Built lineStrings; // "a.c" at 9
    lineStrings.text("comp").text("src").text("a.c");
    Built strings; // "b.h" at 1
    strings.text("").text("b.h");
    struct Case {
        const char* what;
        std::size_t offsetSize;
        Built tables;
        std::string expected;
    };
    const Case cases[] = {
        {"path as a string, index udata", 4,
         directories("src").u8s({2, 1, 0x08, 2, 0x0F, 2}).text("x.c").u8s({0}).text("a.c").u8s({1}),
         "src/a.c"},
        {"path in .debug_str, index data1, MD5 data16", 4,
         directories("inc")
             .u8s({3, 1, 0x0E, 2, 0x0B, 5, 0x1E, 2})
             .number(1, 4)
             .u8s({1})
             .raw(Bytes(16, 0xEE))
             .number(1, 4)
             .u8s({1})
             .raw(Bytes(16, 0xEE)),
         "inc/b.h"},
        {"index data2, size data4, time data8, a vendor's block", 4,
         directories("src")
             .u8s({5, 2, 0x05, 1, 0x1F, 4, 0x06, 3, 0x07, 0x81, 0x40, 0x09, 2})
             .number(1, 2)
             .number(9, 4)
             .number(7, 4)
             .number(0, 8)
             .u8s({2, 0xAA, 0xBB})
             .number(1, 2)
             .number(9, 4)
             .number(7, 4)
             .number(0, 8)
             .u8s({0}),
         "src/a.c"},
        {"64-bit offsets into .debug_line_str", 8,
         directories("src").u8s({2, 2, 0x0F, 1, 0x1F, 2, 1}).number(9, 8).u8s({1}).number(9, 8),
         "src/a.c"},
        {"an absolute name", 4,
         directories("src")
             .u8s({2, 1, 0x08, 2, 0x0F, 2})
             .text("x.c")
             .u8s({0})
             .text("/usr/include/c.h")
             .u8s({1}),
         "/usr/include/c.h"},
        {"the compilation folder repeated", 4,
         directories("comp")
             .u8s({2, 1, 0x08, 2, 0x0F, 2})
             .text("x.c")
             .u8s({0})
             .text("a.c")
             .u8s({1}),
         "a.c"},
    };
    std::vector<std::uint32_t> addresses{0x9D000004, 0x9D000008};
    for (const Case& c : cases) {
        Bytes lines = version5Unit(c.offsetSize, c.tables.bytes);
        std::vector<std::optional<elf::SourceLine>> places =
            elf::sourceLines({lines, lineStrings.bytes, strings.bytes}, addresses);
        EXPECT_EQ(shown(places[0]), c.expected + ":5") << c.what;
        EXPECT_EQ(shown(places[1]), "none") << c.what; // past the sequence's end
    }
}

// A table that walks back over the code again and again, as a hostile file
// may, places each address once, by the first row that covers it.
TEST(LineTable, ATableWalkingBackPlacesEachAddressByItsFirstRow) {
    Built lineStrings;
    Built program = sequenceOnLine(4);
    for (int pass = 0; pass < 1000; ++pass) {
        program.raw(sequenceOnLine(8).bytes);
    }
    Bytes lines = version5Unit(4,
                               directories("src")
                                   .u8s({2, 1, 0x08, 2, 0x0F, 2})
                                   .text("x.c")
                                   .u8s({0})
                                   .text("a.c")
                                   .u8s({1})
                                   .bytes,
                               program.bytes);
    std::vector<std::uint32_t> addresses{0x9D000004, 0x9D000000, 0x9D000004, 0x9D000008};
    std::vector<std::optional<elf::SourceLine>> places =
        elf::sourceLines({lines, lineStrings.bytes, {}}, addresses);
    ASSERT_EQ(places.size(), addresses.size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown(places[i]), "src/a.c:5") << i;
    }
    EXPECT_EQ(shown(places[3]), "none");
}

} // namespace
} // namespace dz
