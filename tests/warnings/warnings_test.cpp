#include "captured_stream.hpp"
#include "cli_main.hpp"
#include "elf_bytes.hpp"
#include "examination.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dz {
namespace {

const std::string fixtures = DZ_FIXTURES;

std::vector<std::uint8_t> fixture(const std::string& name) {
    return test::fixtureBytes(name);
}

std::vector<std::string> warningsFor(std::span<const std::uint8_t> bytes, ConversionMode mode) {
    std::vector<std::string> lines;
    for (const Finding& finding : examine(bytes, mode, u"prog")) {
        lines.push_back(narrowLatin1(finding.text));
    }
    return lines;
}

struct Case {
    std::string fixture;
    ConversionMode mode;
    std::vector<std::string> warnings;
};

constexpr ConversionMode join = ConversionMode::Join;
constexpr ConversionMode merge = ConversionMode::Merge;

const std::string tailCall = " is an absolute jump that is not rewritten, typically a tail "
                             "call; compile with -fno-optimize-sibling-calls";
const std::string leavesBlock = " leaves the block: an absolute call outside the code's own "
                                "window is not rewritten";
const std::string notInOutput = " bytes that are not in the output; avoid global and static "
                                "variables, string literals and constant tables";
const std::string absolute = ": absolute addressing, wrong once the block is moved";
const std::string keepData = "; keep data in local variables";
const std::string callDirectly = "; call functions directly, not through their addresses";
std::string fromBlock(const std::string& caller) {
    return " from the block " + caller;
}
std::string intoBlock(const std::string& callee) {
    return " calls into the block " + callee +
           ": Join places each block on its own, so the branch goes astray; Merge keeps such "
           "calls working";
}
const std::string noMain = "9D000000: no function main: the offset word is 00000000, so the "
                           "block is entered at its first word";

TEST(RelocationWarnings, EachCompiledFixtureGivesExactlyItsWarnings) {
    const Case cases[] = {
        {"chain.elf", merge, {}},
        {"chain.elf",
         join,
         {"9D000018 (twice): jal 9D000000 (add)" + fromBlock("twice") + intoBlock("add"),
          "9D00007C (sumsq): jal 9D000008 (square)" + fromBlock("sumsq") + intoBlock("add"),
          "9D000088 (sumsq): jal 9D000008 (square)" + fromBlock("sumsq") + intoBlock("add"),
          "9D0000B0 (apply): jal 9D000000 (add)" + fromBlock("apply") + intoBlock("add"),
          "9D0000B8 (apply): jal 9D000010 (twice)" + fromBlock("apply") + intoBlock("twice")}},
        {"leaves.elf", merge, {}},
        {"leaves.elf", join, {}},
        {"many.elf", merge, {}},
        {"many.elf", join, {}},
        {"tailcall.elf",
         merge,
         {"9D000000 (main): j 9D000020 (outer)" + tailCall,
          "9D000020 (outer): j 9D000010 (inner)" + tailCall}},
        {"farcall.elf", join, {"9D000008 (main): jal 9FC00100" + leavesBlock}},
        {"globals.elf",
         merge,
         {"A0000000: section .data holds 16" + notInOutput,
          "9D000060: section .rodata holds 16" + notInOutput,
          "A0000010: section .bss holds 16" + notInOutput,
          "9D000008 (bump): lui 9D00 loads the upper half of an address in .text, .rodata" +
              absolute + keepData + callDirectly,
          "9D000018 (bump): lui A000 loads the upper half of an address in .data, .bss" + absolute +
              keepData,
          "9D000028 (bump): lui A000 loads the upper half of an address in .data, .bss" + absolute +
              keepData}},
        {"smalldata.elf",
         join,
         {"A0000000: section .sdata holds 4" + notInOutput,
          "A0000004: section .sbss holds 4" + notInOutput}},
        {"pointers.elf",
         merge,
         {"9D000018 (pick): lui 9D00 loads the upper half of an address in .text" + absolute +
              callDirectly,
          "9D000024 (pick): lui 9D00 loads the upper half of an address in .text" + absolute +
              callDirectly}},
        {"compressed.elf",
         merge,
         {"9D000000 (half): MIPS16 or microMIPS code, which the block cannot run as MIPS32 code; "
          "compile without -mips16 and -mmicromips",
          "9D000010 (main): jalx 9D000000 (half) is an absolute call into MIPS16 or microMIPS "
          "code that is not rewritten"}},
        {"nomain.elf", merge, {noMain}},
        {"nomain.elf", join, {}},
        {"calls.elf",
         merge,
         {"9D000000 (square): 2 words of code stand before the first function, add, outside "
          "every block, and the entry offset counts them, so it points past main; begin the "
          "code with a global function (not static or weak, no leading \"_\")"}},
        {"calls.elf",
         join,
         {"9D000000 (square): 2 words of code stand before the first function, add, outside "
          "every block; begin the code with a global function (not static or weak, no leading "
          "\"_\")",
          "9D000018 (twice): jal 9D000008 (add)" + fromBlock("twice") + intoBlock("add"),
          "9D00007C (_helper): jal 9D000000 (square)" + fromBlock("fact") +
              " calls code before the first function, which is outside every block, so the "
              "branch goes astray; begin the code with a global function",
          "9D00009C (apply): jal 9D000008 (add)" + fromBlock("apply") + intoBlock("add"),
          "9D0000A4 (apply): jal 9D000010 (twice)" + fromBlock("apply") + intoBlock("twice")}},
        {"notmips.elf", merge, {"e_machine is 3, not 8: the file is not MIPS code"}},
        {"notext.elf", merge, {"no .text section: there is no code to convert"}},
        {"stripped.elf",
         merge,
         {"no .symtab section (a stripped file?): no function is recognised",
          "no .strtab section (a stripped file?): the function names cannot be read", noMain}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(warningsFor(fixture(test.fixture), test.mode), test.warnings)
            << test.fixture << (test.mode == merge ? " merge" : " join");
    }
}

// GNU tools mark compressed functions in st_other and keep the value even;
// other tools set bit 0 of the value, which the conversion never matches.
TEST(RelocationWarnings, FunctionWithAnOddAddressIsCompressedCode) {
    std::vector<std::uint8_t> bytes = fixture("leaves.elf");
    const std::uint8_t seven[] = {0x00, 0x00, 0x00, 0x9D, 0x08, 0, 0, 0, 0x12}; // value, size, info
    auto symbol = std::search(bytes.begin(), bytes.end(), std::begin(seven), std::end(seven));
    ASSERT_NE(symbol, bytes.end());
    *symbol |= 1;
    std::vector<std::string> expected = {
        "9D000001 (seven): MIPS16 or microMIPS code, which the block cannot run as MIPS32 code; "
        "its odd address never matches a word of the code; compile without -mips16 and "
        "-mmicromips",
        "9D000000 (seven): 2 words of code stand before the first function, negate, outside "
        "every block; begin the code with a global function (not static or weak, no leading "
        "\"_\")"};
    EXPECT_EQ(warningsFor(bytes, join), expected);
}

// Every read is bounds-checked and every loop bounded by the file: cut files
// and absurd header counts finish without reading outside the bytes.
TEST(RelocationWarnings, CutAndCorruptFilesAreExaminedSafely) {
    std::vector<std::uint8_t> bytes = fixture("globals.elf");
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        warningsFor(std::span(bytes).first(length), merge);
    }
    std::vector<std::uint8_t> corrupt = bytes;
    const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // shentsize, shnum, shstrndx
    std::memcpy(corrupt.data() + 46, huge, sizeof huge);
    EXPECT_FALSE(warningsFor(corrupt, merge).empty()); // no sections found by name
    std::vector<std::uint8_t> garbage(4096, 0x0F);     // every word a lui, every count huge
    warningsFor(garbage, merge);
}

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

CliRun runCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "derirazazevu-cli");
    test::CapturedStream out;
    test::CapturedStream err;
    CliEnvironment environment{"1700000000", out.get(), err.get()};
    CliRun run;
    run.status = cliMain(arguments, environment);
    run.out = out.text();
    run.err = err.text();
    return run;
}

