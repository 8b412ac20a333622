#include "platform/interrupt_cleanup.hpp"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace dz::platform {

namespace {

constexpr int slotCount = 16;
constexpr std::size_t pathCharacters = 4096;

// The handler runs on a thread of its own: a slot's path is written while
// it is Filling and read once it is Ready.
enum SlotState : int { Free, Filling, Ready };

struct Slot {
    std::atomic<int> state{Free};
    wchar_t path[pathCharacters];
};

Slot slots[slotCount];
std::once_flag handlerInstalled;

// Ends the process with the status Windows' own handler gives, which Wine
// does not: an interrupted run must not look like a successful one.
BOOL WINAPI removeTemporaries(DWORD) {
    for (Slot& slot : slots) {
        if (slot.state.load() == Ready) {
            DeleteFileW(slot.path);
        }
    }
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

bool InterruptCleanup::add(const SystemPath& path) {
    remove();
    std::call_once(handlerInstalled, [] { SetConsoleCtrlHandler(removeTemporaries, TRUE); });
    if (path.size() >= pathCharacters) {
        return false;
    }
    for (int i = 0; i < slotCount; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slots[i].path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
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
