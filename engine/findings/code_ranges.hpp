#pragma once

#include "engine/findings/examined_program.hpp"
#include "engine/findings/finding.hpp"
#include "engine/findings/word_dispatch.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace dz {

// The words of a program's code in ranges that are examined apart, each into
// findings of its own: a small program's code is one range. Examining a range
// changes nothing the others read, so ranges may be examined at once on
// several threads; their findings join in the ranges' order as if found in
// one pass (joinRangeFindings).
class CodeRanges {
  public:
    CodeRanges(const ExaminedProgram& program, std::size_t keepPerKind);

    std::size_t count() const { return count_; }
    Findings examine(std::size_t range) const;

  private:
    void codeWord(Findings& found, std::uint32_t address, std::uint32_t word) const;

    const ExaminedProgram& program_;
    std::size_t keepPerKind_;
    WordDispatch dispatch_;
    bool anyCompressed_ = false;
    std::uint64_t words_ = 0;
    std::size_t count_ = 1;
};

// Adds each range's findings to those before them, in the ranges' order.
void joinRangeFindings(Findings& findings, std::span<Findings> found, std::size_t keepPerKind);

} // namespace dz
