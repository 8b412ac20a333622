#include "engine/elf/elf_file.hpp"
#include "engine/findings/examination.hpp"
#include "engine/function_log.hpp"

#include "tests/support/elf_builder.hpp"
#include "tests/support/elf_bytes.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

namespace dz::elf {
namespace {

using namespace test;

// The file opened, which must succeed.
ElfFile opened(const std::vector<std::uint8_t>& bytes) {
    return std::get<ElfFile>(openElfFile(bytes));
}

// The file opened, its functions listed in the log.
ElfFile logged(const std::vector<std::uint8_t>& bytes, RecordingLog& log) {
    ElfFile file = opened(bytes);
    logFunctions(file, log);
    return file;
}

std::vector<std::string_view> namesOf(const FunctionTable& table) {
    std::vector<std::string_view> names;
    for (const FunctionEntry& entry : table) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<Text> functionLines(const RecordingLog& log) {
    return {log.lines.begin() + 2, log.lines.end()};
}

TEST(ElfFile, ListsGlobalFunctionsInSymbolTableOrderAndStartsBlocksByAddress) {
    ElfImage image = buildElf(0x9D000000, {0, 0, 0, 0},
                              {{"zeta", 0x9D00000C},
                               {"beyond", 0x9D000010},
                               {"_start", 0x9D000000},
                               {"__foo", 0x9D000000},
                               {"local", 0x9D000004, 0x02},
                               {"weak", 0x9D000004, 0x22},
                               {"object", 0x9D000004, 0x11},
                               {"main", 0x9D000008},
                               {"alpha", 0x9D000000},
                               {"\xE9t\xE9", 0x9D000004}});
    RecordingLog log;
    ElfFile file = logged(image.bytes, log);
    EXPECT_EQ(log.lines,
              (std::vector<Text>{u"'  Functions found:", u"'  Address    Function",
                                 u"'  9D00000C  zeta", u"'  9D000010  beyond", u"'  9D000008  main",
                                 u"'  9D000000  alpha", u"'  9D000004  \u00E9t\u00E9"}));
    // The log keeps the table's order; the blocks begin in address order, at
    // words of the code only.
    EXPECT_EQ(namesOf(file.blockStarts()),
              (std::vector<std::string_view>{"alpha", "\xE9t\xE9", "main", "zeta"}));
    EXPECT_EQ(file.entryAddress(), 0x9D000008u);
    EXPECT_EQ(file.text().address, 0x9D000000u);
    EXPECT_EQ(file.text().offset, image.textOffset);
    EXPECT_EQ(file.text().size, 16u);
    // The address index knows every function, local ones too.
    EXPECT_EQ(file.functionAt(0x9D000004)->name, "local");
    EXPECT_EQ(file.functionAt(0x9D000006), nullptr);
    EXPECT_EQ(file.functionCovering(0x9D00000B)->name, "main");
    EXPECT_EQ(file.functionCovering(0x9CFFFFFC), nullptr);
}

TEST(ElfFile, TheFirstSectionOfEachNameWins) {
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symbols = test::symbolTable({{"f", 0x9D000000}}, strings);
    ElfImage image = buildElf({{".text", 0x9D000000, wordBytes({1})},
                               {".text", 0xBFC00000, wordBytes({2, 3})},
                               {".symtab", 0, symbols},
                               {".strtab", 0, strings},
                               {".symtab", 0, {}}});
    ElfFile file = opened(image.bytes);
    EXPECT_EQ(file.sections().textIndex, 1u);
    EXPECT_EQ(file.sections().symtabIndex, 3u);
    EXPECT_EQ(file.text().address, 0x9D000000u);
    EXPECT_EQ(file.text().size, 4u);
    EXPECT_EQ(file.blockStarts().size(), 1u);
}

TEST(ElfFile, ANameOffsetPastTheEndStopsTheSymbolLoop) {
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symbols = test::symbolTable(
        {{"first", 0x9D000000}, {"lost", 0x9D000000}, {"after", 0x9D000000}}, strings);
    const std::size_t lostName = 2 * 16; // entry 0 is the null symbol
    symbols[lostName + 3] = 0x7F;
    ElfImage image = buildElf(
        {{".text", 0x9D000000, wordBytes({1})}, {".symtab", 0, symbols}, {".strtab", 0, strings}});
    RecordingLog log;
    ElfFile file = logged(image.bytes, log);
    EXPECT_EQ(functionLines(log), (std::vector<Text>{u"'  9D000000  first"}));
    EXPECT_EQ(file.blockStarts().size(), 1u);
    EXPECT_EQ(file.dropped().fromEntry, 2u);
    EXPECT_EQ(file.dropped().entryOffset, elf::symbolTable(file.sections()).offset + lostName);
}

// A damaged table pointing every entry at one long name: the names are read
// whole only while they add up to less than twice the file, and the list
// ends there; the examination still sees every function, under names cut
// as it shows them.
TEST(ElfFile, NamesAddingUpToMoreThanTwiceTheFileEndTheList) {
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
    ElfFile file = logged(image.bytes, log);
    EXPECT_EQ(file.blockStarts().size(), 6u);
    EXPECT_EQ(file.documentedBlockStarts().size(), 2u);
    ASSERT_TRUE(file.nameBudgetEnd());
    EXPECT_EQ(file.nameBudgetEnd()->entryOffset, elf::symbolTable(file.sections()).entry(3));
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines.back(), u"'  The symbol table is damaged: its names add up to more than "
                                u"twice the file; the symbols from entry 3 on were skipped");
    Findings found = examine(image.bytes, ConversionMode::Join, u"prog");
    ASSERT_EQ(found.counts.at(FindingKind::DroppedFunctions), 1u);
    EXPECT_EQ(found.kept.front().text,
              u"the symbol table is damaged: its names add up to more than twice the file, so the "
              u"4 functions from symbol entry 3 on are left out of the conversion");
    ASSERT_EQ(found.counts.at(FindingKind::BlockName), 6u);
    EXPECT_EQ(found.kept.back().text, u"the interpreter rejects the block name \"" +
                                          Text(elf::nameLimit, u'n') +
                                          u"\": it is longer than 32 characters; rename the "
                                          u"function");
}

TEST(ElfFile, ForeignOrEmptyFilesAreRefusedBeforeAnythingIsRead) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, {'h', 'e', 'l', 'l', 'o', '\n'}, std::vector<std::uint8_t>(4096, 0xFF)};
    for (const auto& bytes : inputs) {
        OpenedElfFile file = openElfFile(bytes);
        ASSERT_TRUE(std::holds_alternative<ElfFormatError>(file)) << bytes.size();
        EXPECT_EQ(std::get<ElfFormatError>(file), (ElfFormatError{u"not an ELF file", 0}));
    }
}

