#pragma once

// Watching the input for changes.

#include "engine/watch/input_watch.hpp"
#include "platform/file_stamp.hpp"
#include "platform/system_path.hpp"

#include <memory>
#include <optional>

namespace dz::platform {

class FolderNotifications;

// Watches one file through the system's notification of changes in its
// folder, filtered by the file's name, so that a file that is replaced or
// deleted and created again is followed; where the folder cannot be watched
// (and, on POSIX, for a symbolic link), by looking at the file a few times a
// second. A wait ends early when catchInterrupts has caught an interrupt.
class FileWatch final : public InputWatch {
  public:
    // notifications false: polling, as where the system has none.
    explicit FileWatch(SystemPath path, bool notifications = true);
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    ~FileWatch() override;

    FileStamp stamp() override;
    WatchEvent wait(std::optional<int> milliseconds) override;
    bool notified() const; // false: the file is looked at in turns

  private:
    void startNotifications();
    bool folderMoved();

    SystemPath path_;
    SystemPath name_;
    FileStamp lastStamp_;
    FileStamp watchedFolder_; // the folder the notifications come from
    std::unique_ptr<FolderNotifications> notifications_;
};

} // namespace dz::platform
