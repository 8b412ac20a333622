#include "engine/elf/elf_file.hpp"
#include "engine/findings/examination.hpp"
#include "engine/findings/finding_rules.hpp"
#include "engine/findings/shown_lines.hpp"
#include "platform/text_encoding.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/elf_builder.hpp"
#include "tests/support/elf_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <variant>

namespace dz {
namespace {

const std::string fixtures = DZ_FIXTURES;

std::vector<std::uint8_t> fixture(const std::string& name) {
    return test::fixtureBytes(name);
}

std::vector<std::string> warningsFor(std::span<const std::uint8_t> bytes, ConversionMode mode) {
    std::vector<std::string> lines;
    for (const Finding& finding : examine(bytes, mode, u"prog").kept) {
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
// A data section's finding after the variables the symbol table places in it.
const std::string notInData = " that are not in the output; avoid global and static variables, "
                              "string literals and constant tables";
const std::string absolute = ": absolute addressing, wrong once the block is moved";
const std::string keepData = "; keep data in local variables";
const std::string setInCode = "; set the values in code, as assignments or a loop (an initialised "
                              "array, even a local one, is copied from .rodata), or pass them in "
                              "from BASIC";
const std::string floatConstant =
    "; gcc keeps a float constant in .rodata however it is written: build it from its bits at run "
    "time (an integer copied into a float, past an empty asm), use fixed point, or pass it in "
    "from BASIC";
const std::string callDirectly = "; call functions directly, not through their addresses";
const std::string insideCode =
    ", inside a function: the address of a label, wrong once the block is moved (branch to it, "
    "or use a switch in place of a jump through its address), or a fixed address outside the "
    "program that its link range covers, right wherever the block is (link the code clear of "
    "it, such as with -Wl,-Ttext=0x9D200000, and this finding goes)";
std::string beyondReach(int words) {
    return " is rewritten as a BAL, but its target is " + std::to_string(words) +
           " words away, beyond the 32767 a BAL reaches; keep the code under 128 KiB, or place "
           "callers near their callees";
}
std::string fromBlock(const std::string& caller) {
    return " from the block " + caller;
}
std::string intoBlock(const std::string& callee, const std::string& covering = "") {
    return " calls " + (covering.empty() ? "into" : covering + ", in") + " the block " + callee +
           ": Join places each block on its own, so the branch goes astray; Merge keeps such "
           "calls working";
}
std::string needsUnit(const std::string& instruction) {
    return instruction +
           " needs a floating-point unit, which M4K cores lack: the code was compiled for hard "
           "float (.gnu.attributes); compile with -msoft-float and link soft-float routines "
           "built for it (Debian's libgcc uses the FPU), or use integer arithmetic; a FLOAT "
           "argument comes to the function by address";
}
std::string inLibgcc(const std::string& instruction, const std::string& routine) {
    return instruction + " in libgcc's " + routine +
           " needs a floating-point unit, which M4K cores lack: Debian's libgcc is built for "
           "hard float; link soft-float routines built with -msoft-float instead, or use integer "
           "arithmetic";
}
const std::string noMain = "9D000000: no function main: the offset word is 00000000, so the "
                           "block is entered at its first word";

TEST(RelocationWarnings, EachCompiledFixtureGivesExactlyItsWarnings) {
    const Case cases[] = {
        {"chain.elf", merge, {}},
        {"chain.elf",
         join,
         {"9D000018 (twice): jal 9D000000 (add)" + fromBlock("twice") + intoBlock("add"),
          "9D00007C (sumsq): jal 9D000008 (square)" + fromBlock("sumsq") +
              intoBlock("add", "square"),
          "9D000088 (sumsq): jal 9D000008 (square)" + fromBlock("sumsq") +
              intoBlock("add", "square"),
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
        {"farcall.elf", merge, {"9D000008 (main): jal 9FC00100" + leavesBlock}},
        // Join leaves out main's words, and with them what they would draw.
        {"farcall.elf",
         join,
         {"9D000000 (main): main is the only global function, so Join leaves out all 8 words of "
          "code and writes no block; Merge keeps them, or make global (not static) the functions "
          "the BASIC program calls"}},
        {"globals.elf",
         merge,
         {"A0000000: section .data holds 16 bytes (counter)" + notInData,
          "9D000060: section .rodata holds 16 bytes (table)" + notInData,
          "A0000010: section .bss holds 16 bytes (scratch)" + notInData,
          "9D000008 (bump): lui 9D00 and the addiu at 9D00000C load the address 9D000060 (table) "
          "in "
          ".rodata" +
              absolute + setInCode,
          "9D000018 (bump): lui A000 and the addiu at 9D00001C load the address A0000010 (scratch) "
          "in .bss" +
              absolute + keepData,
          "9D000028 (bump): lui A000 and the lw at 9D00002C load the address A0000000 (counter) in "
          ".data" +
              absolute + keepData}},
        {"smalldata.elf",
         join,
         {"A0000000: section .sdata holds 4 bytes (hits)" + notInData,
          "A0000004: section .sbss holds 4 bytes (misses)" + notInData}},
        {"pointers.elf",
         merge,
         {"9D000018 (pick): lui 9D00 and the addiu at 9D000020 load the address 9D000000 (inc) in "
          ".text" +
              absolute + callDirectly,
          "9D000024 (pick): lui 9D00 and the addiu at 9D00002C load the address 9D000008 (dec) in "
          ".text" +
              absolute + callDirectly}},
        {"compressed.elf",
         merge,
         {"9D000000 (half): MIPS16 or microMIPS code, which the block cannot run as MIPS32 code; "
          "compile without -mips16 and -mmicromips",
          "9D000010 (main): jalx 9D000000 (half) is an absolute call into MIPS16 or microMIPS "
          "code that is not rewritten"}},
        {"nomain.elf", merge, {noMain}},
        {"nomain.elf", join, {}},
        {"calls.elf", merge, {}},
        {"calls.elf",
         join,
         {"9D000074 (_helper): a global function whose name begins with \"_\" gets no block of "
          "its own in Join; its code stays in the block before it; rename it without the leading "
          "\"_\"",
          "9D000018 (twice): jal 9D000008 (add)" + fromBlock("twice") + intoBlock("add"),
          "9D00007C (_helper): jal 9D000000 (square)" + fromBlock("fact") +
              intoBlock("add", "square"),
          "9D00009C (apply): jal 9D000008 (add)" + fromBlock("apply") + intoBlock("add"),
          "9D0000A4 (apply): jal 9D000010 (twice)" + fromBlock("apply") + intoBlock("twice")}},
        {"farreach.elf",
         merge,
         {"9D00087C (f00): jal 9D020C40 (f62)" + beyondReach(33009),
          "9D021D34 (main): jal 9D000000 (f00)" + beyondReach(34637),
          "9D021D40 (main): jal 9D000898 (f01)" + beyondReach(34090)}},
        {"farreach.elf",
         join,
         {"9D00087C (f00): jal 9D020C40 (f62)" + beyondReach(33009),
          "9D001110 (f01): jal 9D00112C (f02)" + fromBlock("f01") + intoBlock("f02")}},
        {"nearreach.elf", merge, {}},
        {"across1m.elf", merge, {}},
        {"across1m.elf",
         join,
         {"9D100018 (below1): jal 9D100034 (above)" + fromBlock("below1") + intoBlock("above")}},
        {"helperfirst.elf", merge, {}},
        {"helperfirst.elf",
         join,
         {"9D00009C (side): jal 9D000000 (isqrt)" + fromBlock("side") +
          intoBlock("dist", "isqrt")}},
        {"jumptable.elf",
         merge,
         {"9D0000C0: section .rodata holds 32" + notInOutput,
          "9D00000C (weekday_hours): lui 9D00 and the addiu at 9D000010 load the address "
          "9D0000C0 of a switch's jump table in .rodata, and the jr at 9D00001C jumps through "
          "it: the table holds absolute addresses of the code, wrong once the block is moved; "
          "compile with -fno-jump-tables"}},
        {"nojumptable.elf", merge, {}},
        {"nojumptable.elf", join, {}},
        {"lookup.elf",
         join,
         {"9D000030: section .rodata holds 16 bytes (squares)" + notInData,
          "9D00000C (square_digit): lui 9D00 and the addiu at 9D000010 load the address 9D000030 "
          "(squares) in .rodata" +
              absolute + setInCode}},
        {"lookupcode.elf", merge, {}},
        // A fixed address outside the program stays right wherever the block is.
        {"hardware.elf", merge, {}},
        // The same table inside the link range: a label's address or a fixed
        // one; linked clear of it, the program draws none.
        {"inside.elf",
         merge,
         {"9D000008 (call_routine): lui 9D00 and the lw at 9D00000C load the address 9D000104 in "
          ".text" +
          insideCode}},
        {"insideclear.elf", merge, {}},
        {"floats.elf",
         merge,
         {"9D000020: section .rodata holds 4" + notInOutput,
          "9D000000 (scale): " + needsUnit("mul.s"),
          "9D000004 (scale): lui 9D00 and the lwc1 at 9D000008 load the address 9D000020 in "
          ".rodata" +
              absolute + floatConstant,
          "9D000008 (scale): " + needsUnit("lwc1"), "9D000010 (scale): " + needsUnit("add.s")}},
        {"softfloats.elf",
         join,
         {"9D000080: section .rodata holds 4" + notInOutput,
          "9D000008 (scale): jal 9D000068 (.pic.__mulsf3)" + fromBlock("scale") +
              " calls libgcc's .pic.__mulsf3, in main's block, whose words Join leaves out, so "
              "the branch goes astray; Merge keeps such calls working",
          "9D000010 (scale): lui 9D00 and the lw at 9D000014 load the address 9D000080 in "
          ".rodata" +
              absolute + setInCode,
          "9D000018 (scale): jal 9D000048 (.pic.__addsf3)" + fromBlock("scale") +
              " calls libgcc's .pic.__addsf3, in main's block, whose words Join leaves out, so "
              "the branch goes astray; Merge keeps such calls working"}},
        // In Merge libgcc's routines are in the block; in Join they follow
        // main, whose words Join leaves out.
        {"softfloats.elf",
         merge,
         {"9D000080: section .rodata holds 4" + notInOutput,
          "9D000010 (scale): lui 9D00 and the lw at 9D000014 load the address 9D000080 in "
          ".rodata" +
              absolute + setInCode,
          "9D000054 (__addsf3): " + inLibgcc("add.s", "__addsf3"),
          "9D000074 (__mulsf3): " + inLibgcc("mul.s", "__mulsf3")}},
        {"strings.elf", merge, {}},
        // The linker's stubs before libgcc's routines load $t9, which the
        // routines never read.
        {"divide64.elf", merge, {}},
        {"divide64s.elf", merge, {}},
        {"crossjoin.elf", merge, {}},
        {"crossjoin.elf",
         join,
         {"9D000018 (twice_base): jal 9D000000 (base)" + fromBlock("twice_base") +
              intoBlock("base"),
          "9D000024 (twice_base): jal 9D000000 (base)" + fromBlock("twice_base") +
              intoBlock("base"),
          "9D000050 (via_main): jal 9D00006C (main)" + fromBlock("via_main") +
              " calls main, whose words Join leaves out, so the branch goes astray; Merge keeps "
              "such calls working"}},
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

// A mistake in the build named with the flag or change that mends it: the
// same program built with that fix draws no finding of the kind. That the
// fixed blocks run moved is shown by the emulation tests.
TEST(RelocationWarnings, EachBuildMistakeIsNamedWithAFixThatRemovesIt) {
    struct Mistake {
        const char* broken;
        const char* fixed;
        ConversionMode mode;
        FindingKind kind;
        std::size_t count; // of the kind in the broken file
        std::string first; // the first finding of the kind
    };
    const std::string linkedLow = " is an absolute call that is not rewritten: the code is linked "
                                  "at 004000F0, outside the window 9D000000-9D3FFFFF whose calls "
                                  "become branches; link it with -Wl,-Ttext=0x9D000000";
    const Mistake mistakes[] = {
        {"pic.elf", "nopic.elf", merge, FindingKind::PositionIndependent, 2,
         "9D000008 (sum_squares): lui gp and the addu at 9D000010 set $gp from the function's own "
         "address in $t9, and the code reaches its data and functions through $gp (the GOT): "
         "position-independent code, wrong once the block is moved; compile with -mno-abicalls "
         "-fno-pic"},
        {"lowlink.elf", "highlink.elf", merge, FindingKind::CallOutsideWindow, 3,
         "00400104 (twice_rotate): jal 004000F0 (rotate)" + linkedLow},
        {"startup.elf", "highlink.elf", merge, FindingKind::StartupCode, 1,
         "9D000000 (__start): the C library's start-up code is linked in (__do_global_dtors_aux, "
         "frame_dummy, __start), which a block cannot run and which fills it; compile and link "
         "with -ffreestanding -nostdlib"},
        {"underscore.elf", "renamed.elf", join, FindingKind::UnnamedBlock, 2,
         "9D000000 (_scale): a global function whose name begins with \"_\" gets no block of its "
         "own in Join; its code stays in the block before it; rename it without the leading "
         "\"_\""},
        {"cold.elf", "warm.elf", join, FindingKind::CrossBlockBranch, 1,
         "9D00007C (checked_div): a branch to 9D000008 (checked_div.cold) from the block "
         "checked_div goes into the block error_value, and Join places each block on its own, so "
         "the branch goes astray; compile with -fno-reorder-blocks-and-partition, or use Merge, "
         "which keeps such branches working"},
        {"cold.elf", "cold.elf", merge, FindingKind::CrossBlockBranch, 1, ""},
        {"cswtch.elf", "switchcode.elf", merge, FindingKind::AbsoluteAddress, 1,
         "9D00001C (code_of): lui 9D00 and the addiu at 9D000020 load the address 9D000040 "
         "(CSWTCH.1) in .rodata: absolute addressing, wrong once the block is moved; gcc made a "
         "table of a switch's values (CSWTCH): compile with -fno-tree-switch-conversion "
         "-fno-jump-tables"},
        {"labels.elf", "labelswitch.elf", merge, FindingKind::JumpTable, 1,
         "9D000004 (step): lui 9D00 and the addiu at 9D000008 load the address 9D000070 "
         "(targets.0) of a table of label addresses in .rodata, and the jr at 9D000014 jumps "
         "through it (a computed goto): the table holds absolute addresses of the code, wrong "
         "once the block is moved; use a switch in place of the goto, and compile with "
         "-fno-jump-tables"},
        {"fptable.elf", "fpswitch.elf", merge, FindingKind::AbsoluteAddress, 1,
         "9D000028 (apply): lui 9D00 and the addiu at 9D00002C load the address 9D000090 "
         "(table.0) in .rodata: absolute addressing, wrong once the block is moved; a table of "
         "function addresses, wrong once the block is moved however it is filled: call the "
         "functions directly, from a switch or an if chain on the index"},
        {"floatconst.elf", "floatbits.elf", merge, FindingKind::AbsoluteAddress, 1,
         "9D000008 (scaled): lui 9D00 and the lwc1 at 9D00000C load the address 9D000030 in "
         ".rodata: absolute addressing, wrong once the block is moved" +
             floatConstant},
        {"floatconst.elf", "floatbits.elf", merge, FindingKind::DataSection, 1,
         "9D000030: section .rodata holds 4" + notInOutput},
        {"wordtable.elf", "wordoffsets.elf", merge, FindingKind::CodeAddressWord, 2,
         "9D000010 (pick): the word 9D000028 is no instruction but the address of code in .text "
         "(pick): a table of code addresses, wrong once the block is moved; keep offsets from a "
         "label in the table (.word 2f - 1b) and add the address the code runs at, or branch"},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(std::string(m.broken) + " and " + m.fixed);
        if (!m.first.empty()) {
            Findings broken = examine(fixture(m.broken), m.mode, u"prog");
            EXPECT_EQ(broken.counts[m.kind], m.count);
            auto first = std::find_if(broken.kept.begin(), broken.kept.end(),
                                      [&](const Finding& f) { return f.kind == m.kind; });
            ASSERT_NE(first, broken.kept.end());
            EXPECT_EQ(narrowLatin1(first->text), m.first);
        }
        // The fix named second: Merge in place of Join.
        ConversionMode fixedMode = m.first.empty() ? merge : m.mode;
        EXPECT_FALSE(examine(fixture(m.fixed), fixedMode, u"prog").counts.contains(m.kind));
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
        "-mmicromips"};
    EXPECT_EQ(warningsFor(bytes, join), expected);
}

// Every read is bounds-checked and every loop bounded by the file: cut files
// and absurd header counts finish without reading outside the bytes.
TEST(RelocationWarnings, CutAndCorruptFilesAreExaminedSafely) {
    // The float attributes and the words after a lui are read too.
    for (const char* name : {"floats.elf", "jumptable.elf"}) {
        std::vector<std::uint8_t> cut = fixture(name);
        for (std::size_t length = 0; length <= cut.size(); ++length) {
            warningsFor(std::span(cut).first(length), merge);
        }
    }
    std::vector<std::uint8_t> bytes = fixture("globals.elf");
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        warningsFor(std::span(bytes).first(length), merge);
    }
    std::vector<std::uint8_t> corrupt = bytes;
    const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // shentsize, shnum, shstrndx
    std::memcpy(corrupt.data() + 46, huge, sizeof huge);
    // Section headers beyond the end: refused when opened, never examined.
    EXPECT_TRUE(std::holds_alternative<elf::ElfFormatError>(elf::openElfFile(corrupt)));
    EXPECT_TRUE(warningsFor(corrupt, merge).empty());
    std::vector<std::uint8_t> garbage(4096, 0x0F); // every word a lui, every count huge
    warningsFor(garbage, merge);
}

constexpr std::uint32_t base = 0x9D000000;
constexpr std::uint32_t returnWord = 0x03E00008; // jr ra

std::uint32_t jal(std::uint32_t target) {
    return 0x0C000000 | ((target >> 2) & 0x03FFFFFF);
}

std::uint32_t word(std::uint32_t index) {
    return base + 4 * index;
}

struct BuiltCase {
    const char* what;
    ConversionMode mode;
    std::uint32_t textAddress;
    std::vector<std::uint32_t> words;
    std::vector<test::ElfSymbol> symbols;
    std::vector<std::string> warnings;
};

// Calls at the edge of a BAL's reach: 32,767 words forward from the word after
// the delay slot, 32,768 back.
std::vector<std::uint32_t> edgeCalls() {
    std::vector<std::uint32_t> words(32770, 0);
    words[0] = jal(word(32769)); // branch offset 32768: too far
    words[1] = jal(word(32769)); // 32767: reaches
    words[32767] = jal(word(0)); // -32768: reaches
    words[32768] = jal(word(0)); // -32769: too far
    words[32769] = returnWord;
    return words;
}

const std::string farFix = " words away, beyond the 32767 a BAL reaches; keep the code under 128 "
                           "KiB, or place callers near their callees";
const std::string intoMain = " calls main, whose words Join leaves out, so the branch goes astray; "
                             "Merge keeps such calls working";

TEST(Findings, RewrittenCallsMustLandInsideTextWithinReachAndInTheirBlock) {
    const BuiltCase cases[] = {
        {"edges of reach",
         merge,
         base,
         edgeCalls(),
         {{"f", word(0)}, {"main", word(32769)}},
         {"9D000000 (f): jal 9D020004 (main) is rewritten as a BAL, but its target is 32769" +
              farFix,
          "9D020000 (f): jal 9D000000 (f) is rewritten as a BAL, but its target is 32768" +
              farFix}},
        {"edges of reach, Join",
         join,
         base,
         edgeCalls(),
         {{"f", word(0)}, {"main", word(32769)}},
         {"9D000000 (f): jal 9D020004 (main) is rewritten as a BAL, but its target is 32769" +
              farFix,
          "9D000004 (f): jal 9D020004 (main) from the block f" + intoMain,
          "9D020000 (f): jal 9D000000 (f) is rewritten as a BAL, but its target is 32768" +
              farFix}},
        {"window call outside .text",
         merge,
         base,
         {jal(0x9D3F0000), 0},
         {{"main", word(0)}},
         {"9D000000 (main): jal 9D3F0000 lies outside .text (9D000000-9D000007), yet is "
          "rewritten as a branch, which leaves the block; call only functions of this program"}},
        {"call in .text beyond the window",
         merge,
         0x9D3FFFF8,
         {jal(0x9D400000), 0, returnWord, 0},
         {{"main", 0x9D3FFFF8}, {"g", 0x9D400000}},
         {"9D3FFFF8 (main): jal 9D400000 (g) is an absolute call that is not rewritten: its "
          "target lies in this code but outside the 4 MiB window 9D000000-9D3FFFFF whose calls "
          "become branches; keep the code under 128 KiB"}},
        {"two names at one address",
         join,
         base,
         {returnWord, 0, returnWord, 0},
         {{"a", word(0)}, {"b", word(0)}, {"main", word(2)}},
         {"9D000000 (a): a and b begin at one address: Join gives a an empty block and the code "
          "to the last of them"}},
        {"code ahead of main, Join",
         join,
         base,
         {returnWord, 0, returnWord, 0, jal(word(0)), 0, returnWord, 0},
         {{"helper", word(0), 0x02}, {"main", word(2)}, {"f", word(4)}},
         {"9D000000 (helper): 2 words of code stand before main, the first function, and Join "
          "leaves them out with main's words; Merge keeps them, or define main last and compile "
          "with -fno-toplevel-reorder",
          "9D000010 (f): jal 9D000000 (helper) from the block f calls code before main, which "
          "Join leaves out with main's words, so the branch goes astray; Merge keeps such calls "
          "working"}},
        {"main the only global function, Join",
         join,
         base,
         {returnWord, 0, returnWord, 0},
         {{"helper", word(0), 0x02}, {"main", word(2)}},
         {"9D000000 (helper): 2 words of code stand before main, the only global function, and "
          "Join leaves them out with main's words; Merge keeps them, or make global (not static) "
          "the functions the BASIC program calls"}},
        {"main alone, Join",
         join,
         base,
         {returnWord, 0},
         {{"main", word(0)}},
         {"9D000000 (main): main is the only global function, so Join leaves out all 2 words of "
          "code and writes no block; Merge keeps them, or make global (not static) the functions "
          "the BASIC program calls"}},
        {"no function to name a block, Join",
         join,
         base,
         {returnWord, 0},
         {{"helper", word(0), 0x02}},
         {"9D000000 (helper): no function names a block, so Join leaves out all 2 words of code; "
          "give the code a global function (not static or weak, no leading \"_\")"}},
        {"a block name too long, Join",
         join,
         base,
         {returnWord, 0},
         {{std::string(33, 'x'), word(0)}},
         {"the interpreter rejects the block name \"" + std::string(33, 'x') +
          "\": it is longer than 32 characters; rename the function"}},
    };
    for (const BuiltCase& test : cases) {
        test::ElfImage image = test::buildElf(test.textAddress, test.words, test.symbols);
        EXPECT_EQ(warningsFor(image.bytes, test.mode), test.warnings) << test.what;
    }
}

// Symbol entry 2, "b", names a string beyond the end of the file.
std::vector<std::uint8_t> nameBeyondTheFile() {
    test::ElfImage image = test::buildElf(
        base, {returnWord, 0, returnWord, 0, returnWord, 0},
        {{"a", word(0)}, {"b", word(2)}, {"local", word(3), 0x02}, {"main", word(4)}});
    std::size_t symbols =
        test::u32At(image.bytes, test::sectionField(image.bytes, ".symtab", test::shOffset));
    test::putU32(image.bytes, symbols + 16 * 2, 0xFFFFFF00);
    return image.bytes;
}

// The lui paired with what completes its address: the one section the whole
// address falls in, none outside the program, the upper half alone without
// a completion.
TEST(Findings, AddressFindingsNameTheSectionTheWholeAddressFallsIn) {
    const std::uint32_t luiV0 = 0x3C029D00; // lui v0,0x9D00
    const BuiltCase cases[] = {
        {"ori",
         merge,
         base,
         {luiV0, 0x34420008, returnWord, 0},
         {{"main", word(0)}},
         {"9D000000 (main): lui 9D00 and the ori at 9D000004 load the address 9D000008 in .text" +
          insideCode}},
        {"an index added, then the load",
         merge,
         base,
         {luiV0, 0x00441021, 0x8C42000C, returnWord, 0},
         {{"main", word(0)}},
         {"9D000000 (main): lui 9D00 and the lw at 9D000008 load the address 9D00000C in .text" +
          insideCode}},
        {"a linker's stub into a routine that reads $t9",
         merge,
         base,
         {0x3C199D00, 0x27390008, 0x0399E021, returnWord, 0}, // lui/addiu t9; addu gp,gp,t9
         {{".pic.r", word(0), 0x02}, {"r", word(2)}, {"main", word(4)}},
         {"9D000000 (.pic.r): lui 9D00 and the addiu at 9D000004 load the address 9D000008 (r) "
          "in .text" +
          absolute + callDirectly}},
        {"a linker's stub into a routine that reads neither $t9 nor $gp",
         merge,
         base,
         {0x3C199D00, 0x27390008, returnWord, 0x00851021, 0}, // jr ra; addu v0,a0,a1
         {{".pic.r", word(0), 0x02}, {"r", word(2)}, {"main", word(4)}},
         {}},
        {"outside every section",
         merge,
         base,
         {luiV0, 0x8C420100, returnWord, 0},
         {{"main", word(0)}},
         {}},
        {"no completion",
         merge,
         base,
         {returnWord, luiV0},
         {{"main", word(0)}},
         {"9D000004 (main): lui 9D00 loads the upper half of an address in .text" + absolute +
          callDirectly}},
    };
    for (const BuiltCase& test : cases) {
        test::ElfImage image = test::buildElf(test.textAddress, test.words, test.symbols);
        EXPECT_EQ(warningsFor(image.bytes, test.mode), test.warnings) << test.what;
    }
}

TEST(Findings, FunctionsAfterANameBeyondTheFileAreCounted) {
    EXPECT_EQ(warningsFor(nameBeyondTheFile(), join),
              (std::vector<std::string>{
                  "symbol entry 2 names a string beyond the end of the file, outside the string "
                  "table: 2 functions from there on are left out of the conversion"}));
}

TEST(Findings, BlockNamesTheInterpreterRejects) {
    const std::pair<Text, std::optional<Text>> cases[] = {
        {u"blink", std::nullopt},
        {u"_a.b_9", std::nullopt},
        {Text(32, u'n'), std::nullopt},
        {u"", u"is empty"},
        {u"9lives", u"does not begin with a letter or \"_\""},
        {u".x", u"does not begin with a letter or \"_\""},
        {u"my prog", u"holds \" \", which is not a letter, digit, \"_\" or \".\""},
        {u"caf\u00E9", u"holds \"\u00E9\", which is not a letter, digit, \"_\" or \".\""},
        {u"a\tb", u"holds a control character, which is not a letter, digit, \"_\" or \".\""},
        {Text(33, u'n'), u"is longer than 32 characters"},
    };
    for (const auto& [name, problem] : cases) {
        EXPECT_EQ(blockNameProblem(name), problem) << toUtf8(name);
    }
    // In Join each function's name is a block name, judged the same way.
    std::vector<test::ElfSymbol> symbols;
    std::vector<Text> rejected;
    for (const auto& [name, problem] : cases) {
        if (!name.empty()) {
            symbols.push_back(
                {narrowLatin1(name), base + 8 * static_cast<std::uint32_t>(symbols.size())});
            if (problem) {
                rejected.push_back(name);
            }
        }
    }
    test::ElfImage named =
        test::buildElf(base, std::vector<std::uint32_t>(8 * symbols.size()), symbols);
    std::vector<Text> shown; // the names the findings quote, a control character as "?"
    for (const Finding& finding : examine(named.bytes, join, u"prog").kept) {
        if (finding.kind == FindingKind::BlockName) {
            std::size_t from = finding.text.find(u'"') + 1;
            shown.push_back(finding.text.substr(from, finding.text.find(u"\": it") - from));
        }
    }
    for (Text& name : rejected) {
        std::replace_if(
            name.begin(), name.end(), [](char16_t c) { return c < 0x20; }, u'?');
    }
    EXPECT_EQ(shown, rejected);
    std::vector<Finding> findings = examine(fixture("leaves.elf"), merge, u"my prog").kept;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, FindingKind::BlockName);
    EXPECT_EQ(findings[0].text,
              u"the interpreter rejects the block name \"my prog\": it holds \" \", which is not a "
              u"letter, digit, \"_\" or \".\"; choose another name (-n, or the destination's file "
              u"name)");
    // A name beyond the 8-bit set is quoted as given, and the front end says
    // how its user renames the block.
    findings = examine(fixture("leaves.elf"), merge, u"pr\u00FCf\u65E5", keepAll,
                       FindingWording{u"(elsewhere)"})
                   .kept;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].text, u"the interpreter rejects the block name \"pr\u00FCf\u65E5\": it "
                                u"holds \"\u00FC\", which is not a letter, digit, \"_\" or \".\"; "
                                u"choose another name (elsewhere)");
}

// A kind whose rule is missing from the table, or never reached, is never
// reported: each kind has exactly one rule and a file that shows it.
TEST(Findings, EveryKindHasItsRuleAndAFileThatShowsIt) {
    struct Shown {
        FindingKind kind;
        std::vector<std::uint8_t> bytes;
        ConversionMode mode;
        Text blockName = u"prog";
    };
    const Shown shown[] = {
        {FindingKind::FileKind, fixture("notext.elf"), merge},
        {FindingKind::DataSection, fixture("globals.elf"), merge},
        {FindingKind::MissingMain, fixture("nomain.elf"), merge},
        {FindingKind::CompressedCode, fixture("compressed.elf"), merge},
        {FindingKind::CodeAhead,
         test::buildElf(base, {returnWord, 0}, {{"helper", base, 0x02}}).bytes, join},
        {FindingKind::DroppedFunctions, nameBeyondTheFile(), join},
        {FindingKind::SharedAddress,
         test::buildElf(base, {returnWord, 0}, {{"a", base}, {"b", base}}).bytes, join},
        {FindingKind::BlockName, fixture("leaves.elf"), merge, u"my prog"},
        {FindingKind::TailJump, fixture("tailcall.elf"), merge},
        {FindingKind::CallOutsideWindow, fixture("farcall.elf"), merge},
        {FindingKind::WindowCallOutsideText,
         test::buildElf(base, {jal(0x9D3F0000), 0}, {{"main", base}}).bytes, merge},
        {FindingKind::FarCall, fixture("farreach.elf"), merge},
        {FindingKind::CrossBlockCall, fixture("chain.elf"), join},
        {FindingKind::CompressedCall, fixture("compressed.elf"), merge},
        {FindingKind::AbsoluteAddress, fixture("pointers.elf"), merge},
        {FindingKind::JumpTable, fixture("jumptable.elf"), merge},
        {FindingKind::FloatInstruction, fixture("floats.elf"), merge},
        {FindingKind::PositionIndependent, fixture("pic.elf"), merge},
        {FindingKind::CodeAddressWord, fixture("wordtable.elf"), merge},
        {FindingKind::StartupCode, fixture("startup.elf"), merge},
        {FindingKind::UnnamedBlock, fixture("underscore.elf"), join},
        {FindingKind::CrossBlockBranch, fixture("cold.elf"), join},
    };
    std::span<const FindingRule> rules = findingRules();
    std::span<const FindingKind> kinds = findingKinds();
    EXPECT_EQ(kinds.size(), findingKindCount);
    for (const FindingRule& rule : rules) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), rule.kind), kinds.end())
            << static_cast<int>(rule.kind);
    }
    for (FindingKind kind : kinds) {
        int id = static_cast<int>(kind);
        EXPECT_EQ(std::count_if(rules.begin(), rules.end(),
                                [&](const FindingRule& rule) { return rule.kind == kind; }),
                  1)
            << id;
        auto row = std::find_if(std::begin(shown), std::end(shown),
                                [&](const Shown& row) { return row.kind == kind; });
        ASSERT_NE(row, std::end(shown)) << id;
        Findings found = examine(row->bytes, row->mode, row->blockName);
        EXPECT_TRUE(found.counts.contains(kind)) << id;
    }
}

