#include "cli/piece_writer.hpp"

namespace dz {

PieceWriter::~PieceWriter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        handedOne_.notify_one();
        thread_.join();
    }
}

std::size_t PieceWriter::hand(std::string_view bytes) {
    std::size_t number = 0;
    {
        std::unique_lock lock(mutex_);
        writtenOne_.wait(lock, [this] { return waiting_.size() < waitingMost; });
        waiting_.push_back(bytes);
        number = ++handed_;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
    handedOne_.notify_one();
    return number;
}

void PieceWriter::waitFor(std::size_t number) {
    std::unique_lock lock(mutex_);
    writtenOne_.wait(lock, [&] { return written_ >= number; });
}

void PieceWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOne_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return;
        }
        std::string_view piece = waiting_.front();
        lock.unlock();
        write_(piece);
        lock.lock();
        waiting_.pop_front();
        ++written_;
        writtenOne_.notify_one(); // the hand is the only one waiting
    }
}

} // namespace dz
