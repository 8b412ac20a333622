#include "cli/threads/ordered_writer.hpp"

#include <new>
#include <system_error>
#include <utility>

namespace dz {

OrderedWriter::~OrderedWriter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        handedOne_.notify_one();
        thread_.join();
    }
}

// The thread, started with the first piece; where the system gives none (a
// process or memory limit), every piece is written by the hand.
bool OrderedWriter::started() {
    if (!thread_.joinable() && !alone_) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            alone_ = true;
        } catch (const std::bad_alloc&) {
            alone_ = true;
        }
    }
    return !alone_;
}

std::size_t OrderedWriter::hand(std::string_view bytes) {
    if (!started()) {
        write_(bytes);
        ++written_;
        return ++handed_;
    }
    std::size_t number = 0;
    {
        std::unique_lock lock(mutex_);
        writtenOne_.wait(lock, [this] { return waiting_.size() < waitingMost; });
        rethrowFailure();
        waiting_.push_back(bytes);
        number = ++handed_;
    }
    handedOne_.notify_one();
    return number;
}

void OrderedWriter::waitFor(std::size_t number) {
    std::unique_lock lock(mutex_);
    writtenOne_.wait(lock, [&] { return written_ >= number; });
    rethrowFailure();
}

void OrderedWriter::rethrowFailure() {
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void OrderedWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOne_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return;
        }
        std::string_view piece = waiting_.front();
        // After a failed piece the document is lost: the pieces behind it are
        // let go unwritten, so that none lands past a gap.
        if (!failed_) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                write_(piece);
            } catch (...) {
                failure = std::current_exception(); // told to the hand, on its own thread
            }
            lock.lock();
            if (failure) {
                failed_ = true;
                failure_ = failure;
            }
        }
        waiting_.pop_front();
        ++written_;
        writtenOne_.notify_one(); // the hand is the only one waiting
    }
}

} // namespace dz