// Far calls and tail jumps interleaved: past the limit a kind is counted, not
// kept, and one line after its last kept one says how many more there are.
TEST(Findings, AtMostTheLimitOfAKindKeptThenHowManyMore) {
    std::vector<std::uint32_t> words(32800, 0);
    for (std::uint32_t k = 0; k < 13; ++k) {
        words[2 * k] = jal(word(32799)); // beyond reach
        if (k < 2) {
            words[2 * k + 1] = 0x0B400000 | (32799 + k); // j into the window: a tail jump
        }
    }
    test::ElfImage image = test::buildElf(base, words, {{"main", base}});
    Findings capped = examine(image.bytes, merge, u"prog", 10);
    EXPECT_EQ(capped.kept.size(), 12u);
    EXPECT_EQ(capped.counts.at(FindingKind::FarCall), 13u);
    std::vector<FindingLine> lines = findingLines(capped);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_TRUE(lines[1].text.find(u" is an absolute jump") != Text::npos) << toUtf8(lines[1].text);
    EXPECT_TRUE(lines[11].text.starts_with(u"9D000048 (main): jal")) << toUtf8(lines[11].text);
    EXPECT_EQ(lines[12].text, u"\u2026 and 3 more like this");
    EXPECT_EQ(findingLines(examine(image.bytes, merge, u"prog")).size(), 15u);
    EXPECT_EQ(findingLines(examine(image.bytes, merge, u"prog", 13)).size(), 15u);
}

