/*
 * Watches one folder with a single overlapped read of changes at a time. The constructor starts
 * the first read, wait reports Notified once it completes, and nameTheFile then goes through its
 * records and starts the next, so it belongs after a Notified wait. The folder handle doubles as
 * the state: once closed, wait serves only the interrupt event and the timeout.
 */
#include "platform/folder_notifications.hpp"

#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_interrupts.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

constexpr DWORD changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// Ignores case. Both lengths are passed because names in change records have no terminating null.
bool sameName(const wchar_t* a, std::size_t aLength, const Text& b) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), wideChars(b),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

struct FolderNotifications::State {
    FileHandle folder{INVALID_HANDLE_VALUE};
    HANDLE done = nullptr; // the event of the pending read of changes
    OVERLAPPED pending{};
    alignas(DWORD) char buffer[16384];

    ~State() {
        if (folder.valid()) {
            CancelIo(folder.get());
            DWORD transferred = 0;
            // Waits until the cancelled read has ended: the system may write to pending and buffer
            // until then, and both go away with this object.
            GetOverlappedResult(folder.get(), &pending, &transferred, TRUE);
        }
        folder.close();
        if (done != nullptr) {
            CloseHandle(done);
        }
    }

    bool readChanges() {
        pending = {};
        pending.hEvent = done;
        ResetEvent(done);
        return ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, changes, nullptr,
                                     &pending, nullptr) != 0;
    }
};

FolderNotifications::FolderNotifications() : state_(std::make_unique<State>()) {}

FolderNotifications::FolderNotifications(const SystemPath& path)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    // Manual reset: the event stays set after wait returns, until readChanges resets it.
    state.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state.folder.reset(CreateFileW(wideChars(folderOf(path)), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                   nullptr));
    if (state.done == nullptr || !state.readChanges()) {
        state.folder.close();
    }
}

FolderNotifications::~FolderNotifications() = default;

bool FolderNotifications::active() const {
    return state_->folder.valid();
}

Wakening FolderNotifications::wait(std::optional<int> milliseconds) {
    bool notifying = active();
    HANDLE events[2];
    DWORD count = 0;
    if (interruptEvent() != nullptr) {
        events[count++] = interruptEvent();
    }
    if (notifying) {
        events[count++] = state_->done;
    }
    DWORD timeout = milliseconds ? static_cast<DWORD>(*milliseconds) : INFINITE;
    // WaitForMultipleObjects refuses a count of 0, so with no event the timeout is slept through.
    DWORD woken = count == 0 ? (Sleep(timeout), WAIT_TIMEOUT)
                             : WaitForMultipleObjects(count, events, FALSE, timeout);
    if (woken == WAIT_FAILED) {
        return Wakening::Failed;
    }
    // The folder's event is added last, so its index is count - 1: 1 beside the interrupt event, 0
    // alone. When both are set the lower index is returned, so an interrupt gives Other.
    return notifying && woken == WAIT_OBJECT_0 + count - 1 ? Wakening::Notified : Wakening::Other;
}

// Reads the next changes after these. A folder that can no longer be read
// stops the notifications.
bool FolderNotifications::nameTheFile(const SystemPath& name) {
    State& state = *state_;
    DWORD length = 0;
    bool read = GetOverlappedResult(state.folder.get(), &state.pending, &length, FALSE) != 0;
    bool named = !read || length == 0; // lost or too many: look anyway
    for (DWORD at = 0; read && length > 0;) {
        auto* change = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(state.buffer + at);
        // FileNameLength counts bytes: 10 for "a.bas", which is 5 characters.
        named = named || sameName(change->FileName, change->FileNameLength / sizeof(wchar_t), name);
        if (change->NextEntryOffset == 0) {
            break;
        }
        at += change->NextEntryOffset;
    }
    // Started only after the records are walked, as the new read reuses buffer.
    if (!state.readChanges()) {
        state.folder.close();
    }
    return named;
}

} // namespace dz::platform
