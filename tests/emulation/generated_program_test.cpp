// A program of several MiB of generated C, as large as users' programs get:
// the command line makes its document in stretches on several threads and
// streams it to the file, which must be the window's document, and its blocks
// must run away from the link address as the compiled code runs at it.

#include "tests/emulation/basic_blocks.hpp"
#include "tests/emulation/linked_code.hpp"
#include "tests/emulation/mips_machine.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/held_run.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace dz::emulation {
namespace {

const std::string program = DZ_GENERATED_PROGRAM;
constexpr std::uint32_t functionCount = 12'000;
constexpr std::uint32_t loadAddresses[] = {0x00104000, 0x80000000};

// The functions g000000 to g011999, every fourth calling the next one: a
// sample from every stretch of the code, callers among them.
std::vector<std::string> sampledFunctions() {
    std::vector<std::string> names;
    for (std::uint32_t k = 0; k < functionCount; k += 37) {
        char name[8];
        std::snprintf(name, sizeof name, "g%06u", static_cast<unsigned>(k));
        names.emplace_back(name);
    }
    return names;
}

// The document the command line writes for the program, with a fixed date.
std::string commandLineDocument(ConversionMode mode) {
    test::ScratchFolder folder;
    std::string destination = (folder.path() / "large.bas").string();
    test::CliRun run =
        test::runCli({mode == ConversionMode::Merge ? "merge" : "join", "-o", destination, program},
                     "1457168823"); // 2016-03-05 09:07:03 UTC
    EXPECT_EQ(run.status, 0) << run.err;
    return test::readBytes(destination);
}

// The window's document for the program at the same date: made whole, in one
// stretch, on the calling thread.
Text windowDocument(ConversionMode mode) {
    test::TestWorld world;
    std::string bytes = test::readBytes(program);
    test::HeldRun run =
        test::convertHeld(world, {bytes.begin(), bytes.end()},
                          {mode, BlockKeyword::Csub, {fromUtf8(program), u"", u"large"}});
    EXPECT_TRUE(run.report.outcome.ok());
    return run.document;
}

std::vector<BasicBlock> blocksOf(const std::string& document) {
    return readBlocks(widenLatin1(document));
}

struct Sample {
    std::string function;
    std::uint32_t argument;
    std::uint32_t result; // where the code was linked
};

// What each sampled function gives for its argument where it was linked.
std::vector<Sample> linkedResults(const LinkedCode& code, const BasicBlock& merged) {
    MipsMachine machine;
    machine.load(code.address, code.words);
    std::vector<Sample> samples;
    for (const std::string& name : sampledFunctions()) {
        std::uint32_t argument = static_cast<std::uint32_t>(samples.size()) * 7919 + 1;
        auto start = static_cast<std::uint32_t>(merged.functionStarts.at(name));
        CallOutcome outcome = machine.call(code.address + 4 * start, {argument});
        EXPECT_TRUE(outcome.returned) << name << ": " << outcome.fault;
        samples.push_back({name, argument, outcome.v0});
    }
    return samples;
}

void expectRuns(MipsMachine& machine, std::uint32_t start, const Sample& sample) {
    CallOutcome outcome = machine.call(start, {sample.argument});
    EXPECT_TRUE(outcome.returned && outcome.v0 == sample.result)
        << sample.function << ": " << outcome.fault;
}

TEST(GeneratedProgram, TheCommandLineWritesTheWindowsDocument) {
    for (ConversionMode mode : {ConversionMode::Merge, ConversionMode::Join}) {
        std::string written = commandLineDocument(mode);
        Text whole = windowDocument(mode);
        ASSERT_GT(whole.size(), std::size_t{4} << 20); // code enough for many stretches
        EXPECT_TRUE(written == test::narrow(whole))
            << (mode == ConversionMode::Merge ? "Merge" : "Join") << ": " << written.size()
            << " bytes written against " << whole.size() << " characters";
    }
}

TEST(GeneratedProgram, ItsBlocksRunMovedAsItsCodeRunsWhereLinked) {
    std::string elf = test::readBytes(program);
    LinkedCode code = linkedCode(test::Bytes(elf.begin(), elf.end()));
    std::vector<BasicBlock> merged = blocksOf(commandLineDocument(ConversionMode::Merge));
    ASSERT_EQ(merged.size(), 1u);
    const BasicBlock& block = merged[0];
    // The block begins with .text, as a function begins its first word: the
    // block's word indices are those of the linked code.
    ASSERT_TRUE(std::any_of(block.functionStarts.begin(), block.functionStarts.end(),
                            [](const auto& start) { return start.second == 0; }));
    std::vector<Sample> samples = linkedResults(code, block);

    for (std::uint32_t load : loadAddresses) {
        SCOPED_TRACE("Merge, loaded at " + std::to_string(load));
        MipsMachine machine;
        machine.load(load, block.code);
        for (const Sample& sample : samples) {
            auto start = static_cast<std::uint32_t>(block.functionStarts.at(sample.function));
            expectRuns(machine, load + 4 * start, sample);
        }
    }

    // main comes last and Join leaves it out, so the blocks one after another
    // keep the distances of the calls between them.
    SCOPED_TRACE("Join, the blocks one after another");
    std::vector<BasicBlock> joined = blocksOf(commandLineDocument(ConversionMode::Join));
    ASSERT_EQ(joined.size(), functionCount);
    std::vector<std::uint32_t> adjacent;
    std::map<std::string, std::uint32_t> loadedAt;
    for (const BasicBlock& each : joined) {
        loadedAt[each.name] = loadAddresses[0] + 4 * static_cast<std::uint32_t>(adjacent.size());
        adjacent.insert(adjacent.end(), each.code.begin(), each.code.end());
    }
    MipsMachine machine;
    machine.load(loadAddresses[0], adjacent);
    for (const Sample& sample : samples) {
        expectRuns(machine, loadedAt.at(sample.function), sample);
    }
}

} // namespace
} // namespace dz::emulation
