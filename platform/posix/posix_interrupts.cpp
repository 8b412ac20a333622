#include "platform/interrupt_cleanup.hpp"

#include "platform/interrupt_slots.hpp"
#include "platform/posix/posix_interrupts.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace dz::platform {

namespace {

InterruptSlots<char, PATH_MAX> slots;
std::once_flag handlersInstalled;
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A closed pipe on standard output or error ends the process as well; its
// temporary files go with it.
constexpr int cleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void removeTemporaries(int signal) {
    removeInterruptTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::atomic<bool> caught{false};
std::once_flag catching;
int wakePipe[2] = {-1, -1};

void noteInterrupt(int) {
    caught.store(true);
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

// Installs the handler for the signals whose handling is as found: the
// default, or also another's when replacing is true. Ignored ones (nohup)
// stay ignored.
template <std::size_t Count>
void installHandlers(const int (&signals)[Count], void (*function)(int), bool replacing,
                     int flags) {
    for (int signal : signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            (current.sa_handler != SIG_DFL && !replacing)) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = function;
        handler.sa_flags = flags;
        sigemptyset(&handler.sa_mask);
        for (int other : cleanedSignals) {
            sigaddset(&handler.sa_mask, other);
        }
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace

void removeInterruptTemporaries() {
    slots.removeReady([](const char* path, const SlotMark& mark) {
        struct stat info {};
        if (mark.file == 0 || (::lstat(path, &info) == 0 && info.st_ino == mark.file &&
                               static_cast<std::uint64_t>(info.st_dev) == mark.device)) {
            ::unlink(path);
        }
    });
}

void catchInterrupts() {
    std::call_once(catching, [] {
        if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
            installHandlers(endingSignals, noteInterrupt, true, SA_RESTART);
        }
    });
}

bool interruptCaught() {
    return caught.load();
}

int interruptWakeFd() {
    return wakePipe[0];
}

void InterruptCleanup::prepare() {
    std::call_once(handlersInstalled,
                   [] { installHandlers(cleanedSignals, removeTemporaries, false, 0); });
}

int claimInterruptSlot(const SystemPath& path, SlotMark mark) {
    return slots.claim(path, mark);
}

void releaseInterruptSlot(int slot) {
    slots.release(slot);
}

} // namespace dz::platform
