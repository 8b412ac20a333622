#pragma once

// The system's part of a FileWatch: the notifications of changes in the
// watched file's folder, and the wait for one of them or for an interrupt.
// posix/ and win32/ each implement these.

#include "platform/system_path.hpp"

#include <memory>
#include <optional>

namespace dz::platform {

// How a wait of FolderNotifications ended: a notification arrived, it could
// not wait at all, or anything else (the time passed, an interrupt).
enum class Wakening { Notified, Failed, Other };

class FolderNotifications {
  public:
    // None: a wait for an interrupt alone.
    FolderNotifications();
    // Starts the notifications of changes in the folder of the file at the
    // path (inotify; ReadDirectoryChangesW on Windows); none come where the
    // folder cannot be watched, nor on POSIX for a symbolic link, whose
    // target's writes are seen in another folder.
    explicit FolderNotifications(const SystemPath& path);
    FolderNotifications(const FolderNotifications&) = delete;
    FolderNotifications& operator=(const FolderNotifications&) = delete;
    ~FolderNotifications();

    bool active() const;
    // Waits for a notification, while active, or for an interrupt that
    // catchInterrupts caught, at most the milliseconds given (none: without
    // end).
    Wakening wait(std::optional<int> milliseconds);
    // After a notification: whether the changes it tells of name the file of
    // this name. Where the folder can no longer be watched, the
    // notifications stop.
    bool nameTheFile(const SystemPath& name);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dz::platform
