/*
 * Words the result of waiting for the replacement lock as an Outcome whose reason can be shown to
 * the user.
 */
#include "cli/replacement_turn.hpp"

namespace dz {

Outcome wordedTurn(platform::LockTurn turn) {
    switch (turn) {
    case platform::LockTurn::Taken:
        break;
    case platform::LockTurn::StillHeld:
        return Outcome::failure(u"another run of derirazazevu-cli has been replacing it "
                                u"for a minute");
    case platform::LockTurn::Interrupted:
        return Outcome::failure(u"interrupted");
    }
    // A LockTurn value without a case above would also end here, as success.
    return Outcome::success();
}

} // namespace dz
