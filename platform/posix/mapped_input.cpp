#include "platform/posix/mapped_input.hpp"

#include "platform/posix/posix_interrupts.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace dz::platform {

namespace {

// The mapped inputs, for the SIGBUS handler, each with the line that ends the
// process when it is cut: a range is published whole (its length last, after
// its line) and withdrawn before it is unmapped.
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    char line[4096];
    std::size_t lineLength = 0;
};
GuardedRange guarded[4];

constexpr std::string_view plainLine = "the input file was cut short while it was read\n";
std::once_flag handlerInstalled;
// Set by the first thread to find an input cut: one line is written.
std::atomic_flag cutShortTold = ATOMIC_FLAG_INIT;

const GuardedRange* guardedAt(std::uintptr_t address) {
    for (const GuardedRange& range : guarded) {
        std::size_t length = range.length.load();
        std::uintptr_t start = range.start.load();
        if (length > 0 && address - start < length) {
            return &range;
        }
    }
    return nullptr;
}

void inputCutShort(int signal, siginfo_t* info, void*) {
    const GuardedRange* range = guardedAt(reinterpret_cast<std::uintptr_t>(info->si_addr));
    if (range == nullptr) {
        // Not a mapped input's: the process ends as it would have.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    if (cutShortTold.test_and_set()) {
        for (;;) {
            ::pause(); // the first thread to find the cut ends the process
        }
    }
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, range->line, range->lineLength);
    removeInterruptTemporaries();
    ::_exit(1);
}

void installHandler() {
    struct sigaction handler {};
    handler.sa_sigaction = inputCutShort;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGBUS, &handler, nullptr);
}

GuardedRange* guard(const void* start, std::size_t length, std::string_view line) {
    std::call_once(handlerInstalled, installHandler);
    if (line.empty()) {
        line = plainLine;
    }
    for (GuardedRange& range : guarded) {
        std::uintptr_t expected = 0;
        if (range.start.compare_exchange_strong(expected,
                                                reinterpret_cast<std::uintptr_t>(start))) {
            range.lineLength = std::min(line.size(), sizeof range.line);
            std::memcpy(range.line, line.data(), range.lineLength);
            range.length.store(length);
            return &range;
        }
    }
    return nullptr;
}

void withdraw(GuardedRange* range) {
    range->length.store(0);
    range->start.store(0);
}

} // namespace

std::optional<InputBytes> mapRegularFile(int fd, std::uint64_t size,
                                         std::string_view cutShortLine) {
    // Not MAP_POPULATE: mapping every page at once holds up the start, while
    // the pages mapped as they are first read come in groups and on the
    // threads that read them.
    auto length = static_cast<std::size_t>(size);
    void* start = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (start == MAP_FAILED) {
        return std::nullopt;
    }
    unsigned char beyond = 0;
    GuardedRange* range = ::pread(fd, &beyond, 1, static_cast<off_t>(size)) == 0
                              ? guard(start, length, cutShortLine)
                              : nullptr;
    if (range == nullptr) {
        ::munmap(start, length); // grown since, or no room left to guard it
        return std::nullopt;
    }
    InputBytes input;
    input.mapping = std::shared_ptr<const void>(start, [range, length](const void* mapped) {
        withdraw(range);
        ::munmap(const_cast<void*>(mapped), length);
    });
    input.mapped = std::span(static_cast<const std::uint8_t*>(start), length);
    return input;
}

} // namespace dz::platform