// A fix that would repeat at every instruction of a function is said once,
// with their number; asked for all, each instruction has its line.
TEST(Findings, OneFunctionsFloatInstructionsMakeOneFindingUnlessAllAreAsked) {
    auto floatLines = [](std::size_t keepPerKind) {
        std::vector<std::string> lines;
        for (const Finding& finding :
             examine(fixture("floats.elf"), merge, u"prog", keepPerKind).kept) {
            if (finding.kind == FindingKind::FloatInstruction) {
                lines.push_back(narrowLatin1(finding.text));
            }
        }
        return lines;
    };
    EXPECT_EQ(floatLines(linesPerKind),
              (std::vector<std::string>{"9D000000 (scale): " + needsUnit("mul.s") +
                                        "; 3 such instructions in scale, the first shown"}));
    EXPECT_EQ(floatLines(keepAll),
              (std::vector<std::string>{"9D000000 (scale): " + needsUnit("mul.s"),
                                        "9D000008 (scale): " + needsUnit("lwc1"),
                                        "9D000010 (scale): " + needsUnit("add.s")}));
    Findings grouped = examine(fixture("softfloats.elf"), merge, u"prog", 1);
    EXPECT_EQ(grouped.counts.at(FindingKind::FloatInstruction), 2u); // __addsf3, __mulsf3
}

