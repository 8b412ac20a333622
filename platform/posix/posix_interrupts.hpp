#pragma once

namespace dz::platform {

// The end of a pipe that turns readable when catchInterrupts has caught an
// interrupt; -1 before the call.
int interruptWakeFd();

// Removes every registered temporary file at once, for the handler of
// another signal that ends the process; safe inside a signal handler.
void removeInterruptTemporaries();

} // namespace dz::platform
