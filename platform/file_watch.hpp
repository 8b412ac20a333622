#pragma once

// Watching the input for changes. posix/ and win32/ each implement these.

#include "engine/watch/input_watch.hpp"
#include "platform/files.hpp"

#include <memory>
#include <optional>

namespace dz::platform {

// The file's identity, size and time of its last write, its links followed;
// a file that cannot be examined does not exist.
FileStamp stampOf(const SystemPath& path);

// Watches one file through the system's notification of changes in its
// folder, filtered by the file's name (inotify; ReadDirectoryChangesW on
// Windows), so that a file that is replaced or deleted and created again is
// followed; where the folder cannot be watched (and, on POSIX, for a
// symbolic link), by looking at the file a few times a second. A wait ends
// early when catchInterrupts has caught an interrupt.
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
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dz::platform
