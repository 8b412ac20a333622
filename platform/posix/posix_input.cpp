#include "platform/input_read.hpp"
#include "platform/input_source.hpp"
#include "platform/posix/mapped_input.hpp"
#include "platform/posix/posix_descriptor.hpp"
#include "platform/posix/posix_system_error.hpp"
#include "platform/system_path.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz::platform {

namespace {

// Reads until `size` bytes are in or the input ends; the count read, or -1.
ssize_t readUpTo(int fd, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

Outcome readableKind(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return systemFailure(EISDIR);
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
        return Outcome::failure(u"not a regular file or a pipe");
    }
    return Outcome::success();
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The check of a regular file against its state when it was opened: a write
// in place changes its modification time, a cut its size, and either its
// change time, which no one sets back.
std::function<bool()> stillAsOpened(std::shared_ptr<const Descriptor> fd,
                                    const struct stat& opened) {
    return [fd = std::move(fd), opened] {
        struct stat now {};
        return ::fstat(fd->get(), &now) == 0 && now.st_size == opened.st_size &&
               sameTime(now.st_mtim, opened.st_mtim) && sameTime(now.st_ctim, opened.st_ctim);
    };
}

// A regular file, a pipe or a socket. A large regular file read from its
// start may be mapped instead.
class DescriptorSource final : public InputSource {
  public:
    DescriptorSource(int fd, const struct stat& info, bool mayMap, std::string_view cutShortLine)
        : fd_(fd), reported_(static_cast<std::uint64_t>(S_ISREG(info.st_mode) ? info.st_size : 0)),
          fromStart_(S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0 && mayMap),
          cutShortLine_(cutShortLine) {}

    std::uint64_t reportedSize() const override { return reported_; }

    Outcome append(std::vector<std::uint8_t>& bytes, std::size_t size) override {
        std::size_t start = bytes.size();
        bytes.resize(start + size);
        ssize_t n = readUpTo(fd_, bytes.data() + start, size);
        bytes.resize(start + static_cast<std::size_t>(n < 0 ? 0 : n));
        return n >= 0 ? Outcome::success() : Outcome::failure(systemReason(errno));
    }

    std::optional<InputBytes> mapped() override {
        if (fromStart_ && reported_ >= mappedFrom && reported_ <= SIZE_MAX) {
            return mapRegularFile(fd_, reported_, cutShortLine_);
        }
        return std::nullopt;
    }

  private:
    int fd_;
    std::uint64_t reported_;
    bool fromStart_;
    std::string_view cutShortLine_;
};

InputBytes readFrom(std::shared_ptr<const Descriptor> kept, const FirstBytesCheck& check,
                    InputHolding holding, std::string_view cutShortLine) {
    struct stat info {};
    if (::fstat(kept->get(), &info) != 0) {
        return failedInput(systemReason(errno));
    }
    if (Outcome kind = readableKind(info); !kind.ok()) {
        return failedInput(kind.reason());
    }
    DescriptorSource source(kept->get(), info, holding == InputHolding::MayMap, cutShortLine);
    InputBytes input = readAll(source, check);
    if (input.outcome.ok() && S_ISREG(info.st_mode)) {
        input.unchanged = stillAsOpened(std::move(kept), info);
    }
    return input;
}

} // namespace

// A copy is read of a file that may be read again (a watched input): the
// open of a FIFO there would wait for a writer, and signals for the end of
// the watch would not end it.
InputBytes readInput(const SystemPath& path, const FirstBytesCheck& check, InputHolding holding,
                     std::string_view cutShortLine) {
    bool again = holding == InputHolding::Copy;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (again ? O_NONBLOCK : 0)));
    if (!fd.valid()) {
        return failedInput(systemReason(errno));
    }
    struct stat info {};
    if (again && ::fstat(fd.get(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        return failedInput(u"a FIFO, which cannot be watched");
    }
    if (again) {
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    }
    // Kept open while the input's check may be asked.
    return readFrom(std::make_shared<const Descriptor>(std::move(fd)), check, holding,
                    cutShortLine);
}

InputBytes readStandardInput(const FirstBytesCheck& check, std::string_view cutShortLine) {
    // Borrowed: standard input stays open.
    auto borrowed =
        std::shared_ptr<Descriptor>(new Descriptor(STDIN_FILENO), [](Descriptor* input) {
            input->release();
            delete input;
        });
    return readFrom(std::move(borrowed), check, InputHolding::MayMap, cutShortLine);
}

// In large pages a large input takes far fewer page faults.
void preferLargePages([[maybe_unused]] std::uint8_t* room, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t large = std::uintptr_t{1} << 21;
    auto first = (reinterpret_cast<std::uintptr_t>(room) + large - 1) & ~(large - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(room) + size) & ~(large - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
}

InputBytes readWholeFile(const Text& path) {
    return readInput(systemPathOf(path), {});
}

} // namespace dz::platform