// A program large enough to be examined in several ranges: its
// findings come in address order and are kept and counted as in one pass,
// whichever range each lies in.
TEST(Findings, ALargeProgramsFindingsAreThoseOfOnePassInAddressOrder) {
    constexpr std::uint32_t count = 300000;
    std::vector<std::uint32_t> words(count, 0);
    std::vector<std::uint32_t> jumps;
    for (std::uint32_t at = 3; at < count; at += count / 23 + 1) {
        for (std::uint32_t k = at; k < at + 4 && k < count; ++k) {
            words[k] = 0x0B400000 | k; // a tail jump
            jumps.push_back(k);
        }
    }
    words[count - 1] = 0x74000000; // jalx, of a kind of its own
    test::ElfImage image = test::buildElf(base, words, {{"main", base}});
    for (std::size_t cap : {std::size_t{10}, keepAll}) {
        Findings found = examine(image.bytes, merge, u"prog", cap);
        EXPECT_EQ(found.counts.at(FindingKind::TailJump), jumps.size());
        EXPECT_EQ(found.counts.at(FindingKind::CompressedCall), 1u);
        std::size_t kept = std::min(cap, jumps.size());
        ASSERT_EQ(found.kept.size(), kept + 1);
        for (std::size_t k = 0; k < kept; ++k) {
            EXPECT_EQ(found.kept[k].address, base + 4 * jumps[k]) << k;
        }
        EXPECT_EQ(found.kept.back().kind, FindingKind::CompressedCall);
    }
}

