#pragma once

#include "engine/watch/input_watch.hpp"

#include <optional>

namespace dz {

// Waits for the watched file to differ from the handled stamp and then to
// stay the same for settleMilliseconds: a file still being written (a linker
// writes in pieces) keeps changing. A file that is gone is waited for until
// it is back. The stamp of the settled file; none when the watch was
// interrupted.
std::optional<FileStamp> nextSettledChange(InputWatch& watch, const FileStamp& handled,
                                           int settleMilliseconds);

} // namespace dz