TEST(ElfFile, SymbolsLeavingTheFileEndTheLoopWithoutChangingTheTable) {
    ElfImage image = buildElf(0x9D000000, {0}, {{"f", 0x9D000000}, {"g", 0x9D000000}});
    // A symbol table size of 0xFFFFFFF0 claims 268 million entries.
    RecordingLog log;
    ElfFile honest = logged(image.bytes, log);
    std::vector<std::uint8_t> bytes = image.bytes;
    setSectionSize(bytes, honest.sections().symtabIndex, 0xFFFFFFF0);
    RecordingLog hugeLog;
    ElfFile huge = logged(bytes, hugeLog);
    EXPECT_EQ(elf::symbolTable(huge.sections()).count, 0x0FFFFFFFu);
    EXPECT_EQ(hugeLog.lines, log.lines);
}

// The file is refused from its header and sections, with the offset of what
// is cut short or damaged.
TEST(ElfFile, OpeningRefusesAFileWithoutItsHeaderSectionHeadersOrCode) {
    const Bytes elf = fixtureBytes("leaves.elf");
    const std::uint32_t sectionHeaders = opened(elf).header().sectionHeaderOffset;
    Bytes longCode = elf;
    const std::uint64_t textSize = sectionField(elf, ".text", shSize);
    putU32(longCode, textSize, static_cast<std::uint32_t>(elf.size()));
    const std::uint32_t textOffset = opened(elf).text().offset;
    auto withHeaderField = [&](std::uint64_t offset, std::uint8_t value) {
        Bytes changed = elf;
        changed.at(offset) = value;
        return changed;
    };
    const std::pair<Bytes, std::optional<elf::ElfFormatError>> cases[] = {
        {elf, std::nullopt},
        {withHeaderField(elf::e_machine, 10), std::nullopt}, // the other little-endian MIPS
        {withHeaderField(elf::e_machine, 40),
         {{u"e_machine is 40, not 8: the file is not MIPS code", elf::e_machine}}},
        {withHeaderField(elf::e_type, 1),
         {{u"a relocatable object (.o), not a linked program: link it first, with -nostdlib "
           u"-Wl,-Ttext=0x9D000000 -Wl,-e,main",
           elf::e_type}}},
        {Bytes(elf.begin(), elf.begin() + 3), {{u"not an ELF file", 0}}},
        {Bytes(elf.begin(), elf.begin() + 51), {{u"the ELF header is cut short", 51}}},
        {Bytes(elf.begin(), elf.begin() + sectionHeaders + 45),
         {{u"the section headers lie beyond the end of the file (cut short or damaged)",
           sectionHeaders + 40}}},
        {Bytes(elf.begin(), elf.begin() + sectionHeaders - 1),
         {{u"the section headers lie beyond the end of the file (cut short or damaged)",
           sectionHeaders}}},
        {longCode,
         {{u"the code section (.text) runs past the end of the file (cut short or damaged)",
           textOffset}}},
    };
    for (const auto& [bytes, error] : cases) {
        OpenedElfFile file = openElfFile(bytes);
        const ElfFormatError* found = std::get_if<ElfFormatError>(&file);
        EXPECT_EQ(found ? std::optional(*found) : std::nullopt, error) << bytes.size() << " bytes";
    }
}

} // namespace
} // namespace dz::elf
