#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace dz {

// Writes the pieces of a document's bytes handed to it on a thread of its
// own, in the order handed, so that the next pieces are made while the last
// ones go to the disk or the pipe. A few may wait their turn: the thread goes from one to the next
// without waiting for the hand that gives them. The thread starts with the
// first piece; where none can be started, the hand writes each piece itself.
// A failure thrown while a piece is written is thrown again to the hand, by
// its next hand or wait, and no piece after it is written.
class OrderedWriter {
  public:
    using Write = std::function<void(std::string_view bytes)>;

    explicit OrderedWriter(Write write) : write_(std::move(write)) {}
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;
    ~OrderedWriter();

    // Queues the piece, once fewer than waitingMost wait, and returns its
    // number (the first is 1). Its bytes must stay as they are until
    // waitFor(number) returns.
    std::size_t hand(std::string_view bytes);
    // Returns once the pieces up to this number are written.
    void waitFor(std::size_t number);
    // Returns once every piece handed is written.
    void wait() { waitFor(handed_); }

    static constexpr std::size_t waitingMost = 4;

  private:
    bool started();
    void run();
    void rethrowFailure();

    Write write_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable handedOne_;  // the thread waits for a piece
    std::condition_variable writtenOne_; // the hand waits for room or a piece written
    std::deque<std::string_view> waiting_;
    std::size_t handed_ = 0;
    std::size_t written_ = 0;
    bool stopping_ = false;
    bool alone_ = false;  // no thread: the hand writes
    bool failed_ = false; // a piece failed: the rest are not written
    std::exception_ptr failure_;
};

} // namespace dz
