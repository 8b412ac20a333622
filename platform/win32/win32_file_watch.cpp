#include "platform/file_watch.hpp"

#include "platform/interrupt_cleanup.hpp"
#include "platform/watch_deadline.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_interrupts.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

constexpr int pollingMilliseconds = 250;
// How often the watched folder is looked up again by its path, which may
// lead elsewhere by now (a folder above renamed and made again) without a
// change in the folder watched.
constexpr int lookUpMilliseconds = 1000;
constexpr DWORD changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// The folder of the path, "." for a bare file name.
Text folderOf(const Text& path) {
    std::size_t separator = path.find_last_of(u"\\/");
    if (separator != Text::npos) {
        return separator == 0 || path[separator - 1] == u':' ? path.substr(0, separator + 1)
                                                             : path.substr(0, separator);
    }
    return path.size() >= 2 && path[1] == u':' ? path.substr(0, 2) : Text(u".");
}

Text namePart(const Text& path) {
    std::size_t separator = path.find_last_of(u"\\/:");
    return separator == Text::npos ? path : path.substr(separator + 1);
}

bool sameName(const wchar_t* a, std::size_t aLength, const Text& b) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), wideChars(b),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

FileStamp stampOf(const SystemPath& path) {
    FileHandle file(CreateFileW(wideChars(path), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) {
        return {};
    }
    auto join = [](DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; };
    return {true, information.dwVolumeSerialNumber,
            join(information.nFileIndexHigh, information.nFileIndexLow),
            join(information.nFileSizeHigh, information.nFileSizeLow),
            static_cast<std::int64_t>(join(information.ftLastWriteTime.dwHighDateTime,
                                           information.ftLastWriteTime.dwLowDateTime))};
}

struct FileWatch::State {
    Text path;
    Text name;
    FileHandle folder{INVALID_HANDLE_VALUE};
    HANDLE done = nullptr; // the event of the pending read of changes
    OVERLAPPED pending{};
    alignas(DWORD) char buffer[16384];
    FileStamp lastStamp;
    FileStamp watchedFolder; // the folder the notifications come from

    ~State() { stopNotifications(); }

    bool notifying() const { return folder.valid(); }

    void stopNotifications() {
        if (folder.valid()) {
            CancelIo(folder.get());
            DWORD transferred = 0;
            GetOverlappedResult(folder.get(), &pending, &transferred, TRUE);
        }
        folder.close();
        if (done != nullptr) {
            CloseHandle(done);
            done = nullptr;
        }
    }

    // Whether the path leads to another folder than the one watched; the
    // notifications then start again on the folder it leads to.
    bool folderMoved() {
        FileStamp now = stampOf(folderOf(path));
        if (now.exists == watchedFolder.exists && now.volume == watchedFolder.volume &&
            now.file == watchedFolder.file) {
            return false;
        }
        stopNotifications();
        startNotifications();
        return true;
    }

    void startNotifications() {
        watchedFolder = stampOf(folderOf(path));
        done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        folder.reset(CreateFileW(wideChars(folderOf(path)), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                 nullptr));
        if (done == nullptr || !readChanges()) {
            folder.close();
        }
    }

    bool readChanges() {
        pending = {};
        pending.hEvent = done;
        ResetEvent(done);
        return ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, changes, nullptr,
                                     &pending, nullptr) != 0;
    }

    // Whether the changes read name the file; then reads the next ones. A
    // folder that can no longer be read falls back to polling.
    bool changesNameTheFile() {
        DWORD length = 0;
        bool read = GetOverlappedResult(folder.get(), &pending, &length, FALSE) != 0;
        bool named = !read || length == 0; // lost or too many: look anyway
        for (DWORD at = 0; read && length > 0;) {
            auto* change = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer + at);
            named =
                named || sameName(change->FileName, change->FileNameLength / sizeof(wchar_t), name);
            if (change->NextEntryOffset == 0) {
                break;
            }
            at += change->NextEntryOffset;
        }
        if (!readChanges()) {
            folder.close();
        }
        return named;
    }
};

FileWatch::FileWatch(SystemPath path, bool notifications) : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
    state_->name = namePart(state_->path);
    if (notifications) {
        state_->startNotifications();
    }
    state_->lastStamp = stampOf(state_->path);
}

FileWatch::~FileWatch() = default;

bool FileWatch::notified() const {
    return state_->notifying();
}

FileStamp FileWatch::stamp() {
    state_->lastStamp = stampOf(state_->path);
    return state_->lastStamp;
}

WatchEvent FileWatch::wait(std::optional<int> milliseconds) {
    State& state = *state_;
    WatchDeadline deadline(milliseconds);
    for (;;) {
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        bool polling = !state.notifying();
        HANDLE events[2];
        DWORD count = 0;
        if (interruptEvent() != nullptr) {
            events[count++] = interruptEvent();
        }
        if (!polling) {
            events[count++] = state.done;
        }
        std::optional<int> left = deadline.left(polling ? pollingMilliseconds : lookUpMilliseconds);
        DWORD timeout = left ? static_cast<DWORD>(*left) : INFINITE;
        DWORD woken = count == 0 ? (Sleep(timeout), WAIT_TIMEOUT)
                                 : WaitForMultipleObjects(count, events, FALSE, timeout);
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        if (woken == WAIT_FAILED) {
            return WatchEvent::Changed; // cannot wait: let the caller look
        }
        if (!polling && woken == WAIT_OBJECT_0 + count - 1 && state.changesNameTheFile()) {
            return WatchEvent::Changed;
        }
        if (!polling && state.folderMoved()) {
            return WatchEvent::Changed;
        }
        if (polling && stampOf(state.path) != state.lastStamp) {
            return WatchEvent::Changed;
        }
        if (deadline.passed()) {
            return WatchEvent::Quiet;
        }
    }
}

} // namespace dz::platform
