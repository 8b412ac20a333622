#pragma once

#include <windows.h>

namespace dz::platform {

// The event set when catchInterrupts has caught an interrupt; none before
// the call.
HANDLE interruptEvent();

} // namespace dz::platform
