#include "platform/interrupt_cleanup.hpp"

#include "platform/interrupt_slots.hpp"
#include "platform/posix/posix_interrupts.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace dz::platform {

namespace {

InterruptSlots<char, PATH_MAX> slots;
std::once_flag handlersInstalled;
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

// Installs the handler for the ending signals whose handling is as found:
// the default, or also another's when replacing is true. Ignored ones
// (nohup) stay ignored.
void installHandlers(void (*function)(int), bool replacing, int flags) {
    for (int signal : endingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            (current.sa_handler != SIG_DFL && !replacing)) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = function;
        handler.sa_flags = flags;
        sigemptyset(&handler.sa_mask);
        for (int other : endingSignals) {
            sigaddset(&handler.sa_mask, other);
        }
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace

void removeInterruptTemporaries() {
    slots.removeReady([](const char* path) { ::unlink(path); });
}

void catchInterrupts() {
    std::call_once(catching, [] {
        if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
            installHandlers(noteInterrupt, true, SA_RESTART);
        }
    });
}

bool interruptCaught() {
    return caught.load();
}

int interruptWakeFd() {
    return wakePipe[0];
}

bool InterruptCleanup::add(const SystemPath& path) {
    remove();
    std::call_once(handlersInstalled, [] { installHandlers(removeTemporaries, false, 0); });
    slot_ = slots.claim(path);
    return slot_ >= 0;
}

void InterruptCleanup::remove() {
    if (slot_ >= 0) {
        slots.release(slot_);
        slot_ = -1;
    }
}

} // namespace dz::platform
