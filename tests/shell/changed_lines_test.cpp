#include "shell/changed_lines.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dz::shell {
namespace {

struct ChangeCase {
    Text old, now;
    std::optional<std::vector<ChangedLines>> changed;
};

// Whole lines change: the stretch between the texts' common beginning and
// end, or each line of it that differs where it holds as many lines on both
// sides. Two line breaks or lines are the most here.
TEST(ChangedLinesTest, TheStretchesOfWholeLinesThatDiffer) {
    using Lines = std::vector<ChangedLines>;
    const std::vector<ChangeCase> cases = {
        {u"a\nb\nc", u"a\nB\nc", Lines{{2, 3, 2, 3}}},
        {u"a\nb\nc", u"a\nb\nc", Lines{{4, 5, 4, 5}}},
        {u"date 1\nx", u"date 2\nx", Lines{{0, 6, 0, 6}}},
        {u"a\nb", u"a\nbc", Lines{{2, 3, 2, 4}}},
        {u"a\nb", u"a\nb\nc", Lines{{2, 3, 2, 5}}},
        {u"a\nb\nc", u"a\nc", Lines{{2, 5, 2, 3}}},
        {u"ab", u"b", Lines{{0, 2, 0, 1}}},
        {u"", u"a\nb", Lines{{0, 0, 0, 3}}},
        {u"a\nb\nc", u"", Lines{{0, 5, 0, 0}}},
        {u"a\nb\nc\nd", u"", std::nullopt},
        {u"x\n1\n2\n3\ny", u"x\ny", std::nullopt},
        {u"a\nb\nc\nd", u"A\nb\nc\nDD", Lines{{0, 1, 0, 1}, {6, 7, 6, 8}}},
        {u"a\nb\nc\nd", u"A\nB\nc\nD", std::nullopt},
    };
    for (const ChangeCase& example : cases) {
        EXPECT_EQ(changedLines(example.old, example.now, 2), example.changed)
            << toUtf8(example.old) << " -> " << toUtf8(example.now);
    }
}

} // namespace
} // namespace dz::shell
