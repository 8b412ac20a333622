#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace dz {

// Starts the disk's write of a file's bytes soon after they are written, so
// that the flush at the end finds little left to do. A start may wait for the
// disk, so it is made on a thread of its own, which the first write that
// brings the file to startedFrom bytes starts and each later write wakes;
// a smaller file, or one the system gives no thread, is left to the flush.
class WriteOutThread {
  public:
    using Start = std::function<void()>;

    static constexpr std::uint64_t startedFrom = std::uint64_t{1} << 20;

    // start asks for the bytes written so far to go to the disk.
    explicit WriteOutThread(Start start) : start_(std::move(start)) {}
    WriteOutThread(const WriteOutThread&) = delete;
    WriteOutThread& operator=(const WriteOutThread&) = delete;
    ~WriteOutThread() { stop(); }

    // Another size bytes are written to the file.
    void written(std::uint64_t size);
    // Waits for the start under way, if any; no more are made.
    void stop();

  private:
    void run();

    Start start_;
    std::uint64_t written_ = 0; // by the writing thread alone
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool asked_ = false; // a write since the last start
    bool stopping_ = false;
};

} // namespace dz
