#include "engine/elf_scan.hpp"

#include "tests/support/elf_builder.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace dz {
namespace {

using namespace test;

ScanResult scan(const std::vector<std::uint8_t>& bytes, RecordingLog& log) {
    ByteReader reader(bytes);
    return scanElf(reader, log);
}

std::vector<Text> functionLines(const RecordingLog& log) {
    return {log.lines.begin() + 2, log.lines.end()};
}

TEST(ElfScan, ListsGlobalFunctionsInSymbolTableOrder) {
    ElfImage image = buildElf(0x9D000000, {0, 0, 0, 0},
                              {{"zeta", 0x9D00000C},
                               {"_start", 0x9D000000},
                               {"__foo", 0x9D000000},
                               {"local", 0x9D000004, 0x02},
                               {"weak", 0x9D000004, 0x22},
                               {"object", 0x9D000004, 0x11},
                               {"main", 0x9D000008},
                               {"alpha", 0x9D000000}});
    RecordingLog log;
    ScanResult result = scan(image.bytes, log);
    EXPECT_EQ(log.lines, (std::vector<Text>{u"'  Functions found:", u"'  Address    Function",
                                            u"'  9D00000C  zeta", u"'  9D000008  main",
                                            u"'  9D000000  alpha"}));
    ASSERT_EQ(result.functions.size(), 3u);
    EXPECT_EQ(result.functions[1].name, u"main");
    EXPECT_EQ(result.layout.mainAddress, 0x9D000008u);
    EXPECT_EQ(result.layout.textStart, 0x9D000000u);
    EXPECT_EQ(result.layout.textOffset, image.textOffset);
    EXPECT_EQ(result.layout.textSize, 16u);
}

TEST(ElfScan, TheFirstSectionOfEachNameWins) {
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symbols = symbolTable({{"f", 0x9D000000}}, strings);
    ElfImage image = buildElf({{".text", 0x9D000000, wordBytes({1})},
                               {".text", 0xBFC00000, wordBytes({2, 3})},
                               {".symtab", 0, symbols},
                               {".strtab", 0, strings},
                               {".symtab", 0, {}}});
    RecordingLog log;
    ScanResult result = scan(image.bytes, log);
    EXPECT_EQ(result.layout.textIndex, 1u);
    EXPECT_EQ(result.layout.textStart, 0x9D000000u);
    EXPECT_EQ(result.layout.textSize, 4u);
    EXPECT_EQ(result.functions.size(), 1u);
}

TEST(ElfScan, ANameOffsetPastTheEndStopsTheSymbolLoop) {
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symbols =
        symbolTable({{"first", 0x9D000000}, {"lost", 0x9D000000}, {"after", 0x9D000000}}, strings);
    const std::size_t lostName = 2 * 16; // entry 0 is the null symbol
    symbols[lostName + 3] = 0x7F;
    ElfImage image = buildElf(
        {{".text", 0x9D000000, wordBytes({1})}, {".symtab", 0, symbols}, {".strtab", 0, strings}});
    RecordingLog log;
    ScanResult result = scan(image.bytes, log);
    EXPECT_EQ(functionLines(log), (std::vector<Text>{u"'  9D000000  first"}));
    EXPECT_EQ(result.functions.size(), 1u);
}

TEST(ElfScan, ForeignOrEmptyFilesGiveAnEmptyTable) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, {'h', 'e', 'l', 'l', 'o', '\n'}, std::vector<std::uint8_t>(4096, 0xFF)};
    for (const auto& bytes : inputs) {
        RecordingLog log;
        ScanResult result = scan(bytes, log);
        EXPECT_TRUE(result.functions.empty());
        EXPECT_EQ(result.layout.textSize, 0u);
        EXPECT_FALSE(result.layout.mainAddress);
        EXPECT_EQ(log.lines.size(), 2u);
    }
}

TEST(ElfScan, SymbolsLeavingTheFileEndTheLoopWithoutChangingTheTable) {
    ElfImage image = buildElf(0x9D000000, {0}, {{"f", 0x9D000000}, {"g", 0x9D000000}});
    // A symbol table size of 0xFFFFFFF0 claims 268 million entries.
    ByteReader probe(image.bytes);
    RecordingLog log;
    ScanResult honest = scanElf(probe, log);
    std::vector<std::uint8_t> bytes = image.bytes;
    setSectionSize(bytes, honest.layout.symtabIndex, 0xFFFFFFF0);
    RecordingLog hugeLog;
    ScanResult huge = scan(bytes, hugeLog);
    EXPECT_EQ(huge.layout.symbolCount, 0x0FFFFFFFu);
    EXPECT_EQ(hugeLog.lines, log.lines);
}

