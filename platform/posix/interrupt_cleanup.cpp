#include "platform/interrupt_cleanup.hpp"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace dz::platform {

namespace {

constexpr int slotCount = 16;

// A signal handler may only read what is complete: a slot's path is written
// while it is Filling and read once it is Ready.
enum SlotState : int { Free, Filling, Ready };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

Slot slots[slotCount];
std::once_flag handlersInstalled;
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removeTemporaries(int signal) {
    for (Slot& slot : slots) {
        if (slot.state.load() == Ready) {
            ::unlink(slot.path);
        }
    }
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

bool InterruptCleanup::add(const SystemPath& path) {
    remove();
    std::call_once(handlersInstalled, installHandlers);
    if (path.size() >= PATH_MAX) {
        return false;
    }
    for (int i = 0; i < slotCount; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(Ready);
            slot_ = i;
            return true;
        }
    }
    return false;
}

void InterruptCleanup::remove() {
    if (slot_ >= 0) {
        slots[slot_].state.store(Free);
        slot_ = -1;
    }
}

} // namespace dz::platform
