#include "engine/elf/elf32.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first six bytes decide, whatever follows or is still to be read; the
// error points at the first byte found wrong or missing.
TEST(Elf32, IdentityFromTheFirstBytes) {
    const Text notElf = u"not an ELF file";
    const Text notElf32 = u"not an ELF32 little-endian file";
    const std::pair<Bytes, std::optional<elf::ElfFormatError>> cases[] = {
        {{}, {{notElf, 0}}},
        {{'M', 'Z', 0x90, 0}, {{notElf, 0}}},
        {{0x7F, 'E', 'L'}, {{notElf, 0}}},
        {{0x7F, 'E', 'L', 'F'}, {{notElf32, 4}}},
        {{0x7F, 'E', 'L', 'F', 2, 1}, {{notElf32, 4}}},
        {{0x7F, 'E', 'L', 'F', 1}, {{notElf32, 5}}},
        {{0x7F, 'E', 'L', 'F', 1, 2}, {{notElf32, 5}}},
        {{0x7F, 'E', 'L', 'F', 1, 1}, std::nullopt},
    };
    for (const auto& [bytes, error] : cases) {
        EXPECT_EQ(elf::identError(bytes), error) << bytes.size() << " bytes";
        EXPECT_EQ(elf::elfIdentProblem(bytes).has_value(), error.has_value());
    }
}

} // namespace
} // namespace dz
