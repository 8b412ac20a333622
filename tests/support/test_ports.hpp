#pragma once

// In-memory stand-ins for the run's log and clock, so tests drive the engine
// without a window, a terminal or the time of day.

#include "engine/run_ports.hpp"

#include <string>
#include <vector>

namespace dz::test {

// Keeps the lines appended since the last clear.
class RecordingLog final : public LogView {
  public:
    void clear() override {
        lines.clear();
        ++clears;
    }
    void appendLine(TextView line) override { lines.emplace_back(line); }

    std::vector<Text> lines;
    int clears = 0;
};

class StoppedClock final : public Clock {
  public:
    explicit StoppedClock(LocalTime time = {2016, 3, 5, 9, 7, 3}) : time_(time) {}
    LocalTime now() override { return time_; }

  private:
    LocalTime time_;
};

// The log and the clock of a run.
struct TestWorld {
    RecordingLog log;
    StoppedClock clock;
};

// Engine text for failure messages.
inline std::string narrow(TextView text) {
    return std::string(text.begin(), text.end());
}

} // namespace dz::test
