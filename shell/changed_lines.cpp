#include "shell/changed_lines.hpp"

#include <algorithm>

namespace dz::shell {

namespace {

std::size_t lineBreaks(TextView text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
}

// Line by line, where both stretches hold as many lines: a changed line is
// rewritten within its paragraph, which none joins or splits.
std::optional<std::vector<ChangedLines>>
changedLinesInTurn(TextView old, TextView now, ChangedLines stretch, std::size_t mostLines) {
    std::vector<ChangedLines> changed;
    std::size_t oldLine = stretch.oldStart;
    std::size_t newLine = stretch.newStart;
    while (true) {
        std::size_t oldBreak = std::min(old.find(u'\n', oldLine), stretch.oldEnd);
        std::size_t newBreak = std::min(now.find(u'\n', newLine), stretch.newEnd);
        if (old.substr(oldLine, oldBreak - oldLine) != now.substr(newLine, newBreak - newLine)) {
            if (changed.size() == mostLines) {
                return std::nullopt;
            }
            changed.push_back({oldLine, oldBreak, newLine, newBreak});
        }
        if (oldBreak == stretch.oldEnd) {
            return changed;
        }
        oldLine = oldBreak + 1;
        newLine = newBreak + 1;
    }
}

} // namespace

std::optional<std::vector<ChangedLines>> changedLines(TextView old, TextView now,
                                                      std::size_t mostBreaks) {
    std::size_t shorter = std::min(old.size(), now.size());
    std::size_t common = static_cast<std::size_t>(
        std::mismatch(old.begin(), old.begin() + shorter, now.begin()).first - old.begin());
    std::size_t lastBreak = common == 0 ? TextView::npos : old.rfind(u'\n', common - 1);
    std::size_t start = lastBreak == TextView::npos ? 0 : lastBreak + 1;
    std::size_t tail = static_cast<std::size_t>(
        std::mismatch(old.rbegin(), old.rbegin() + (shorter - start), now.rbegin()).first -
        old.rbegin());
    // The common end begins with a line break, so that whole lines change.
    std::size_t tailBreak = old.find(u'\n', old.size() - tail);
    tail = tailBreak == TextView::npos ? 0 : old.size() - tailBreak;
    ChangedLines stretch{start, old.size() - tail, start, now.size() - tail};
    std::size_t oldBreaks = lineBreaks(old.substr(start, stretch.oldEnd - start));
    std::size_t newBreaks = lineBreaks(now.substr(start, stretch.newEnd - start));
    if (oldBreaks <= mostBreaks && newBreaks <= mostBreaks) {
        return std::vector<ChangedLines>{stretch};
    }
    if (oldBreaks == newBreaks) {
        return changedLinesInTurn(old, now, stretch, mostBreaks);
    }
    return std::nullopt;
}

} // namespace dz::shell
