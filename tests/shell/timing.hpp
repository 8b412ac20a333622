#pragma once

// The clock and the memory figures of the window's timing runs.

#include <windows.h>

namespace dz::shell::testing {

LARGE_INTEGER now();
double millisecondsSince(LARGE_INTEGER from);

struct WorkingSet {
    double now = 0; // MiB
    double peak = 0;
};

// The process's working set; zeros when the system does not say.
WorkingSet workingSet(HANDLE process);

} // namespace dz::shell::testing
