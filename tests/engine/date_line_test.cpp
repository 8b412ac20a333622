#include "engine/document/date_line.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(DateLine, DateLineHasItsExactBlanksAndLeadingZeros) {
    EXPECT_EQ(dateLine(u"test", {2016, 3, 5, 9, 7, 3}),
              u"'  File test.bas  written 05-Mar-2016  09:07:03");
    EXPECT_EQ(dateLine(u"prog", {2026, 12, 31, 23, 59, 58}),
              u"'  File prog.bas  written 31-Dec-2026  23:59:58");
    EXPECT_EQ(dateLine(u"", {987, 1, 1, 0, 0, 0}), u"'  File .bas  written 01-Jan-0987  00:00:00");
}

TEST(DateLine, MonthsAreEnglishAbbreviations) {
    const TextView months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(dateLine(u"x", {2020, month, 1, 0, 0, 0}).substr(26, 3), months[month - 1]);
    }
}

} // namespace
} // namespace dz
