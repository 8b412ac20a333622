#include "platform/interrupt_cleanup.hpp"

#include "platform/interrupt_slots.hpp"
#include "platform/win32/win32_interrupts.hpp"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace dz::platform {

namespace {

// The handler runs on a thread of its own.
InterruptSlots<wchar_t, 4096> slots;
std::once_flag handlerInstalled;

std::atomic<bool> catching{false};
std::atomic<bool> caught{false};
std::once_flag catchInstalled;
HANDLE wakeEvent = nullptr;

bool isInterrupt(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Ends the process with the status Windows' own handler gives, which Wine
// does not: an interrupted run must not look like a successful one. An
// interrupt that is caught passes on to noteInterrupt, installed before.
BOOL WINAPI removeTemporaries(DWORD event) {
    if (catching.load() && isInterrupt(event)) {
        return FALSE;
    }
    slots.removeReady([](const wchar_t* path, const SlotMark&) { DeleteFileW(path); });
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

BOOL WINAPI noteInterrupt(DWORD event) {
    if (!isInterrupt(event)) {
        return FALSE;
    }
    caught.store(true);
    SetEvent(wakeEvent);
    return TRUE;
}

} // namespace

void catchInterrupts() {
    std::call_once(catchInstalled, [] {
        wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (wakeEvent != nullptr && SetConsoleCtrlHandler(noteInterrupt, TRUE)) {
            catching.store(true);
        }
    });
}

bool interruptCaught() {
    return caught.load();
}

HANDLE interruptEvent() {
    return wakeEvent;
}

void InterruptCleanup::prepare() {
    std::call_once(handlerInstalled, [] { SetConsoleCtrlHandler(removeTemporaries, TRUE); });
}

// The temporary file is created under its name at once here: there is no
// mark to check.
int claimInterruptSlot(const SystemPath& path, SlotMark) {
    return slots.claim(path);
}

void releaseInterruptSlot(int slot) {
    slots.release(slot);
}

} // namespace dz::platform
