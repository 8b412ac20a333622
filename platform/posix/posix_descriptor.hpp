#pragma once

#include <unistd.h>

#include <utility>

namespace dz::platform {

// Owns a file descriptor and closes it once.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~Descriptor() { close(); }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

    void reset(int fd = -1) {
        close();
        fd_ = fd;
    }

    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }

    // False, with errno, when the system reports the close failed.
    bool close() {
        int fd = release();
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

} // namespace dz::platform
