#include "cli/threads/write_out_thread.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace dz {
namespace {

// Nothing starts below the size; from the write that reaches it the starts
// are made on a thread of their own, and none once stop has returned, when
// the file may be flushed and closed.
TEST(WriteOutThread, StartsFromTheWriteThatReachesTheSizeAndNotAfterTheStop) {
    std::mutex mutex;
    std::condition_variable started;
    int starts = 0;
    std::thread::id startedOn;
    WriteOutThread thread([&] {
        std::lock_guard lock(mutex);
        ++starts;
        startedOn = std::this_thread::get_id();
        started.notify_all();
    });
    thread.written(WriteOutThread::startedFrom / 2);
    thread.written(WriteOutThread::startedFrom / 2 - 1);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(starts, 0); // no thread yet to start anything
    }
    thread.written(1);
    {
        std::unique_lock lock(mutex);
        started.wait(lock, [&] { return starts > 0; });
        EXPECT_NE(startedOn, std::this_thread::get_id());
    }
    thread.stop();
    int stoppedAt = starts;
    thread.written(WriteOutThread::startedFrom);
    thread.stop();
    EXPECT_EQ(starts, stoppedAt);
}

} // namespace
} // namespace dz
