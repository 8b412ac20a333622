#pragma once

namespace dz::platform {

// The end of a pipe that turns readable when catchInterrupts has caught an
// interrupt; -1 before the call.
int interruptWakeFd();

} // namespace dz::platform