using test::CliRun;
using test::runCli;

TEST(CliWarnings, GoToStandardErrorAndChangeNothingElseUnlessStrict) {
    std::string input = fixtures + "/tailcall.elf";
    CliRun plain = runCli({"merge", input});
    CliRun strict = runCli({"merge", "--strict", input});
    EXPECT_EQ(plain.status, 0);
    EXPECT_FALSE(plain.out.empty());
    const std::string warnings =
        "derirazazevu-cli: " + input + ": warning: 9D000000 (main): j 9D000020 (outer)" + tailCall +
        "\nderirazazevu-cli: " + input + ": warning: 9D000020 (outer): j 9D000010 (inner)" +
        tailCall + "\n";
    EXPECT_EQ(plain.err, warnings);
    EXPECT_EQ(strict.status, 3);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, warnings + "derirazazevu-cli: standard output: not written: 2 "
                                     "warnings, and --strict writes no document with warnings\n");
}

// --strict with warnings and --check always leave every destination as it
// was; --check tells by its exit status alone.
TEST(CliWarnings, StrictAndCheckWriteNothingWhenThereAreWarnings) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("dz-strict-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    auto path = [&](const char* name) { return (folder / name).string(); };
    auto bytesOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(path("old.bas"), std::ios::binary) << "old";
    std::ofstream(path("prog.bas"), std::ios::binary) << "10 PRINT\n";
    std::string warned = fixtures + "/tailcall.elf";
    std::string clean = fixtures + "/leaves.elf";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string lastLine; // of standard error
    };
    const std::string notWritten = ": not written: 2 warnings, and --strict writes no document "
                                   "with warnings";
    const Case cases[] = {
        {{"merge", "--strict", "-o", path("old.bas"), warned}, 3, path("old.bas") + notWritten},
        {{"merge", "--strict", "--into", path("prog.bas"), warned},
         3,
         path("prog.bas") + notWritten},
        {{"merge", "--check", "-o", path("new.bas"), warned}, 3, warned + ": warning: 9D000020"},
        {{"merge", "--check", "--into", path("prog.bas"), warned},
         3,
         warned + ": warning: 9D000020"},
        {{"join", "--check", "--into", path("missing.bas"), clean}, 0, ""},
        {{"join", "--check", clean}, 0, ""},
    };
    for (const Case& c : cases) {
        CliRun run = runCli(c.arguments);
        std::string what = c.arguments[1] + " " + c.arguments[2];
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.out, "") << what;
        std::size_t last = run.err.rfind('\n', run.err.size() - (run.err.empty() ? 0 : 2));
        std::string lastLine = run.err.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_TRUE(
            lastLine.starts_with(c.lastLine.empty() ? "" : "derirazazevu-cli: " + c.lastLine))
            << what << ": " << run.err;
        EXPECT_EQ(run.err.empty(), c.lastLine.empty()) << what;
    }
    EXPECT_EQ(bytesOf(path("old.bas")), "old");
    EXPECT_EQ(bytesOf(path("prog.bas")), "10 PRINT\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.bas")));
    EXPECT_FALSE(std::filesystem::exists(path("missing.bas")));
    EXPECT_EQ(runCli({"merge", "--strict", "-o", path("old.bas"), clean}).status, 0);
    EXPECT_TRUE(bytesOf(path("old.bas")).ends_with("END CSUB\r\n"));
    std::filesystem::remove_all(folder);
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
    EXPECT_EQ(runCli({"merge", "--strict", clean, "-o", unwritable}).status, 1);
    EXPECT_EQ(runCli({"merge", "--strict", nomain, "-o", unwritable}).status, 3); // not tried
}

