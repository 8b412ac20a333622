#pragma once

#include "engine/elf/elf32.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace dz {

// The sections a lui with one upper half can point into.
struct SectionsReached {
    std::string names; // ", " between them
    bool code = false;
    bool data = false;
};

// The code and data sections that %hi of an address in them would give, for
// every upper half a lui can load, worked out once before the words are
// looked through on several threads: lui is among the commonest instructions.
class UpperHalfTargets {
  public:
    UpperHalfTargets(const elf::SectionTable& table);

    // Whether the upper half may point into a section: a look into a bit table
    // small enough to stay in the cache, as most upper halves point into none.
    bool mayReachSection(std::uint32_t upper) const {
        return (mayReach_[upper >> 6] >> (upper & 63) & 1) != 0;
    }

    const SectionsReached& sectionsReached(std::uint32_t upper) const;

    // The code or data section the whole address falls in, if any.
    const elf::Section* sectionAt(std::uint32_t address) const;

  private:
    void mark(const elf::Section& section);
    std::vector<std::uint32_t> reachBoundaries() const;
    void fillReached();
    SectionsReached reachedBy(std::uint32_t upper) const;

    std::vector<const elf::Section*> addressed_;
    std::vector<std::uint64_t> mayReach_;      // a bit for each upper half
    std::vector<std::uint32_t> stretchStarts_; // upper halves reaching alike
    std::vector<SectionsReached> reached_;     // one for each stretch
};

bool isDataSection(const std::string& name);

} // namespace dz
