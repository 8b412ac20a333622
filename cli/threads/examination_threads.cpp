#include "cli/threads/examination_threads.hpp"

#include "cli/threads/work_threads.hpp"
#include "engine/findings/code_ranges.hpp"

#include <algorithm>
#include <atomic>

namespace dz {

void ExaminationThreads::examineRanges(const CodeRanges& ranges, std::span<Findings> found) const {
    std::size_t threads = std::min<std::size_t>(workThreads(), ranges.count());
    std::atomic<std::size_t> next = 0;
    auto examineTaken = [&](std::size_t) {
        for (std::size_t range = next++; range < ranges.count(); range = next++) {
            found[range] = ranges.examine(range);
        }
    };
    if (threads < 2 || !runTogether(threads, examineTaken)) {
        RangeExaminer::examineRanges(ranges, found);
    }
}

} // namespace dz
