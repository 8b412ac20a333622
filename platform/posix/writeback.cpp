#include "platform/posix/writeback.hpp"

#include <fcntl.h>
#include <new>
#include <system_error>

namespace dz::platform {

namespace {

// Smaller files are left to the fsync: a thread would cost more than it gains.
constexpr off_t startedFrom = off_t{1} << 20;

} // namespace

void Writeback::written([[maybe_unused]] int fd, [[maybe_unused]] off_t end) {
#ifdef __linux__
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        fd_ = fd;
        asked_ = end;
    }
    if (!thread_.joinable() && end >= startedFrom) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            std::lock_guard lock(mutex_);
            stopping_ = true; // the fsync does it all
            return;
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            return;
        }
    }
    changed_.notify_one();
#endif
}

void Writeback::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Writeback::run() {
#ifdef __linux__
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || asked_ > started_; });
        if (stopping_) {
            return;
        }
        int fd = fd_;
        off_t from = started_;
        off_t end = asked_;
        lock.unlock();
        // A refusal changes nothing: the fsync writes what is left.
        [[maybe_unused]] int begun = ::sync_file_range(fd, from, end - from, SYNC_FILE_RANGE_WRITE);
        lock.lock();
        started_ = end;
    }
#endif
}

} // namespace dz::platform
