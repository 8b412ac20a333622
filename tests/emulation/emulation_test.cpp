// Runs converted blocks on an emulated MIPS32 processor at load addresses
// other than the link address, the way the BASIC interpreter places them.

#include "basic_blocks.hpp"
#include "elf_bytes.hpp"
#include "mips_machine.hpp"

#include "byte_reader.hpp"
#include "conversion_run.hpp"
#include "elf_scan.hpp"

#include <gtest/gtest.h>

namespace dz::emulation {
namespace {

constexpr std::uint32_t linkAddress = 0x9D000000;
constexpr std::uint32_t loadAddresses[] = {0x00123400, 0x80040000};

std::vector<std::uint8_t> fixture(const std::string& name) {
    return test::fixtureBytes(name);
}

class SilentLog final : public LogView {
  public:
    void clear() override {}
    void appendLine(TextView) override {}
};

class FixtureInput final : public InputFiles {
  public:
    InputBytes readInput(const Text& path) override { return {true, fixture(toUtf8(path)), {}}; }
};

class NoDestination final : public Destination {
  public:
    WriteOutcome replaceWith(const Text&, TextView) override { return {}; }
};

class FixedClock final : public Clock {
  public:
    LocalTime now() override { return {2024, 1, 2, 3, 4, 5}; }
};

std::vector<BasicBlock> convert(const std::string& name, ConversionMode mode) {
    FixtureInput input;
    NoDestination destination;
    FixedClock clock;
    SilentLog log;
    Ports ports{input, destination, nullptr, clock, log};
    RunReport report = runConversion(mode, true, {fromUtf8(name), u"", u"test"}, ports);
    EXPECT_TRUE(report.outcome.ok()) << name;
    return readBlocks(report.document);
}

// The .text words as the compiler left them, calls not rewritten.
std::vector<std::uint32_t> rawCode(const std::string& name) {
    std::vector<std::uint8_t> bytes = fixture(name);
    ByteReader reader(bytes);
    SilentLog log;
    ElfLayout layout = scanElf(reader, log).layout;
    reader.seek(layout.textOffset);
    std::vector<std::uint32_t> words(layout.textSize / 4);
    for (std::uint32_t& word : words) {
        word = reader.readU32();
    }
    return words;
}

struct Call {
    std::string function;
    std::vector<std::uint32_t> arguments;
    std::uint32_t result;
};

struct Program {
    std::string fixture;
    std::uint32_t mainResult;
    std::vector<Call> calls;
};

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {
        {"chain.elf",
         172,
         {{"add", {1, 2}, 3},
          {"twice", {5}, 10},
          {"fact", {5}, 120},
          {"sumsq", {3}, 25},
          {"apply", {4}, 14},
          {"main", {}, 172}}},
        {"leaves.elf",
         42,
         {{"seven", {}, 7},
          {"negate", {5}, 0xFFFFFFFB},
          {"sum3", {1, 2, 3}, 6},
          {"max_u", {3, 0xFFFFFFFF}, 0xFFFFFFFF},
          {"max_u", {7, 2}, 7},
          {"main", {}, 42}}},
        {"many.elf",
         3163,
         {{"f000", {}, 1000}, {"f054", {}, 1054}, {"f109", {}, 1109}, {"main", {}, 3163}}},
    };
    return list;
}

void expectResult(const CallOutcome& outcome, std::uint32_t expected) {
    EXPECT_TRUE(outcome.returned) << outcome.fault;
    EXPECT_EQ(outcome.v0, expected);
}

TEST(Emulation, MergeBlockRunsAtAnyLoadAddress) {
    for (const Program& program : programs()) {
        std::vector<BasicBlock> blocks = convert(program.fixture, ConversionMode::Merge);
        ASSERT_EQ(blocks.size(), 1u) << program.fixture;
        const BasicBlock& block = blocks[0];
        for (std::uint32_t load : loadAddresses) {
            SCOPED_TRACE(program.fixture + " loaded at " + std::to_string(load));
            MipsMachine machine;
            machine.load(load, block.code);
            expectResult(machine.call(load + 4 * block.offsetWord, {}), program.mainResult);
            for (const Call& call : program.calls) {
                SCOPED_TRACE(call.function);
                ASSERT_TRUE(block.functionStarts.count(call.function));
                std::uint32_t start = load + 4 * block.functionStarts.at(call.function);
                expectResult(machine.call(start, call.arguments), call.result);
            }
        }
    }
}

// Shows that the runs above depend on the rewriting: the compiler's own words
// work only where they were linked.
TEST(Emulation, CodeWithAbsoluteCallsFailsAwayFromTheLinkAddress) {
    for (const Program& program : programs()) {
        std::vector<std::uint32_t> code = rawCode(program.fixture);
        std::size_t mainIndex = convert(program.fixture, ConversionMode::Merge)[0].offsetWord;
        bool hasCalls = program.fixture != "leaves.elf";
        SCOPED_TRACE(program.fixture);
        MipsMachine linked;
        linked.load(linkAddress, code);
        expectResult(linked.call(linkAddress + 4 * mainIndex, {}), program.mainResult);
        for (std::uint32_t load : loadAddresses) {
            MipsMachine moved;
            moved.load(load, code);
            CallOutcome outcome = moved.call(load + 4 * mainIndex, {});
            bool right = outcome.returned && outcome.v0 == program.mainResult;
            EXPECT_EQ(right, !hasCalls) << "loaded at " << load;
        }
    }
}

TEST(Emulation, JoinBlocksOfLeafFunctionsRunEachAtItsOwnAddress) {
    std::vector<BasicBlock> blocks = convert("leaves.elf", ConversionMode::Join);
    std::map<std::string, std::uint32_t> loadedAt;
    MipsMachine machine;
    std::uint32_t load = loadAddresses[0];
    for (const BasicBlock& block : blocks) {
        EXPECT_EQ(block.offsetWord, 0u) << block.name;
        machine.load(load, block.code);
        loadedAt[block.name] = load;
        load += 0x2010; // apart, and not in the order of the code section
    }
    ASSERT_EQ(loadedAt.size(), 4u);
    EXPECT_FALSE(loadedAt.count("main"));
    for (const Call& call : programs()[1].calls) {
        if (call.function != "main") {
            SCOPED_TRACE(call.function);
            expectResult(machine.call(loadedAt.at(call.function), call.arguments), call.result);
        }
    }
}

} // namespace
} // namespace dz::emulation
