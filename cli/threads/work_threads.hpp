#pragma once

#include <cstddef>
#include <functional>

namespace dz {

// How many threads a large piece of work is spread over: a few, as the rest of
// the run is not spread and each thread holds its own buffers.
unsigned workThreads();

// Runs task(0) on the calling thread and task(1) … task(count - 1) on threads
// of their own, and returns once all have ended, rethrowing the first
// exception any of them threw. A task the system gives no thread runs on the
// calling thread after task(0). Returns false, having run nothing, when the
// system gives no thread at all.
bool runTogether(std::size_t count, const std::function<void(std::size_t)>& task);

} // namespace dz
