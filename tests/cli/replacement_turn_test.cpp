#include "cli/replacement_turn.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

// The lines the users and their scripts know, the same whatever the platform
// saw: a change of the lock's kinds must not change them.
TEST(ReplacementTurn, EachWayATurnEndsHasItsLine) {
    struct Case {
        platform::LockTurn turn;
        bool goesOn;
        Text line;
    };
    const Case cases[] = {
        {platform::LockTurn::Taken, true, u""},
        {platform::LockTurn::StillHeld, false,
         u"another run of derirazazevu-cli has been replacing it for a minute"},
        {platform::LockTurn::Interrupted, false, u"interrupted"},
    };
    for (const Case& c : cases) {
        Outcome worded = wordedTurn(c.turn);
        EXPECT_EQ(worded.ok(), c.goesOn) << static_cast<int>(c.turn);
        EXPECT_EQ(worded.reason(), c.line) << static_cast<int>(c.turn);
    }
}

} // namespace
} // namespace dz
