#include "cli/threads/examination_threads.hpp"
#include "cli/threads/work_threads.hpp"

#include "engine/findings/examination.hpp"
#include "tests/support/elf_builder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr std::uint32_t base = 0x9D000000;

std::vector<std::string> linesOf(const Findings& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings.kept) {
        lines.push_back(std::to_string(static_cast<int>(finding.kind)) + " " +
                        toUtf8(finding.function) + " " + toUtf8(finding.text));
    }
    for (const auto& [kind, count] : findings.counts) {
        lines.push_back(std::to_string(static_cast<int>(kind)) + " x" + std::to_string(count));
    }
    return lines;
}

// More ranges than threads, findings in many of them and in the last word:
// examined on threads, they are kept and counted as in one pass.
TEST(ExaminationThreads, FindTheSameAsTheRangesInTurn) {
    constexpr std::uint32_t count = 700000;
    std::vector<std::uint32_t> words(count, 0);
    for (std::uint32_t at = 5; at < count; at += count / 37 + 1) {
        for (std::uint32_t k = at; k < at + 3; ++k) {
            words[k] = 0x0B400000 | k; // a tail jump
        }
        words[at + 3] = 0x0F400000 | (count + 9); // a call beyond the code
    }
    words[count - 1] = 0x74000000; // jalx
    test::ElfImage image =
        test::buildElf(base, words, {{"main", base}, {"half", base + 4 * (count / 2)}});
    elf::ElfFile file = std::get<elf::ElfFile>(elf::openElfFile(image.bytes));
    ExaminationThreads threads;
    for (ConversionMode mode : {ConversionMode::Merge, ConversionMode::Join}) {
        for (std::size_t cap : {std::size_t{10}, keepAll}) {
            Findings inTurn = examine(file, mode, u"prog", cap);
            Findings together = examine(file, mode, u"prog", cap, commandLineWording, threads);
            EXPECT_GT(inTurn.kept.size(), 3u);
            EXPECT_EQ(linesOf(together), linesOf(inTurn)) << cap;
        }
    }
}

// Every task runs once, and a task's exception reaches the caller once all
// have ended.
TEST(WorkThreads, AFailedTaskReachesTheCallerAfterTheOthersRan) {
    std::vector<std::atomic<int>> ran(6);
    auto task = [&](std::size_t index) {
        ++ran[index];
        if (index == 3) {
            throw std::runtime_error("task 3 failed");
        }
    };
    EXPECT_THROW(runTogether(ran.size(), task), std::runtime_error);
    for (std::size_t index = 0; index < ran.size(); ++index) {
        EXPECT_EQ(ran[index], 1) << index;
    }
}

} // namespace
} // namespace dz
