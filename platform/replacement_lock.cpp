#include "platform/replacement_lock.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dz::platform {

namespace {

using std::chrono::milliseconds;

// Far longer than any run takes to replace a file, even behind a few
// others; a run that holds it longer is stuck, and waiting on helps no one.
constexpr std::chrono::seconds longestWait{60};
constexpr milliseconds firstPause{1};
constexpr milliseconds longestPause{25};

} // namespace

LockTurn ReplacementLock::take(const SystemPath& path, const std::function<bool()>& interrupted) {
    release();
    auto giveUp = std::chrono::steady_clock::now() + longestWait;
    milliseconds pause = firstPause;
    for (;;) {
        LockAttempt attempt = tryLockFile(path);
        switch (attempt.result) {
        case LockTry::Held:
            held_ = attempt.handle;
            return LockTurn::Taken;
        case LockTry::Unlockable:
            return LockTurn::Taken;
        case LockTry::Moved:
            continue; // another run replaced it just now: its new file is free
        case LockTry::Busy:
            break;
        }
        if (interrupted && interrupted()) {
            return LockTurn::Interrupted;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return LockTurn::StillHeld;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longestPause);
    }
}

void ReplacementLock::release() {
    if (held_) {
        releaseFileLock(*held_);
        held_.reset();
    }
}

} // namespace dz::platform
