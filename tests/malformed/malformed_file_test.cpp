// Damaged and foreign inputs, each built from a real fixture, converted by the
// engine and by the command line. Every one must give a clear outcome: either
// both convert exactly what a sound file with the same surviving content gives
// (plus at most one line in the log saying what was wrong), or both refuse
// with one line, before any line reaches the output.

#include "tests/support/cli_run.hpp"
#include "tests/support/elf_bytes.hpp"
#include "tests/support/held_run.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <sstream>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace dz::testing {
namespace {

using namespace dz::test;

namespace fs = std::filesystem;

constexpr std::uint32_t hugeSize = 0xFFFFFFF0;
constexpr std::uint8_t globalFunction = 0x12;
constexpr std::uint8_t localFunction = 0x02;

Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

Bytes withU32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    putU32(bytes, offset, value);
    return bytes;
}

Bytes withU16(Bytes bytes, std::size_t offset, std::uint16_t value) {
    putU16(bytes, offset, value);
    return bytes;
}

// A symbol table of count entries appended to the file, in place of the old.
std::size_t appendSymbols(Bytes& elf, std::size_t count, std::uint32_t nameOffset,
                          std::uint32_t value, std::function<std::uint8_t(std::size_t)> info) {
    std::size_t start = elf.size();
    elf.resize(start + 16 * count);
    for (std::size_t i = 0; i < count; ++i) {
        putU32(elf, start + 16 * i, nameOffset);
        putU32(elf, start + 16 * i + 4, value);
        elf[start + 16 * i + 12] = info(i);
    }
    putU32(elf, sectionField(elf, ".symtab", shOffset), static_cast<std::uint32_t>(start));
    putU32(elf, sectionField(elf, ".symtab", shSize), static_cast<std::uint32_t>(16 * count));
    return start;
}

std::uint32_t strtabRelative(const Bytes& elf, std::size_t fileOffset) {
    return static_cast<std::uint32_t>(fileOffset -
                                      u32At(elf, sectionField(elf, ".strtab", shOffset)));
}

// The case and the sound file whose conversion it must equal.
struct Damage {
    Bytes input;
    Bytes reference; // unused when the file is refused
};

Damage textSizePastTheEnd() {
    Bytes elf = fixtureBytes("calls.elf");
    return {withU32(elf, sectionField(elf, ".text", shSize), hugeSize), {}};
}

Damage symbolNamePastTheEnd() {
    Bytes elf = fixtureBytes("calls.elf");
    std::size_t symbols = u32At(elf, sectionField(elf, ".symtab", shOffset));
    return {withU32(elf, symbols + 16 * 2, 0xFFFFFF00),
            withU32(elf, sectionField(elf, ".symtab", shSize), 16 * 2)};
}

// The string table moved to the end of the file, its last name (a function's)
// losing the NUL that ends it.
Damage stringTableWithoutFinalNul() {
    Bytes elf = fixtureBytes("many.elf");
    Bytes moved = elf;
    std::size_t start = u32At(elf, sectionField(elf, ".strtab", shOffset));
    std::size_t size = u32At(elf, sectionField(elf, ".strtab", shSize));
    putU32(moved, sectionField(elf, ".strtab", shOffset), static_cast<std::uint32_t>(moved.size()));
    moved.insert(moved.end(), elf.begin() + start, elf.begin() + start + size - 1);
    return {moved, elf};
}

Damage secondTextAfterTheFirst() {
    Bytes elf = fixtureBytes("calls.elf");
    std::uint32_t textName = u32At(elf, sectionField(elf, ".text", shName));
    return {withU32(elf, sectionField(elf, ".pdr", shName), textName), elf};
}

