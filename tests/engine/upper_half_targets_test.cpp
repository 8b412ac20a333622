#include "engine/findings/upper_half_targets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dz {
namespace {

// The sections a lui's upper half reaches, from the definition: %hi of an
// address in the section, whose low half is added signed.
std::string namesReachedBy(const elf::SectionTable& table, std::uint32_t upper) {
    std::int64_t low = (std::int64_t{upper} << 16) - 0x8000;
    std::int64_t high = (std::int64_t{upper} << 16) + 0x8000;
    std::string names;
    for (const elf::Section& section : table.sections) {
        bool addressed =
            &section == &table.sections[table.textIndex] || isDataSection(section.name);
        if (addressed && section.size > 0 && section.address < high &&
            std::int64_t{section.address} + section.size > low) {
            names += (names.empty() ? "" : ", ") + section.name;
        }
    }
    return names;
}

TEST(UpperHalfTargets, EveryUpperHalfNamesTheSectionsItReaches) {
    std::vector<std::vector<elf::Section>> layouts = {
        // A linked program: code, constants and variables in two regions.
        {{},
         {".text", elf::executableFlag, 0x9D000000, 0, 0x1234},
         {".rodata", 0, 0x9D001234, 0, 0x80},
         {".data", 0, 0xA0000000, 0, 0x18000},
         {".bss", 0, 0xA0018000, 0, 0x7FF0}},
        // Sections ending and starting exactly on 32 KiB marks.
        {{},
         {".text", elf::executableFlag, 0x00008000, 0, 0x8000},
         {".sdata", 0, 0x00018000, 0, 0x10000},
         {".sbss", 0, 0xFFFF8000, 0, 0x8000}},
        // A damaged file: a section claiming the whole address space, one at
        // its very top, and one of no size.
        {{},
         {".text", elf::executableFlag, 0x00000000, 0, 0xFFFFFFFF},
         {".data", 0, 0xFFFFFFF0, 0, 0x10},
         {".bss", 0, 0x12340000, 0, 0}},
    };
    for (std::size_t layout = 0; layout < layouts.size(); ++layout) {
        const std::vector<elf::Section>& sections = layouts[layout];
        elf::SectionTable table{sections, 1, 0, 0};
        UpperHalfTargets targets(table);
        for (std::uint32_t upper = 0; upper <= 0xFFFF; ++upper) {
            std::string expected = namesReachedBy(table, upper);
            std::string found = targets.mayReachSection(upper)
                                    ? targets.sectionsReached(upper).names
                                    : std::string();
            ASSERT_EQ(found, expected) << "layout " << layout << ", upper half " << upper;
        }
    }
}

} // namespace
} // namespace dz
