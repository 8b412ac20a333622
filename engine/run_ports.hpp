#pragma once

#include "engine/base/local_time.hpp"
#include "engine/base/text.hpp"

namespace dz {

// Where a run tells what it does: the window's log, or the command line's
// standard error.
class LogView {
  public:
    virtual ~LogView() = default;
    virtual void clear() = 0;
    virtual void appendLine(TextView line) = 0;
    // False for a log that drops every line, so that a line made only for
    // it (one for each of a hundred thousand functions) need not be made.
    virtual bool takesLines() const { return true; }
};

// The time a run writes into its document's date line.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

} // namespace dz
