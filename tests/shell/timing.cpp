#include "tests/shell/timing.hpp"

#include <psapi.h>

namespace dz::shell::testing {

LARGE_INTEGER now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter;
}

double millisecondsSince(LARGE_INTEGER from) {
    LARGE_INTEGER to = now();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

WorkingSet workingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
        return {};
    }
    constexpr double mebibyte = 1024.0 * 1024.0;
    return {static_cast<double>(counters.WorkingSetSize) / mebibyte,
            static_cast<double>(counters.PeakWorkingSetSize) / mebibyte};
}

} // namespace dz::shell::testing
