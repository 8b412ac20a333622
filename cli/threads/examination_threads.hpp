#pragma once

#include "engine/findings/range_examiner.hpp"

namespace dz {

// Examines a program's code ranges on several threads at once, each taking
// the next range not yet taken. Where the system gives no thread, or the code
// is one range, they are examined in turn on the calling thread. A failure
// on any thread is thrown again once every thread has ended.
class ExaminationThreads final : public RangeExaminer {
  public:
    void examineRanges(const CodeRanges& ranges, std::span<Findings> found) const override;
};

} // namespace dz
