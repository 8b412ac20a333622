#pragma once

#include "engine/base/local_time.hpp"
#include "engine/run_ports.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace dz {

// The UTC date and time of a count of seconds since 1970-01-01.
LocalTime utcTime(std::int64_t secondsSinceEpoch);

// SOURCE_DATE_EPOCH as seconds: nothing when it holds anything but digits.
std::optional<std::int64_t> parseEpochSeconds(std::string_view text);

// A clock that always tells one time: builds that set SOURCE_DATE_EPOCH get
// the same document byte for byte.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(LocalTime time) : time_(time) {}
    LocalTime now() override { return time_; }

  private:
    LocalTime time_;
};

} // namespace dz
