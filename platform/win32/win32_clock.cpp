#include "platform/local_clock.hpp"

#include <windows.h>

namespace dz::platform {

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

} // namespace dz::platform
