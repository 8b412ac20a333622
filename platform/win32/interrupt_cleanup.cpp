#include "platform/interrupt_cleanup.hpp"

#include "platform/interrupt_slots.hpp"

#include <windows.h>

#include <mutex>

namespace dz::platform {

namespace {

// The handler runs on a thread of its own.
InterruptSlots<wchar_t, 4096> slots;
std::once_flag handlerInstalled;

// Ends the process with the status Windows' own handler gives, which Wine
// does not: an interrupted run must not look like a successful one.
BOOL WINAPI removeTemporaries(DWORD) {
    slots.removeReady([](const wchar_t* path) { DeleteFileW(path); });
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

bool InterruptCleanup::add(const SystemPath& path) {
    remove();
    std::call_once(handlerInstalled, [] { SetConsoleCtrlHandler(removeTemporaries, TRUE); });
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
