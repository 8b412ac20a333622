#pragma once

#include <span>

namespace dz {

class CodeRanges;
struct Findings;

// How the ranges of a program's code are examined, each into findings of its
// own, found[range]: by default one after another on the calling thread. A
// front end may examine them on threads of its own.
class RangeExaminer {
  public:
    virtual ~RangeExaminer() = default;
    virtual void examineRanges(const CodeRanges& ranges, std::span<Findings> found) const;
};

} // namespace dz
