#include "engine/file_selection.hpp"

#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

using test::narrow;

TEST(FileSelection, DestinationNamesFollowTheBasRule) {
    struct Case {
        TextView chosen, outputPath, baseName;
    };
    const Case cases[] = {
        {u"C:\\work\\prog", u"C:\\work\\prog.bas", u"prog"},
        {u"C:\\work\\prog.txt", u"C:\\work\\prog.txt", u"prog"},
        {u"C:\\my.dir\\prog", u"C:\\my.dir\\prog.bas", u"prog"},
        {u"C:\\work\\a.b.bas", u"C:\\work\\a.b.bas", u"a"},
        {u"C:\\work\\.bas", u"C:\\work\\.bas", u""},
        {u"/home/me/my.dir/prog", u"/home/me/my.dir/prog.bas", u"prog"},
        {u"prog", u"prog.bas", u"prog"},
        {u"", u"", u"test"},
    };
    for (const Case& c : cases) {
        DestinationName name = nameDestination(c.chosen);
        EXPECT_EQ(name.outputPath, c.outputPath) << narrow(c.chosen);
        EXPECT_EQ(name.baseName, c.baseName) << narrow(c.chosen);
    }
}

TEST(FileSelection, FilePartTakesEitherSeparator) {
    EXPECT_EQ(filePart(u"a/b\\c"), u"c");
    EXPECT_EQ(filePart(u"a\\b/c.d"), u"c.d");
    EXPECT_EQ(filePart(u"plain"), u"plain");
    EXPECT_EQ(filePart(u"dir/"), u"");
}

} // namespace
} // namespace dz
