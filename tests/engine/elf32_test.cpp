#include "engine/elf/elf32.hpp"

#include "tests/support/elf_bytes.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first six bytes decide, whatever follows or is still to be read.
TEST(Elf32, IdentityFromTheFirstBytes) {
    const std::pair<Bytes, std::optional<Text>> cases[] = {
        {{}, u"not an ELF file"},
        {{'M', 'Z', 0x90, 0}, u"not an ELF file"},
        {{0x7F, 'E', 'L'}, u"not an ELF file"},
        {{0x7F, 'E', 'L', 'F'}, u"not an ELF32 little-endian file"},
        {{0x7F, 'E', 'L', 'F', 2, 1}, u"not an ELF32 little-endian file"},
        {{0x7F, 'E', 'L', 'F', 1, 2}, u"not an ELF32 little-endian file"},
        {{0x7F, 'E', 'L', 'F', 1, 1}, std::nullopt},
    };
    for (const auto& [bytes, problem] : cases) {
        EXPECT_EQ(elf32::elfIdentProblem(bytes), problem) << bytes.size() << " bytes";
    }
}

TEST(Elf32, TheWholeFileMustHoldItsHeaderSectionHeadersAndCode) {
    Bytes elf = test::fixtureBytes("leaves.elf");
    EXPECT_EQ(elf32::elfFileProblem(elf), std::nullopt);
    EXPECT_EQ(elf32::elfFileProblem(Bytes(elf.begin(), elf.begin() + 51)),
              u"the ELF header is cut short");
    EXPECT_EQ(elf32::elfFileProblem(Bytes(elf.begin(), elf.end() - 1)),
              u"the section headers lie beyond the end of the file (cut short or damaged)");
    Bytes longCode = elf;
    test::putU32(longCode, test::sectionField(elf, ".text", test::shSize),
                 static_cast<std::uint32_t>(elf.size()));
    EXPECT_EQ(elf32::elfFileProblem(longCode),
              u"the code section (.text) runs past the end of the file (cut short or damaged)");
}

} // namespace
} // namespace dz