class LinelessLog final : public LogView {
  public:
    void clear() override {}
    void appendLine(TextView) override {}
    bool takesLines() const override { return false; }
};

// The symbols of an image with a symbol table of its own making, named
// partly like linkers name them, main twice.
ElfImage manySymbols(std::vector<std::uint8_t>& symbols, std::vector<std::uint8_t>& strings) {
    std::vector<ElfSymbol> listed;
    for (std::uint32_t k = 0; k < 60; ++k) {
        std::uint8_t info = k % 7 == 3 ? 0x02 : k % 11 == 5 ? 0x22 : 0x12;
        std::string name = k % 13 == 4 ? "_hidden" + std::to_string(k) : "f" + std::to_string(k);
        listed.push_back({k == 17 || k == 41 ? "main" : name, 0x9D000000 + 4 * k, info});
    }
    symbols = symbolTable(listed, strings);
    return buildElf(
        {{".text", 0x9D000000, wordBytes({1})}, {".symtab", 0, symbols}, {".strtab", 0, strings}});
}

// A large table is read in parts on several threads when no log lines are
// wanted; the table must come out as the walk in one pass makes it, also
// where that walk stops early: a name beyond the file in an early or a late
// part, names that pass the budget, entries that leave the file.
TEST(ElfScan, ReadingInPartsGivesTheTableOfOnePass) {
    std::vector<std::uint8_t> symbols;
    std::vector<std::uint8_t> strings;
    ElfImage sound = manySymbols(symbols, strings);
    ByteReader probe(sound.bytes);
    RecordingLog probeLog;
    ScanResult honest = scanElf(probe, probeLog);
    std::size_t symtabOffset = sound.bytes.size();
    for (std::size_t at = 0; at + symbols.size() <= sound.bytes.size(); ++at) {
        if (std::equal(symbols.begin(), symbols.end(), sound.bytes.begin() + at)) {
            symtabOffset = at;
            break;
        }
    }
    ASSERT_LT(symtabOffset, sound.bytes.size());
    auto nameFieldOf = [&](std::size_t entry) { return symtabOffset + 16 * entry; };
    auto setU32 = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {{"sound", sound.bytes}};
    for (std::size_t entry : {3, 50}) {
        Case beyond{"a name beyond the file", sound.bytes};
        setU32(beyond.bytes, nameFieldOf(entry), 0x7FFFFFFF);
        cases.push_back(std::move(beyond));
    }
    Case oneLongName{"every name the same long one", sound.bytes};
    std::size_t longName = oneLongName.bytes.size();
    oneLongName.bytes.insert(oneLongName.bytes.end(), 3000, 'n');
    oneLongName.bytes.push_back(0);
    setSectionSize(oneLongName.bytes, honest.layout.strtabIndex, 0x7FFFFFFF);
    for (std::size_t entry = 1; entry <= 60; ++entry) {
        std::uint32_t stringsOffset = 0;
        for (std::size_t at = 0; at + strings.size() <= sound.bytes.size(); ++at) {
            if (std::equal(strings.begin(), strings.end(), sound.bytes.begin() + at)) {
                stringsOffset = static_cast<std::uint32_t>(at);
                break;
            }
        }
        setU32(oneLongName.bytes, nameFieldOf(entry),
               static_cast<std::uint32_t>(longName) - stringsOffset);
    }
    cases.push_back(std::move(oneLongName));
    Case leaving{"a table claimed past the end of the file", sound.bytes};
    setSectionSize(leaving.bytes, honest.layout.symtabIndex, 0xFFFFFFF0);
    cases.push_back(std::move(leaving));

    for (const Case& c : cases) {
        ByteReader once(c.bytes);
        RecordingLog log;
        ScanResult expected = scanElf(once, log);
        ByteReader inParts(c.bytes);
        LinelessLog lineless;
        ScanResult result = scanElf(inParts, lineless, 4);
        ASSERT_EQ(result.functions.size(), expected.functions.size()) << c.what;
        for (std::size_t k = 0; k < result.functions.size(); ++k) {
            EXPECT_EQ(result.functions[k].address, expected.functions[k].address) << c.what;
            EXPECT_EQ(result.functions[k].name, expected.functions[k].name) << c.what;
        }
        EXPECT_EQ(result.layout.mainAddress, expected.layout.mainAddress) << c.what;
    }
    EXPECT_EQ(honest.layout.mainAddress, 0x9D000000u + 4 * 41);
}

} // namespace
} // namespace dz
