#pragma once

#include "engine/base/text.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace dz::shell {

// Where a log's text and the text that follows it differ, in whole lines: the
// old text's lines from oldStart to oldEnd give way to the new one's from
// newStart to newEnd.
struct ChangedLines {
    std::size_t oldStart;
    std::size_t oldEnd;
    std::size_t newStart;
    std::size_t newEnd;

    bool operator==(const ChangedLines&) const = default;
};

// The stretches of lines in which the two texts differ, in order: the one
// between their common beginning and end when it holds at most `mostBreaks`
// line breaks on either side, else, when it holds as many lines on both,
// each line of it that differs, if at most `mostBreaks` do; none otherwise.
std::optional<std::vector<ChangedLines>> changedLines(TextView old, TextView now,
                                                      std::size_t mostBreaks);

} // namespace dz::shell
