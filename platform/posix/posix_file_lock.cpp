/*
 * Takes an exclusive flock, without waiting, on the file a path leads to once its links are
 * followed, and hands out the open descriptor as the handle. Closing that descriptor ends the
 * lock, so a Held result has to reach releaseFileLock.
 */
#include "platform/posix/destination_place.hpp"
#include "platform/posix/posix_descriptor.hpp"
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
Descriptor openToLock(const DestinationPlace& place) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | flags));
    if (!fd.valid() && errno == EACCES) {
        fd.reset(::openat(place.folder.get(), place.name.c_str(), O_WRONLY | flags));
    }
    return fd;
}

} // namespace

LockAttempt tryLockFile(const SystemPath& path) {
    DestinationPlace place = placeOfDestination(path);
    if (!place.outcome.ok()) {
        return {};
    }
    Descriptor fd = openToLock(place);
    struct stat locked {};
    if (!fd.valid() || ::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) {
        return {};
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return {errno == EWOULDBLOCK ? LockTry::Busy : LockTry::Unlockable};
    }
    // Between the open and the lock another file may have been renamed over the name. The lock
    // would then sit on the old inode and guard nothing at this path, so the name is looked up
    // again and compared.
    struct stat now {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != locked.st_dev || now.st_ino != locked.st_ino) {
        return {LockTry::Moved};
    }
    // Without release, the destructor of fd would close the file on return and drop the lock.
    return {LockTry::Held, fd.release()};
}

void releaseFileLock(std::intptr_t handle) {
    Descriptor(static_cast<int>(handle)).close();
}

} // namespace dz::platform
