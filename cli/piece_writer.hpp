#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace dz {

// Writes pieces of a document on a thread of its own, one at a time and in
// the order handed, so that the next piece is made while the last one goes
// to the disk or the pipe. The thread starts with the first piece.
class PieceWriter {
  public:
    using Write = std::function<void(std::string_view bytes)>;

    explicit PieceWriter(Write write) : write_(std::move(write)) {}
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;
    ~PieceWriter();

    // Waits for the piece before, then starts this one; its bytes must stay
    // as they are until the next call.
    void hand(std::string_view bytes);
    // Returns once every piece handed is written.
    void wait();

  private:
    void run();

    Write write_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view piece_;
    bool pending_ = false;
    bool stopping_ = false;
};

} // namespace dz
