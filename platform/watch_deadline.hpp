#pragma once

// The end of a file watch's wait, the same on every system.

#include <algorithm>
#include <chrono>
#include <optional>

namespace dz::platform {

class WatchDeadline {
  public:
    using Clock = std::chrono::steady_clock;

    // A wait of at most the milliseconds given; none: without end.
    explicit WatchDeadline(std::optional<int> milliseconds)
        : bounded_(milliseconds.has_value()),
          end_(Clock::now() + std::chrono::milliseconds(milliseconds.value_or(0))) {}

    // The milliseconds left, at most cap; none when neither the wait nor the
    // cap has an end.
    std::optional<int> left(std::optional<int> cap) const {
        if (!bounded_) {
            return cap;
        }
        auto ahead = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        int bounded = static_cast<int>(std::clamp<decltype(ahead)>(ahead, 0, 1 << 30));
        return cap ? std::min(bounded, *cap) : bounded;
    }

    bool passed() const { return bounded_ && Clock::now() >= end_; }

  private:
    bool bounded_;
    Clock::time_point end_;
};

} // namespace dz::platform
