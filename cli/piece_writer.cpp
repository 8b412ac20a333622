#include "cli/piece_writer.hpp"

namespace dz {

PieceWriter::~PieceWriter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void PieceWriter::hand(std::string_view bytes) {
    wait();
    {
        std::lock_guard lock(mutex_);
        piece_ = bytes;
        pending_ = true;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void PieceWriter::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
}

void PieceWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) {
            return;
        }
        std::string_view piece = piece_;
        lock.unlock();
        write_(piece);
        lock.lock();
        pending_ = false;
        changed_.notify_all();
    }
}

} // namespace dz
