// Runs converted blocks on an emulated MIPS32 processor at load addresses
// other than the link address, the way the BASIC interpreter places them.

#include "tests/emulation/basic_blocks.hpp"
#include "tests/emulation/linked_code.hpp"
#include "tests/emulation/mips_machine.hpp"
#include "tests/support/elf_bytes.hpp"
#include "tests/support/held_run.hpp"

#include "engine/mips/call_rewrite.hpp"

#include <gtest/gtest.h>

namespace dz::emulation {
namespace {

constexpr std::uint32_t loadAddresses[] = {0x00123400, 0x80040000};

test::Bytes fixture(const std::string& name) {
    return test::fixtureBytes(name);
}

std::vector<BasicBlock> convert(const std::string& name, ConversionMode mode) {
    test::TestWorld world;
    test::HeldRun run = test::convertHeld(
        world, fixture(name), {mode, BlockKeyword::Csub, {fromUtf8(name), u"", u"test"}});
    EXPECT_TRUE(run.report.outcome.ok()) << name;
    return readBlocks(run.document);
}

struct Call {
    std::string function;
    std::vector<std::uint32_t> arguments;
    std::uint32_t result;
    bool runsMoved = true; // false: a call on its way goes astray once the code is moved
};

// Words the program finds at fixed addresses: its arguments, the
// interpreter's routines, the registers of the hardware.
struct Memory {
    std::uint32_t address;
    std::vector<std::uint32_t> words;
};

struct Program {
    std::string fixture;
    std::uint32_t mainResult;
    bool mainRunsMoved;
    std::vector<Call> calls;
    std::vector<Memory> memory = {};
};

void loadMemory(MipsMachine& machine, const std::vector<Memory>& memory) {
    for (const Memory& stretch : memory) {
        machine.load(stretch.address, stretch.words);
    }
}

// Where the BASIC strings that the string functions take by address stand.
constexpr std::uint32_t stringAddress = 0x00200000;

// A BASIC string: its length byte, then its characters, in words.
std::vector<std::uint32_t> basicString(const std::string& text) {
    std::string bytes = static_cast<char>(text.size()) + text;
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        words[k / 4] |= std::uint32_t{static_cast<unsigned char>(bytes[k])} << (8 * (k % 4));
    }
    return words;
}

// A table of routines at a fixed flash address whose fourth entry adds 100
// to its argument, and a page of hardware registers.
std::vector<Memory> interpreterAndHardware() {
    std::vector<std::uint32_t> flash(0x40, 0);
    flash[3] = 0x9D001020; // the routine, after the table
    flash[8] = 0x03E00008; // jr ra
    flash[9] = 0x24820064; // addiu v0,a0,100
    return {{0x9D001000, flash}, {0xBF886000, std::vector<std::uint32_t>(0x400, 0)}};
}

std::vector<Call> divide64Calls() {
    const std::uint32_t trillionLow = 0xD4A51000; // 10^12 = E8 D4A51000
    return {{"quotient", {trillionLow, 0xE8, 0xFFFFFFF9, 0xFFFFFFFF}, 0xBD0CFDB7}, // / -7
            {"remainder64", {0x2B5AEFFF, 0xFFFFFF17, 7, 0}, 0xFFFFFFFE},           // -(10^12+1) % 7
            {"uquotient", {trillionLow, 0xE8, 9, 0}, 0xDEBD01C7},
            {"uremainder", {trillionLow, 0xE8, 9, 0}, 1},
            {"shifted", {0x2B5AF000, 0xFFFFFF17, 9}, 0xB5E00000}}; // -10^12 and 9
}

// The same table at 0x9D000100, its second entry the routine.
std::vector<Memory> interpreterInside() {
    std::vector<std::uint32_t> flash(0x10, 0);
    flash[1] = 0x9D000120;
    flash[8] = 0x03E00008; // jr ra
    flash[9] = 0x24820064; // addiu v0,a0,100
    return {{0x9D000100, flash}};
}

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {
        {"chain.elf",
         172,
         true,
         {{"add", {1, 2}, 3},
          {"twice", {5}, 10},
          {"fact", {5}, 120},
          {"sumsq", {3}, 25},
          {"apply", {4}, 14}}},
        {"leaves.elf",
         42,
         true,
         {{"seven", {}, 7},
          {"negate", {5}, 0xFFFFFFFB},
          {"sum3", {1, 2, 3}, 6},
          {"max_u", {3, 0xFFFFFFFF}, 0xFFFFFFFF},
          {"max_u", {7, 2}, 7}}},
        {"many.elf", 3163, true, {{"f000", {}, 1000}, {"f054", {}, 1054}, {"f109", {}, 1109}}},
        {"crossjoin.elf",
         16,
         true,
         {{"base", {1}, 4}, {"twice_base", {2}, 12}, {"via_main", {1}, 17}}},
        {"nearreach.elf", 0x98FEAA8C, true, {{"f00", {1}, 0xFE46BA84}, {"f01", {2}, 0x9AB7F008}}},
        // .text crosses 0x9D100000; main is entered through the entry offset.
        {"across1m.elf",
         0xDAB206E4,
         true,
         {{"below0", {1}, 0x9B8BA8F9}, {"below1", {2}, 0xA1B1499B}, {"above", {3}, 0x9D751450}}},
        // A static helper first, ahead of the first global function.
        {"helperfirst.elf", 94, true, {{"dist", {30, 40}, 50}, {"side", {1000}, 31}}},
        {"calls.elf", 199, true, {{"add", {1, 2}, 3}, {"fact", {5}, 120}, {"apply", {4}, 14}}},
        // The table of a switch holds the code's absolute addresses; without
        // it the switch runs anywhere. Only the default case misses the table.
        {"jumptable.elf",
         42,
         false,
         {{"weekday_hours", {3}, 7, false}, {"weekday_hours", {9}, 0xFFFFFFFF}}},
        {"nojumptable.elf",
         42,
         true,
         {{"weekday_hours", {3}, 7}, {"weekday_hours", {9}, 0xFFFFFFFF}}},
        // The table in .rodata is not in the block.
        {"lookup.elf",
         90,
         true,
         {{"square_digit", {3}, 9, false}, {"square_digit", {12}, 0xFFFFFFFF}}},
        // Set by code, the table is on the stack.
        {"lookupcode.elf",
         90,
         true,
         {{"square_digit", {3}, 9}, {"square_digit", {12}, 0xFFFFFFFF}}},
        {"strings.elf",
         0,
         true,
         {{"vowels", {stringAddress}, 3}, {"shout_vowels", {stringAddress}, 3}},
         {{stringAddress, basicString("Hello World")}}},
        // Fixed addresses outside the program stay right wherever it is.
        {"hardware.elf", 101, true, {{"call_routine", {5}, 105}}, interpreterAndHardware()},
        // 64-bit division, remainder and shifts through libgcc's routines,
        // each entered through the linker's stub; a 64-bit argument takes
        // two registers, low word first, and the result's low word is in v0.
        {"divide64.elf", 0x51A9FF7D, true, divide64Calls()},
        {"divide64s.elf", 0x51A9FF7D, true, divide64Calls()},
        // The table at 0x9D000100, linked clear of it: the call through it
        // stays right wherever the block is.
        {"insideclear.elf", 0xA6777E92, true, {{"call_routine", {5}, 105}}, interpreterInside()},
        // f00 and main call more than 32,767 words away: those BALs wrap.
        {"farreach.elf",
         0x48411C12,
         false,
         {{"f00", {1}, 0x5AA83825, false},
          {"f01", {2}, 0x7650DB58},
          {"f31", {3}, 0x0ED4C773},
          {"f61", {4}, 0x68734122}}},
    };
    return list;
}

