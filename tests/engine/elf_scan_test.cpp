#include "engine/elf_scan.hpp"
#include "engine/findings/examination.hpp"

#include "tests/support/elf_builder.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using namespace test;

ScanResult scan(const std::vector<std::uint8_t>& bytes, RecordingLog& log) {
    return scanElf(readElfFile(bytes), log);
}

std::vector<Text> functionLines(const RecordingLog& log) {
    return {log.lines.begin() + 2, log.lines.end()};
}

TEST(ElfScan, ListsGlobalFunctionsInSymbolTableOrderAndTablesThemByAddress) {
    ElfImage image = buildElf(0x9D000000, {0, 0, 0, 0},
                              {{"zeta", 0x9D00000C},
                               {"_start", 0x9D000000},
                               {"__foo", 0x9D000000},
                               {"local", 0x9D000004, 0x02},
                               {"weak", 0x9D000004, 0x22},
                               {"object", 0x9D000004, 0x11},
                               {"main", 0x9D000008},
                               {"alpha", 0x9D000000},
                               {"\xE9t\xE9", 0x9D000004}});
    RecordingLog log;
    ScanResult result = scan(image.bytes, log);
    EXPECT_EQ(log.lines, (std::vector<Text>{u"'  Functions found:", u"'  Address    Function",
                                            u"'  9D00000C  zeta", u"'  9D000008  main",
                                            u"'  9D000000  alpha", u"'  9D000004  \u00E9t\u00E9"}));
    // The log keeps the table's order; the emission takes them by address.
    std::vector<std::string_view> byAddress;
    for (const FunctionEntry& function : result.functions) {
        byAddress.push_back(function.name);
    }
    EXPECT_EQ(byAddress, (std::vector<std::string_view>{"alpha", "\xE9t\xE9", "main", "zeta"}));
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

// A damaged table pointing every entry at one long name: the names are read
// whole only while they add up to less than twice the file, and the list
// ends there; the examination still sees every function, under names cut
// as it shows them.
TEST(ElfScan, NamesAddingUpToMoreThanTwiceTheFileEndTheList) {
    std::vector<std::uint8_t> strings;
    const std::string longName(1500, 'n');
    std::vector<ElfSymbol> named = {{longName, 0x9D000000}};
    for (std::uint32_t k = 1; k < 6; ++k) {
        named.push_back({"f", 0x9D000000 + 4 * k});
    }
    std::vector<std::uint8_t> symbols = symbolTable(named, strings);
    for (std::size_t k = 2; k <= named.size(); ++k) {
        std::copy_n(symbols.begin() + 16, 4, symbols.begin() + 16 * k); // entry 1's name
    }
    ElfImage image = buildElf({{".text", 0x9D000000, wordBytes({0, 0, 0, 0, 0, 0})},
                               {".symtab", 0, symbols},
                               {".strtab", 0, strings}});
    ASSERT_LT(image.bytes.size(), 2000u); // so that the third name passes the budget
    RecordingLog log;
    ScanResult result = scan(image.bytes, log);
    EXPECT_EQ(result.functions.size(), 2u);
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines.back(), u"'  The symbol table is damaged: its names add up to more than "
                                u"twice the file; the symbols from entry 3 on were skipped");
    Findings found = examine(image.bytes, ConversionMode::Join, u"prog");
    ASSERT_EQ(found.counts.at(FindingKind::BlockName), 6u);
    EXPECT_EQ(found.kept.back().text, u"the interpreter rejects the block name \"" +
                                          Text(elf32::nameLimit, u'n') +
                                          u"\": it is longer than 32 characters; rename the "
                                          u"function");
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
    RecordingLog log;
    ScanResult honest = scan(image.bytes, log);
    std::vector<std::uint8_t> bytes = image.bytes;
    setSectionSize(bytes, honest.layout.symtabIndex, 0xFFFFFFF0);
    RecordingLog hugeLog;
    ScanResult huge = scan(bytes, hugeLog);
    EXPECT_EQ(huge.layout.symbolCount, 0x0FFFFFFFu);
    EXPECT_EQ(hugeLog.lines, log.lines);
}

} // namespace
} // namespace dz
