#include "cli/threads/write_out_thread.hpp"

#include <exception>

namespace dz {

void WriteOutThread::written(std::uint64_t size) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        asked_ = true;
    }
    written_ += size;
    if (!thread_.joinable() && written_ >= startedFrom) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::exception&) {
            stop(); // no thread, or no memory for one: the flush does it all
            return;
        }
    }
    woken_.notify_one();
}

void WriteOutThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WriteOutThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        woken_.wait(lock, [this] { return stopping_ || asked_; });
        if (stopping_) {
            return;
        }
        asked_ = false;
        lock.unlock();
        start_();
        lock.lock();
    }
}

} // namespace dz
