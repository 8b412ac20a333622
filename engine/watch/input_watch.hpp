#pragma once

#include "engine/watch/file_stamp.hpp"

#include <optional>

namespace dz {

enum class WatchEvent {
    Changed,    // the file may have changed
    Quiet,      // the time passed without a change
    Interrupted // the user asked the watch to end
};

// Watches one file; each platform implements it.
class InputWatch {
  public:
    virtual ~InputWatch() = default;
    virtual FileStamp stamp() = 0;
    // Waits until the file may have changed, at most the milliseconds given
    // (none: without end).
    virtual WatchEvent wait(std::optional<int> milliseconds) = 0;
};

} // namespace dz
