#pragma once

// The machine's local time. posix/ and win32/ each implement localTime.

#include "engine/run_ports.hpp"

namespace dz::platform {

LocalTime localTime();

class LocalClock final : public Clock {
  public:
    LocalTime now() override { return localTime(); }
};

} // namespace dz::platform
