#pragma once

#include "engine/base/outcome.hpp"
#include "platform/replacement_lock.hpp"

namespace dz {

// The destination's turn at its lock as the command line tells it: success
// when the run may go on, else why the destination was not written.
Outcome wordedTurn(platform::LockTurn turn);

} // namespace dz
