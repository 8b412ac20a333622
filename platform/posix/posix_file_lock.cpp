#include "platform/posix/destination_place.hpp"
#include "platform/replacement_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz::platform {

namespace {

// Open for reading where the file allows it, else for writing; either takes
// the lock. Never waits (O_NONBLOCK) and never truncates.
int openToLock(const DestinationPlace& place) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(place.folder, place.name.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) {
        fd = ::openat(place.folder, place.name.c_str(), O_WRONLY | flags);
    }
    return fd;
}

} // namespace

LockAttempt tryLockFile(const SystemPath& path) {
    DestinationPlace place = placeOfDestination(path);
    if (place.error != 0) {
        return {};
    }
    int fd = openToLock(place);
    struct stat locked {};
    if (fd < 0 || ::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return {busy ? LockTry::Busy : LockTry::Unlockable};
    }
    struct stat now {};
    if (::fstatat(place.folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != locked.st_dev || now.st_ino != locked.st_ino) {
        ::close(fd);
        return {LockTry::Moved};
    }
    return {LockTry::Held, fd};
}

void releaseFileLock(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

} // namespace dz::platform
