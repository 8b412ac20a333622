#pragma once

#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace dz::platform {

// Starts the disk's write of a file's bytes soon after they are written, so
// that the fsync at the end finds little left to do. The start may wait for
// the disk, so it is made on a thread of its own, which the first large write
// starts; where the system cannot start writes early (outside Linux), the
// fsync does it all.
class Writeback {
  public:
    Writeback() = default;
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;
    ~Writeback() { stop(); }

    // The bytes of the file open as fd are written up to end.
    void written(int fd, off_t end);
    // Waits for the starts asked for; no more are made.
    void stop();

  private:
    void run();

    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    off_t asked_ = 0;   // the end of the bytes to start
    off_t started_ = 0; // the end of those started
    bool stopping_ = false;
};

} // namespace dz::platform