bool hasRodata(const test::Bytes& elf) {
    try {
        test::sectionIndex(elf, ".rodata");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void expectResult(const CallOutcome& outcome, std::uint32_t expected) {
    EXPECT_TRUE(outcome.returned) << outcome.fault;
    EXPECT_EQ(outcome.v0, expected);
}

void expectRunsOrNot(const CallOutcome& outcome, std::uint32_t expected, bool runs) {
    if (runs) {
        expectResult(outcome, expected);
    } else {
        EXPECT_FALSE(outcome.returned && outcome.v0 == expected) << "ran right against the odds";
    }
}

TEST(Emulation, MergeBlockRunsAtAnyLoadAddressWhileItsCallsReach) {
    for (const Program& program : programs()) {
        std::vector<BasicBlock> blocks = convert(program.fixture, ConversionMode::Merge);
        ASSERT_EQ(blocks.size(), 1u) << program.fixture;
        const BasicBlock& block = blocks[0];
        ASSERT_TRUE(block.functionStarts.count("main")) << program.fixture;
        EXPECT_EQ(block.offsetWord, block.functionStarts.at("main")) << program.fixture;
        for (std::uint32_t load : loadAddresses) {
            SCOPED_TRACE(program.fixture + " loaded at " + std::to_string(load));
            MipsMachine machine;
            machine.load(load, block.code);
            loadMemory(machine, program.memory);
            expectRunsOrNot(machine.call(load + 4 * block.offsetWord, {}), program.mainResult,
                            program.mainRunsMoved);
            for (const Call& call : program.calls) {
                SCOPED_TRACE(call.function);
                ASSERT_TRUE(block.functionStarts.count(call.function));
                std::uint32_t start = load + 4 * block.functionStarts.at(call.function);
                expectRunsOrNot(machine.call(start, call.arguments), call.result, call.runsMoved);
            }
        }
    }
}

// Whether main's own words, up to its return and delay slot, call.
bool mainCalls(const std::vector<std::uint32_t>& words, std::size_t mainIndex) {
    for (std::size_t k = mainIndex; k < words.size(); ++k) {
        if (isWindowCall(words[k])) {
            return true;
        }
        if (words[k] == 0x03E00008) { // jr ra
            return k + 1 < words.size() && isWindowCall(words[k + 1]);
        }
    }
    return false;
}

// Shows that the runs above depend on the rewriting: the compiler's own words
// work only where they were linked, with their constants (a switch's table).
TEST(Emulation, CodeWithAbsoluteCallsFailsAwayFromTheLinkAddress) {
    for (const Program& program : programs()) {
        LinkedCode code = linkedCode(fixture(program.fixture));
        std::size_t mainIndex = convert(program.fixture, ConversionMode::Merge)[0].offsetWord;
        bool hasCalls = mainCalls(code.words, mainIndex);
        SCOPED_TRACE(program.fixture);
        // The constants follow the code, within its last page.
        std::vector<std::uint32_t> image = code.words;
        if (test::Bytes elf = fixture(program.fixture); hasRodata(elf)) {
            LinkedCode constants = linkedSection(elf, ".rodata");
            image.resize((constants.address - code.address) / 4);
            image.insert(image.end(), constants.words.begin(), constants.words.end());
        }
        MipsMachine linked;
        linked.load(code.address, image);
        loadMemory(linked, program.memory);
        expectResult(linked.call(code.address + 4 * mainIndex, {}), program.mainResult);
        for (std::uint32_t load : loadAddresses) {
            MipsMachine moved;
            moved.load(load, code.words);
            loadMemory(moved, program.memory);
            CallOutcome outcome = moved.call(load + 4 * mainIndex, {});
            bool right = outcome.returned && outcome.v0 == program.mainResult;
            EXPECT_EQ(right, !hasCalls) << "loaded at " << load;
        }
    }
}

// Join blocks loaded one after another in the order of the code, or apart
// (more than a page between one block's end and the next one's start).
struct JoinPlacement {
    std::string fixture;
    bool adjacent;
    std::size_t blockCount;
    std::vector<Call> calls; // runsMoved: whether the call runs right so placed
};

TEST(Emulation, JoinBlocksRunWhereTheirCallsStillFindTheirTargets) {
    const JoinPlacement placements[] = {
        {"leaves.elf",
         false,
         4,
         {{"seven", {}, 7},
          {"negate", {5}, 0xFFFFFFFB},
          {"sum3", {1, 2, 3}, 6},
          {"max_u", {3, 0xFFFFFFFF}, 0xFFFFFFFF}}},
        // main, whose words Join drops, comes first: the rest keep their distances.
        {"nearreach.elf", true, 64, {{"f00", {1}, 0xFE46BA84}, {"f63", {0}, 0xB4CFC320}}},
        {"nearreach.elf", false, 64, {{"f00", {1}, 0xFE46BA84, false}, {"f63", {0}, 0xB4CFC320}}},
        {"strings.elf",
         false,
         3,
         {{"vowels", {stringAddress}, 3}, {"shout_vowels", {stringAddress}, 3, false}}},
        // dist's block holds the helper ahead of it; side's call leaves its block.
        {"helperfirst.elf", false, 2, {{"dist", {30, 40}, 50}, {"side", {1000}, 31, false}}},
        // Each call leaves its block; main's words are not there at all.
        {"crossjoin.elf",
         false,
         3,
         {{"base", {1}, 4}, {"twice_base", {2}, 12, false}, {"via_main", {1}, 17, false}}},
        {"crossjoin.elf",
         true,
         3,
         {{"base", {1}, 4}, {"twice_base", {2}, 12}, {"via_main", {1}, 17, false}}},
    };
    for (const JoinPlacement& placement : placements) {
        SCOPED_TRACE(placement.fixture + (placement.adjacent ? " adjacent" : " apart"));
        std::vector<BasicBlock> blocks = convert(placement.fixture, ConversionMode::Join);
        ASSERT_EQ(blocks.size(), placement.blockCount);
        std::map<std::string, std::uint32_t> loadedAt;
        MipsMachine machine;
        machine.load(stringAddress, basicString("Hello World"));
        std::uint32_t load = loadAddresses[0];
        std::vector<std::uint32_t> adjacentCode;
        for (const BasicBlock& block : blocks) {
            loadedAt[block.name] = load + 4 * block.offsetWord;
            if (placement.adjacent) {
                adjacentCode.insert(adjacentCode.end(), block.code.begin(), block.code.end());
                load += 4 * static_cast<std::uint32_t>(block.code.size());
            } else {
                machine.load(load, block.code);
                load =
                    (load + 4 * static_cast<std::uint32_t>(block.code.size())) / 0x1000 * 0x1000 +
                    0x2010;
            }
        }
        if (placement.adjacent) {
            machine.load(loadAddresses[0], adjacentCode);
        }
        EXPECT_FALSE(loadedAt.count("main"));
        for (const Call& call : placement.calls) {
            SCOPED_TRACE(call.function);
            ASSERT_TRUE(loadedAt.count(call.function));
            expectRunsOrNot(machine.call(loadedAt.at(call.function), call.arguments), call.result,
                            call.runsMoved);
        }
    }
}

// Where the function's code stands once the document's blocks are loaded at
// the first load address, Join's blocks apart; nothing when no block or
// comment line names it.
std::optional<std::uint32_t> loadFunction(MipsMachine& machine,
                                          const std::vector<BasicBlock>& blocks,
                                          const std::string& function) {
    std::optional<std::uint32_t> found;
    std::uint32_t load = loadAddresses[0];
    for (const BasicBlock& block : blocks) {
        machine.load(load, block.code);
        if (block.functionStarts.count(function)) {
            found = load + 4 * static_cast<std::uint32_t>(block.functionStarts.at(function));
        } else if (block.name == function) {
            found = load + 4 * block.offsetWord;
        }
        load =
            (load + 4 * static_cast<std::uint32_t>(block.code.size())) / 0x1000 * 0x1000 + 0x2010;
    }
    return found;
}

// A program built with a mistake that a finding names, and the same built
// with the fix it names: the block goes astray moved, or the function has no
// block, and the fixed program's block runs moved.
TEST(Emulation, EachBuildMistakeFailsMovedAndItsNamedFixRunsMoved) {
    struct Mistake {
        std::string broken;
        ConversionMode brokenMode;
        std::string fixed;
        ConversionMode fixedMode;
        Call call;
    };
    constexpr ConversionMode join = ConversionMode::Join;
    constexpr ConversionMode merge = ConversionMode::Merge;
    const Mistake mistakes[] = {
        {"pic.elf", merge, "nopic.elf", merge, {"sum_squares", {3}, 14}},
        {"lowlink.elf", merge, "highlink.elf", merge, {"twice_rotate", {1}, 256}},
        {"underscore.elf", join, "renamed.elf", join, {"scale", {2}, 6}},
        // checked_div's branch into checked_div.cold, in another block.
        {"cold.elf", join, "cold.elf", merge, {"checked_div", {5, 0}, 0xFFFFFFFA}},
        {"wordtable.elf", merge, "wordoffsets.elf", merge, {"pick", {1}, 20}},
        {"cswtch.elf", merge, "switchcode.elf", merge, {"code_of", {2}, 91}},
        {"fptable.elf", merge, "fpswitch.elf", merge, {"apply", {2, 20}, 40}},
        {"labels.elf", merge, "labelswitch.elf", merge, {"step", {2}, 33}},
        {"floatconst.elf", merge, "floatbits.elf", merge, {"scaled", {6}, 9}},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.broken + " and " + m.fixed);
        MipsMachine brokenMachine;
        // _scale is named without its "_" once fixed.
        bool renamed = m.broken == "underscore.elf";
        std::optional<std::uint32_t> broken = loadFunction(
            brokenMachine, convert(m.broken, m.brokenMode), (renamed ? "_" : "") + m.call.function);
        if (renamed) {
            EXPECT_FALSE(broken);
        } else {
            ASSERT_TRUE(broken);
            expectRunsOrNot(brokenMachine.call(*broken, m.call.arguments), m.call.result, false);
        }
        MipsMachine fixedMachine;
        std::optional<std::uint32_t> fixed =
            loadFunction(fixedMachine, convert(m.fixed, m.fixedMode), m.call.function);
        ASSERT_TRUE(fixed);
        expectResult(fixedMachine.call(*fixed, m.call.arguments), m.call.result);
    }
}

} // namespace
} // namespace dz::emulation
