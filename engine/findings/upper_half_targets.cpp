#include "engine/findings/upper_half_targets.hpp"

#include "engine/findings/address_and_name_text.hpp"

#include <algorithm>

namespace dz {

bool isDataSection(const std::string& name) {
    for (std::string_view kind : {".data", ".rodata", ".bss", ".sdata", ".sbss"}) {
        if (name.compare(0, kind.size(), kind) == 0) {
            return true;
        }
    }
    return false;
}

// The code and data sections are the targets of absolute addressing. A
// linked file has a handful; a damaged one may claim thousands.
UpperHalfTargets::UpperHalfTargets(const elf::SectionTable& table) {
    constexpr std::size_t most = 64;
    const std::vector<elf::Section>& sections = table.sections;
    mayReach_.assign(0x10000 / 64, 0);
    for (std::size_t k = 0; k < sections.size() && addressed_.size() < most; ++k) {
        const elf::Section& section = sections[k];
        bool relevant = (k == table.textIndex && k != 0) || isDataSection(section.name);
        if (relevant && section.size > 0) {
            addressed_.push_back(&section);
            mark(section);
        }
    }
    fillReached();
}

// The upper halves at which a section starts or stops being reached, give or
// take a few: between two of them every upper half reaches the same sections,
// so each stretch is worked out once. A damaged file's section may span the
// whole address space.
std::vector<std::uint32_t> UpperHalfTargets::reachBoundaries() const {
    std::vector<std::uint32_t> boundaries{0, 0x10000};
    auto addAround = [&](std::int64_t upper) {
        for (std::int64_t near = upper - 2; near <= upper + 2; ++near) {
            boundaries.push_back(
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(near, 0, 0x10000)));
        }
    };
    for (const elf::Section* section : addressed_) {
        addAround((std::int64_t{section->address} - 0x8000) / 0x10000);
        addAround((std::int64_t{section->address} + section->size + 0x8000) / 0x10000);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    return boundaries;
}

void UpperHalfTargets::fillReached() {
    std::vector<std::uint32_t> boundaries = reachBoundaries();
    stretchStarts_.assign(boundaries.begin(), boundaries.end() - 1);
    for (std::uint32_t start : stretchStarts_) {
        reached_.push_back(reachedBy(start));
    }
}

const SectionsReached& UpperHalfTargets::sectionsReached(std::uint32_t upper) const {
    auto after = std::upper_bound(stretchStarts_.begin(), stretchStarts_.end(), upper & 0xFFFF);
    return reached_[static_cast<std::size_t>(after - stretchStarts_.begin()) - 1];
}

// Sets the bits of the upper halves whose 64 KiB either side of upper << 16
// meets the section, and one more at each end.
void UpperHalfTargets::mark(const elf::Section& section) {
    std::int64_t first = (std::int64_t{section.address} - 0x8000) / 0x10000 - 1;
    std::int64_t last = (std::int64_t{section.address} + section.size + 0x8000) / 0x10000 + 1;
    for (std::int64_t upper = std::max<std::int64_t>(first, 0);
         upper <= std::min<std::int64_t>(last, 0xFFFF); ++upper) {
        mayReach_[upper >> 6] |= std::uint64_t{1} << (upper & 63);
    }
}

const elf::Section* UpperHalfTargets::sectionAt(std::uint32_t address) const {
    for (const elf::Section* section : addressed_) {
        if (address - section->address < section->size) {
            return section;
        }
    }
    return nullptr;
}

// lui with %hi of an address: the low half added later is signed, so the
// upper half reaches 32 KiB either side.
SectionsReached UpperHalfTargets::reachedBy(std::uint32_t upper) const {
    std::int64_t low = (std::int64_t{upper} << 16) - 0x8000;
    std::int64_t high = (std::int64_t{upper} << 16) + 0x8000;
    SectionsReached reached;
    for (const elf::Section* section : addressed_) {
        if (section->address < high && std::int64_t{section->address} + section->size > low) {
            reached.names += (reached.names.empty() ? "" : ", ") + printable(section->name);
            bool executable = (section->flags & elf::executableFlag) != 0;
            reached.code = reached.code || executable;
            reached.data = reached.data || !executable;
        }
    }
    return reached;
}

} // namespace dz
