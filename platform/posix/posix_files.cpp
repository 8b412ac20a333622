#include "files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dz::platform {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;

Text systemReason(int error) {
    return widenLatin1(std::strerror(error));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// New files get the usual mode; an existing destination keeps its own.
mode_t modeFor(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

WriteOutcome failed(int error) {
    return {false, systemReason(error)};
}

} // namespace

InputBytes readWholeFile(const Text& path) {
    InputBytes input;
    FileDescriptor fd(::open(toUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        input.failure = systemReason(errno);
        return input;
    }
    if (S_ISDIR(info.st_mode)) {
        input.failure = systemReason(EISDIR);
        return input;
    }
    input.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            input.bytes.clear();
            input.failure = systemReason(errno);
            return input;
        }
        if (n == 0) {
            break;
        }
        input.bytes.insert(input.bytes.end(), buffer, buffer + n);
    }
    input.opened = true;
    return input;
}

WriteOutcome replaceFile(const Text& path, TextView document) {
    std::string target = toUtf8(path);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return failed(EISDIR);
    }
    std::string temporary = folderOf(target) + "/.derirazazevu-XXXXXX";
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) {
        return failed(errno);
    }
    bool written = true;
    forEachChunk(document, chunkCharacters, [&](TextView chunk) {
        written = written && writeAll(fd.get(), fileBytes(chunk));
    });
    int error = errno;
    if (written && (::fchmod(fd.get(), modeFor(target)) != 0 || ::fsync(fd.get()) != 0)) {
        written = false;
        error = errno;
    }
    if (::close(fd.release()) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failed(error);
    }
    return {true, {}};
}

std::string fileBytes(TextView text) {
    return narrowLatin1(text);
}

} // namespace dz::platform