// Another section's header, renamed ".text", placed ahead of the real one.
Damage secondTextBeforeTheFirst() {
    Bytes elf = fixtureBytes("calls.elf");
    std::size_t text = sectionHeader(elf, ".text");
    std::size_t other = sectionHeader(elf, ".pdr");
    Bytes swapped = elf;
    std::copy_n(elf.begin() + other, sectionHeaderSize, swapped.begin() + text);
    std::copy_n(elf.begin() + text, sectionHeaderSize, swapped.begin() + other);
    putU32(swapped, text + shName, u32At(elf, text + shName));
    Bytes reference = elf;
    for (std::size_t field : {shAddr, shOffset, shSize}) {
        putU32(reference, text + field, u32At(elf, other + field));
    }
    return {swapped, reference};
}

// Every entry of a long symbol table names one long name at one address.
Damage manyFunctionsSharingALongName() {
    Bytes elf = fixtureBytes("calls.elf");
    std::size_t name = elf.size();
    elf.insert(elf.end(), 1 << 16, 'x');
    elf.push_back(0);
    std::size_t count = 4096;
    appendSymbols(elf, count, strtabRelative(elf, name), 0x9D000008,
                  [](std::size_t) { return globalFunction; });
    // The names of the first four fit twice the file; the fifth does not.
    return {elf, withU32(elf, sectionField(elf, ".symtab", shSize), 16 * 4)};
}

// Symbols that are never listed, each naming a string that runs to the end of
// a large file.
Damage symbolsNamingTheRestOfTheFile() {
    Bytes elf = fixtureBytes("calls.elf");
    std::size_t count = 1 << 16;
    std::size_t names = elf.size() + 16 * count;
    appendSymbols(elf, count, strtabRelative(elf, names), 0x9D000008,
                  [](std::size_t i) { return i % 2 ? globalFunction : localFunction; });
    elf.insert(elf.end(), 4 << 20, '_');
    return {elf, withU32(elf, sectionField(elf, ".symtab", shSize), 0)};
}

struct MalformedCase {
    const char* name;
    std::function<Damage()> damage;
    bool refused;           // by the engine with one log line, by the command line with one
                            // line on standard error and exit status 1
    const char16_t* logged; // the start of the one extra log line of a conversion, if any
};

const MalformedCase cases[] = {
    {"EmptyFile", [] { return Damage{}; }, true, nullptr},
    {"TextFile",
     [] {
         std::string text = "int main(void) { return 0; }\n";
         return Damage{{text.begin(), text.end()}, {}};
     },
     true, nullptr},
    {"CutInsideTheSectionHeaders",
     [] {
         Bytes elf = fixtureBytes("calls.elf");
         return Damage{cut(elf, sectionHeader(elf, 5) + 7), {}};
     },
     true, nullptr},
    {"CutInsideText",
     [] {
         Bytes elf = fixtureBytes("calls.elf");
         return Damage{cut(elf, u32At(elf, sectionField(elf, ".text", shOffset)) + 0x82), {}};
     },
     true, nullptr},
    {"TextSizePastTheEnd", textSizePastTheEnd, true, nullptr},
    {"SymtabSizePastTheEnd",
     [] {
         Bytes elf = fixtureBytes("calls.elf");
         return Damage{withU32(elf, sectionField(elf, ".symtab", shSize), hugeSize), elf};
     },
     false, nullptr},
    {"SectionCount65535",
     [] {
         Bytes elf = fixtureBytes("calls.elf");
         return Damage{withU16(elf, 48, 0xFFFF), elf};
     },
     true, nullptr},
    {"SectionHeadersPastTheEnd",
     [] {
         Bytes elf = fixtureBytes("calls.elf");
         return Damage{withU32(elf, 32, static_cast<std::uint32_t>(elf.size() + 1000)), {}};
     },
     true, nullptr},
    {"SymbolNamePastTheEndBeforeValidSymbols", symbolNamePastTheEnd, false, nullptr},
    {"StringTableWithoutFinalNulAtTheEnd", stringTableWithoutFinalNul, false, nullptr},
    {"SecondTextAfterTheFirst", secondTextAfterTheFirst, false, nullptr},
    {"SecondTextBeforeTheFirst", secondTextBeforeTheFirst, false, nullptr},
    {"ManyFunctionsSharingALongName", manyFunctionsSharingALongName, false,
     u"'  The symbol table is damaged"},
    {"SymbolsNamingTheRestOfTheFile", symbolsNamingTheRestOfTheFile, false, nullptr},
};