TEST(CliWarnings, GoToStandardErrorAndChangeNothingElseUnlessStrict) {
    std::string input = fixtures + "/tailcall.elf";
    CliRun plain = runCli({"merge", input});
    CliRun strict = runCli({"merge", "--strict", input});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(strict.status, 3);
    EXPECT_EQ(strict.out, plain.out);
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(plain.err, "derirazazevu-cli: " + input +
                             ": warning: 9D000000 (main): j 9D000020 (outer)" + tailCall +
                             "\nderirazazevu-cli: " + input +
                             ": warning: 9D000020 (outer): j 9D000010 (inner)" + tailCall + "\n");
    EXPECT_EQ(strict.err, plain.err);
}

TEST(CliWarnings, StrictExitStatusFollowsTheWarningsAndFailuresStillWin) {
    std::string clean = fixtures + "/leaves.elf";
    CliRun quiet = runCli({"join", "--strict", clean});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    std::string nomain = fixtures + "/nomain.elf";
    EXPECT_EQ(runCli({"join", "--strict", nomain}).status, 0); // Join needs no main
    EXPECT_EQ(runCli({"merge", "--strict", nomain}).status, 3);

    std::string unwritable = fixtures + "/no such folder/out.bas";
    EXPECT_EQ(runCli({"merge", "--strict", nomain, "-o", unwritable}).status, 1);
}

} // namespace
} // namespace dz
