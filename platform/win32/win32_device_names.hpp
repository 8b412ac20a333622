#pragma once

// Paths that Windows takes to a device rather than to a file.

#include "engine/base/text.hpp"

namespace dz::platform {

// Whether the path names a device: a path in the device namespace (\\.\COM1,
// \\.\pipe\name, \\?\GLOBALROOT\...) other than a drive's or a share's file
// there, or a last part that Windows gives to a device in every folder (CON,
// PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$), in any case,
// whatever extension follows it. Asks nothing of the system: a device is
// never opened to find out.
bool namesADevice(TextView path);

} // namespace dz::platform
