// Real compiler output: tests/fixtures holds the C sources, the script that
// compiled them and the ELF files.

#include "tests/engine/conversion_helpers.hpp"
#include "tests/support/elf_bytes.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using namespace test;

ElfImage fixture(const std::string& name) {
    return {fixtureBytes(name), 0};
}

std::vector<Text> linesStartingWith(const std::vector<Text>& lines, TextView prefix) {
    std::vector<Text> found;
    for (const Text& line : lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line);
        }
    }
    return found;
}

bool holdsAbsoluteWindowCall(const std::vector<Text>& lines) {
    for (const Text& line : lines) {
        if (line.starts_with(u"    ") && line.find(u"0F4") != Text::npos) {
            return true;
        }
    }
    return false;
}

TEST(Fixtures, MergeOfCallingFunctionsRewritesEveryCall) {
    std::vector<Text> lines = linesOf(convertImage(ConversionMode::Merge, fixture("calls.elf")));
    EXPECT_EQ(lines[2], u"CSUB test");
    EXPECT_EQ(lines[3], u"    0000002E");           // main at 9D0000B8
    EXPECT_EQ(lines[4], u"    03E00008 70841002 "); // the static function, in the block
    EXPECT_EQ(
        linesStartingWith(lines, u"    '"),
        (std::vector<Text>{u"    'add", u"    'twice", u"    'fact", u"    'apply", u"    'main"}));
    EXPECT_FALSE(holdsAbsoluteWindowCall(lines));
    EXPECT_EQ(lines[8], u"    27BDFFE8 AFBF0014 0411FFFB 00802825 8FBF0014 03E00008 27BD0018 ");
}

TEST(Fixtures, JoinOfCallingFunctionsLeavesMainOut) {
    std::vector<Text> lines = linesOf(convertImage(ConversionMode::Join, fixture("calls.elf")));
    EXPECT_EQ(linesStartingWith(lines, u"CSUB "),
              (std::vector<Text>{u"CSUB add", u"CSUB twice", u"CSUB fact", u"CSUB apply"}));
    EXPECT_EQ(linesStartingWith(lines, u"END CSUB").size(), 4u);
    EXPECT_EQ(lines.back(), u"END CSUB");
    EXPECT_FALSE(holdsAbsoluteWindowCall(lines));
    // apply is followed by main, whose words are dropped.
    EXPECT_EQ(lines[lines.size() - 3],
              u"    27BDFFE8 AFBF0014 0411FFDA 24050003 0411FFDA 00402025 8FBF0014 03E00008 ");
    EXPECT_EQ(lines[lines.size() - 2], u"    27BD0018 ");
}

TEST(Fixtures, MoreThan101FunctionsEachGetTheirBlock) {
    TestWorld world;
    HeldRun run =
        convertHeld(world, fixture("many.elf").bytes,
                    {ConversionMode::Join, BlockKeyword::Csub, {u"many.elf", u"", u"test"}});
    std::vector<Text> lines = linesOf(run.document);
    std::vector<Text> headers = linesStartingWith(lines, u"CSUB ");
    ASSERT_EQ(headers.size(), 110u);
    EXPECT_EQ(headers[101], u"CSUB f101");
    EXPECT_EQ(headers.back(), u"CSUB f109");
    EXPECT_EQ(linesStartingWith(world.log.lines, u"'  9D").size(), 111u);
    std::vector<Text> merged = linesOf(convertImage(ConversionMode::Merge, fixture("many.elf")));
    EXPECT_EQ(linesStartingWith(merged, u"    'f").size(), 110u);
    EXPECT_EQ(merged[3], u"    000000DC"); // main at 9D000370
}

} // namespace
} // namespace dz
