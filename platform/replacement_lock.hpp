#pragma once

#include "platform/system_path.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace dz::platform {

// How a turn at a file's lock ended: Taken when the run may go on (the lock
// held, or no file to lock yet), StillHeld when another run held it for the
// whole bounded wait, Interrupted when the wait was stopped.
enum class LockTurn { Taken, StillHeld, Interrupted };

// Runs of this program that replace one file take turns: each holds the
// file's lock from before it reads the file until after its replacement has
// taken the file's place, so that a run never replaces a file with a text
// made from what it was before another run's replacement. The lock is
// advisory, of the file itself, its links followed: flock on POSIX, on
// Windows a mutex named after the file's volume and index. Programs that do
// not take it (an editor) are met by the check of the file's stamp before
// the replacement instead.
class ReplacementLock {
  public:
    ReplacementLock() = default;
    ReplacementLock(const ReplacementLock&) = delete;
    ReplacementLock& operator=(const ReplacementLock&) = delete;
    ~ReplacementLock() { release(); }

    // Waits while another run holds the file, for a bounded time, and stops
    // waiting when interrupted() says so. A file that does not exist yet, or
    // cannot be opened to be locked, is not locked: its replacement tells
    // what is wrong with it.
    LockTurn take(const SystemPath& path, const std::function<bool()>& interrupted);
    void release();

  private:
    std::optional<std::intptr_t> held_;
};

// One try at a file's lock, by posix/ and win32/: Held with its handle, Busy
// while another holds it, Moved when the file was replaced under the path
// while it was locked (the lock then is of no use, and it is tried again),
// Unlockable when there is no file to lock.
enum class LockTry { Held, Busy, Moved, Unlockable };
struct LockAttempt {
    LockTry result = LockTry::Unlockable;
    std::intptr_t handle = -1;
};
LockAttempt tryLockFile(const SystemPath& path);
void releaseFileLock(std::intptr_t handle);

} // namespace dz::platform
