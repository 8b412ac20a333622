#include "platform/posix/mapped_input.hpp"

#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace dz::platform {

namespace {

// The mapped inputs, for the SIGBUS handler: a range is published whole (its
// length last) and withdrawn before it is unmapped.
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
};
GuardedRange guarded[4];

// The line for a cut input, set before any input is mapped.
char cutShortLine[4096] = "the input file was cut short while it was read\n";
std::atomic<std::size_t> cutShortLength{std::strlen(cutShortLine)};
std::once_flag handlerInstalled;
// Set by the first thread to find the input cut: the line is written once.
std::atomic_flag cutShortTold = ATOMIC_FLAG_INIT;

bool isGuarded(std::uintptr_t address) {
    for (const GuardedRange& range : guarded) {
        std::size_t length = range.length.load();
        std::uintptr_t start = range.start.load();
        if (length > 0 && address - start < length) {
            return true;
        }
    }
    return false;
}

void inputCutShort(int signal, siginfo_t* info, void*) {
    if (!isGuarded(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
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
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, cutShortLine, cutShortLength.load());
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

GuardedRange* guard(const void* start, std::size_t length) {
    std::call_once(handlerInstalled, installHandler);
    for (GuardedRange& range : guarded) {
        std::uintptr_t expected = 0;
        if (range.start.compare_exchange_strong(expected,
                                                reinterpret_cast<std::uintptr_t>(start))) {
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

void setInputCutShortLine(const std::string& line) {
    std::size_t length = std::min(line.size(), sizeof cutShortLine);
    cutShortLength.store(0);
    std::memcpy(cutShortLine, line.data(), length);
    cutShortLength.store(length);
}

std::optional<InputBytes> mapRegularFile(int fd, std::uint64_t size) {
    // Not MAP_POPULATE: mapping every page at once holds up the start, while
    // the pages mapped as they are first read come in groups and on the
    // threads that read them.
    auto length = static_cast<std::size_t>(size);
    void* start = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (start == MAP_FAILED) {
        return std::nullopt;
    }
    unsigned char beyond = 0;
    GuardedRange* range =
        ::pread(fd, &beyond, 1, static_cast<off_t>(size)) == 0 ? guard(start, length) : nullptr;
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