struct EngineOutcome {
    Text document;
    std::vector<Text> log;
};

EngineOutcome convert(ConversionMode mode, const Bytes& bytes, bool refused = false) {
    test::TestWorld world;
    HeldRun run =
        convertHeld(world, bytes, {mode, BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}});
    EXPECT_EQ(run.report.converted && run.report.outcome.ok(), !refused);
    if (refused) {
        EXPECT_TRUE(run.document.empty());
        EXPECT_FALSE(run.delivered);
    }
    return {run.document, world.log.lines};
}

std::vector<Text> withoutLinesStarting(std::vector<Text> lines, std::u16string_view start,
                                       int& removed) {
    removed = static_cast<int>(
        std::erase_if(lines, [&](const Text& line) { return line.starts_with(start); }));
    return lines;
}

struct CliOutcome {
    int exitCode;
    std::string written;
    std::string errors;
};

CliOutcome convertOnCommandLine(const fs::path& folder, const Bytes& input) {
    fs::path in = folder / "in.elf";
    fs::path out = folder / "out.bas";
    writeBytes(in, input);
    writeBytes(out, "old");
    CliRun run = runCli({"merge", "-o", out.string(), in.string()});
    return {run.status, readBytes(out), run.err};
}

class MalformedFile : public ::testing::TestWithParam<MalformedCase> {
  protected:
    ScratchFolder folder_; // each test its own: ctest runs the cases side by side
};

TEST_P(MalformedFile, EngineConvertsWhatASoundFileWithTheSameContentGivesOrRefuses) {
    Damage damage = GetParam().damage();
    for (ConversionMode mode : {ConversionMode::Join, ConversionMode::Merge}) {
        if (GetParam().refused) {
            std::vector<Text> log = convert(mode, damage.input, true).log;
            ASSERT_EQ(log.size(), 6u);
            EXPECT_TRUE(log[5].starts_with(u"'  Cannot convert in.elf: ")) << narrow(log[5]);
            EXPECT_TRUE(log[5].ends_with(u"; nothing was written or copied")) << narrow(log[5]);
            continue;
        }
        EngineOutcome damaged = convert(mode, damage.input);
        EngineOutcome sound = convert(mode, damage.reference);
        EXPECT_EQ(damaged.document, sound.document);
        const char16_t* logged = GetParam().logged;
        int extraLines = 0;
        EXPECT_EQ(withoutLinesStarting(damaged.log, logged ? logged : u"\uFFFF", extraLines),
                  sound.log);
        EXPECT_EQ(extraLines, logged ? 1 : 0);
    }
}

TEST_P(MalformedFile, CommandLineConvertsLikeTheSoundFileOrRefusesWithOneLine) {
    Damage damage = GetParam().damage();
    CliOutcome damaged = convertOnCommandLine(folder_.path(), damage.input);
    EXPECT_EQ(damaged.exitCode, GetParam().refused ? 1 : 0);
    if (!GetParam().refused) {
        CliOutcome sound = convertOnCommandLine(folder_.path(), damage.reference);
        ASSERT_EQ(sound.exitCode, 0);
        EXPECT_EQ(damaged.written, sound.written);
        // A damaged file may draw warnings about its code, never an error.
        std::istringstream lines(damaged.errors);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find(": warning: "), std::string::npos) << line;
        }
    } else {
        EXPECT_EQ(damaged.written, "old");
        EXPECT_EQ(std::count(damaged.errors.begin(), damaged.errors.end(), '\n'), 1)
            << damaged.errors;
        EXPECT_NE(damaged.errors.find("in.elf"), std::string::npos) << damaged.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dz::testing