// Messages go out in the encoding of the locale the tests run in.
const std::string ellipsis = platform::messageBytes(u"\u2026");

TEST(CliWarnings, AtMostTenOfAKindUnlessAllAreAsked) {
    std::vector<std::uint32_t> words(12, jal(0x9D3F0000));
    words.push_back(returnWord);
    test::ElfImage image = test::buildElf(base, words, {{"main", base}});
    std::string input = (std::filesystem::temp_directory_path() /
                         ("dz-capped-" + std::to_string(std::random_device{}()) + ".elf"))
                            .string();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()),
               static_cast<std::streamsize>(image.bytes.size()));
    CliRun capped = runCli({"merge", "--check", input});
    CliRun all = runCli({"merge", "--all-warnings", input});
    std::filesystem::remove(input);
    EXPECT_EQ(capped.status, 3);
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(std::count(capped.err.begin(), capped.err.end(), '\n'), 11);
    EXPECT_TRUE(capped.err.ends_with("derirazazevu-cli: " + input + ": warning: " + ellipsis +
                                     " and 2 more like this\n"))
        << capped.err;
    EXPECT_EQ(std::count(all.err.begin(), all.err.end(), '\n'), 12);
    EXPECT_EQ(all.err.find("more like this"), std::string::npos);
    EXPECT_EQ(capped.out, "");
}

