#include "platform/interrupt_cleanup.hpp"

#include "platform/interrupt_slots.hpp"

#include <climits>
#include <csignal>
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

void installHandlers() {
    for (int signal : endingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            continue; // ignored (nohup) or handled by someone else
        }
        struct sigaction handler {};
        handler.sa_handler = removeTemporaries;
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

bool InterruptCleanup::add(const SystemPath& path) {
    remove();
    std::call_once(handlersInstalled, installHandlers);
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