TEST(CliWarnings, ABlockNameTheInterpreterRejects) {
    std::string input = fixtures + "/leaves.elf";
    CliRun run = runCli({"merge", "-n", "my prog", input});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "derirazazevu-cli: " + input +
                           ": warning: the interpreter rejects the block name \"my prog\": it "
                           "holds \" \", which is not a letter, digit, \"_\" or \".\"; choose "
                           "another name (-n, or the destination's file name)\n");
    EXPECT_NE(run.out.find("\r\nCSUB my prog\r\n"), std::string::npos);
}

// What addr2line printed for each word of the program's .text, kept by
// build.sh beside it, without the folder the program was compiled in.
std::map<std::string, std::string> addr2lineOf(const std::string& program) {
    std::ifstream in(fixtures + "/" + program + ".lines");
    std::map<std::string, std::string> places;
    std::string address;
    std::string place;
    while (in >> address >> place) {
        std::string hex = address.substr(2);
        std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
        places[hex] = place.starts_with("/fixtures/") ? place.substr(10) : place;
        std::getline(in, place);
    }
    return places;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// With line tables (-g) a finding at an address of the code starts with its
// C file and line, as compilers write them; the others keep their form, and
// damaged tables change no more than that.
TEST(CliWarnings, NameTheCLineOfTheAddressWhereTheProgramHasLineTables) {
    for (const char* program : {"placed-gas3", "placed-dwarf5"}) {
        std::string input = fixtures + "/" + program + ".elf";
        std::map<std::string, std::string> addr2line = addr2lineOf(program);
        CliRun run = runCli({"merge", input});
        std::vector<std::string> lines = linesOf(run.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "placed/rom.h:7: warning: 9D000018 (main): jal 9FC00100" + leavesBlock),
                  lines.end())
            << run.err;
        std::size_t placed = 0;
        for (const std::string& line : lines) {
            std::size_t warning = line.find(": warning: ");
            ASSERT_NE(warning, std::string::npos) << line;
            std::string address = line.substr(warning + 11, 8);
            if (line.starts_with("derirazazevu-cli: " + input + ": warning: ")) {
                EXPECT_EQ(addr2line.count(address), 0u) << line; // not in the code
            } else {
                EXPECT_EQ(line.substr(0, warning), addr2line.at(address)) << line;
                ++placed;
            }
        }
        EXPECT_GE(placed, 2u) << run.err;

        test::Bytes damaged = test::fixtureBytes(std::string(program) + ".elf");
        damaged.at(test::u32At(damaged, test::sectionField(damaged, ".debug_line",
                                                           test::shOffset)) +
                   4) = 9; // version
        std::string damagedInput = (std::filesystem::temp_directory_path() /
                                    ("dz-lines-" + std::to_string(std::random_device{}()) + ".elf"))
                                       .string();
        std::ofstream(damagedInput, std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
        CliRun unplaced = runCli({"merge", "-n", "prog", damagedInput});
        CliRun good = runCli({"merge", "-n", "prog", input});
        std::filesystem::remove(damagedInput);
        EXPECT_EQ(unplaced.out, good.out);
        std::vector<std::string> unplacedLines = linesOf(unplaced.err);
        ASSERT_EQ(unplacedLines.size(), lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string text = lines[k].substr(lines[k].find(": warning: "));
            EXPECT_EQ(unplacedLines[k], "derirazazevu-cli: " + damagedInput + text);
        }
    }
}

} // namespace
} // namespace dz
