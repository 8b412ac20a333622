#include "platform/temporary_file.hpp"

#include "platform/interrupt_cleanup.hpp"
#include "platform/interrupt_slots.hpp"
#include "platform/posix/destination_place.hpp"
#include "platform/posix/posix_descriptor.hpp"
#include "platform/posix/posix_file_stamp.hpp"
#include "platform/posix/posix_system_error.hpp"
#include "platform/replacement_file.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <random>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>
#include <utility>

namespace dz::platform {

namespace {

constexpr int temporaryNameAttempts = 100;

mode_t modeForNewFile() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives an unnamed (O_TMPFILE) file the name in the folder; an errno value
// or 0.
int linkUnnamed(int fd, int folder, const std::string& name) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    // AT_EMPTY_PATH needs a capability; the /proc link does not.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
}

std::string freshName(std::mt19937& random) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".derirazazevu-";
    for (int i = 0; i < 6; ++i) {
        name.push_back(letters[random() % (sizeof letters - 1)]);
    }
    return name;
}

// The destination as it is, without opening its content: a FIFO is not
// waited on. None, with errno, when there is none.
Descriptor openExisting(int folder, const std::string& name) {
#ifdef O_PATH
    return Descriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
#else
    return Descriptor(
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
#endif
}

// The old file's extended attributes, its access control list among them,
// given to the new one. Those the new file may not take (security ones, for
// one who is not root) are left; only a list of access rights that is not
// taken fails the replacement, since the mode alone would give its group
// the rights of the list's mask.
int copyAttributes([[maybe_unused]] int from, [[maybe_unused]] int to) {
#ifdef __linux__
    std::string source = "/proc/self/fd/" + std::to_string(from);
    ssize_t size = ::listxattr(source.c_str(), nullptr, 0);
    if (size <= 0) {
        return 0; // none, or a file system without them
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(source.c_str(), names.data(), names.size());
    for (std::size_t start = 0; size > 0 && start < static_cast<std::size_t>(size);) {
        std::string attribute(names.c_str() + start);
        start += attribute.size() + 1;
        ssize_t length = ::getxattr(source.c_str(), attribute.c_str(), nullptr, 0);
        if (length < 0) {
            continue;
        }
        std::string value(static_cast<std::size_t>(length), '\0');
        length = ::getxattr(source.c_str(), attribute.c_str(), value.data(), value.size());
        if (length >= 0 &&
            ::fsetxattr(to, attribute.c_str(), value.data(), static_cast<std::size_t>(length), 0) !=
                0 &&
            attribute == "system.posix_acl_access") {
            return errno;
        }
    }
#endif
    return 0;
}

bool sameStamp(const struct stat& info, const FileStamp& stamp) {
    return stampOfInfo(info) == stamp;
}

} // namespace

// Names are relative to the destination's folder, opened once, so that no
// path grows past the system's limit on the way (a temporary name beside a
// destination close to it).
struct TemporaryFile::State {
    std::string target;    // the destination, its symbolic links followed
    std::string name;      // the target's name in its folder
    std::string temporary; // the temporary file's name there; empty while it has none
    Descriptor folder;
    Descriptor fd;
    Descriptor existing; // the destination's old file, whose attributes the new one takes
    std::optional<FileStamp> expected; // the destination as it must still be
    mode_t mode = 0;
    bool targetExists = false;
    uid_t owner = 0;
    gid_t group = 0;
    // Read by startWriteOut on another thread while the bytes are written.
    std::atomic<off_t> written{0};
    off_t writeOutStarted = 0; // the end of the bytes startWriteOut asked for
    off_t reserved = 0;        // the size the file took ahead of the bytes
    InterruptCleanup cleanup;
    bool committed = false;
    bool settled = false; // on the disk with its mode, waiting to be placed

    ~State() {
        fd.close();
        existing.close();
        if (!committed && !temporary.empty()) {
            ::unlinkat(folder.get(), temporary.c_str(), 0);
        }
    }

    // The handlers remove the file by its whole path, or through the
    // folder's descriptor where that path is too long for the system. The
    // name is registered before the file takes it, so that no instant is
    // left without a handler that removes it.
    void registerName(const std::string& temporaryName, SlotMark mark) {
        std::string path = folderOf(target) + "/" + temporaryName;
        cleanup.add(path.size() < PATH_MAX
                        ? path
                        : "/proc/self/fd/" + std::to_string(folder.get()) + "/" + temporaryName,
                    mark);
    }

    // An unnamed file where the file system takes one and /proc can link it
    // later; else a named one.
    int createTemporary() {
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd.reset(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd.valid()) {
                return 0;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return errno;
            }
        }
        return takeFreshName({}, [this](const std::string& candidate) {
            fd.reset(::openat(folder.get(), candidate.c_str(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            return fd.valid() ? 0 : errno;
        });
    }

    // Gives the file a fresh name in the folder by take (0, or an errno
    // value; EEXIST: the name is another file's, and the next is tried),
    // each name registered with the handlers before the file has it.
    template <typename Take> int takeFreshName(SlotMark mark, Take take) {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            std::string candidate = freshName(random);
            registerName(candidate, mark);
            int taken = take(candidate);
            if (taken == 0) {
                temporary = candidate;
                return 0;
            }
            cleanup.remove();
            if (taken != EEXIST) {
                return taken;
            }
        }
        return EEXIST;
    }

    int write(std::string_view bytes) {
        if (!writeAll(fd.get(), bytes)) {
            return errno;
        }
        written.fetch_add(static_cast<off_t>(bytes.size()));
        return 0;
    }

    // Links the unnamed file at the destination when there is none, else
    // under a fresh name beside it, for the rename. The handlers know the
    // fresh name, and the file's inode, from before the link.
    int linkIntoFolder() {
        if (!targetExists) {
            int linked = linkUnnamed(fd.get(), folder.get(), name);
            if (linked != EEXIST) {
                return linked;
            }
        }
        struct stat own {};
        if (::fstat(fd.get(), &own) != 0) {
            return errno;
        }
        SlotMark mark{static_cast<std::uint64_t>(own.st_dev),
                      static_cast<std::uint64_t>(own.st_ino)};
        return takeFreshName(mark, [this](const std::string& candidate) {
            return linkUnnamed(fd.get(), folder.get(), candidate);
        });
    }

    // The file complete on the disk, with the old file's owner, mode and
    // attributes as far as they can be given.
    int settle() {
        if (settled) {
            return 0;
        }
        mode_t kept = mode;
        if (targetExists) {
            kept = keepOwner();
        }
        if (reserved > written && ::ftruncate(fd.get(), written) != 0) {
            return errno;
        }
        if (::fchmod(fd.get(), kept) != 0) {
            return errno;
        }
        if (targetExists) {
            if (int failed = copyAttributes(existing.get(), fd.get())) {
                return failed;
            }
        }
        if (::fsync(fd.get()) != 0) {
            return errno;
        }
        settled = true;
        return 0;
    }

    // Only root may give a file away, and only a member its group; the mode
    // of a file that could not keep them gives no one more than before: the
    // new group has what others had, and set-user and set-group bits go.
    mode_t keepOwner() const {
        if (::fchown(fd.get(), owner, group) != 0) {
            [[maybe_unused]] int regrouped = ::fchown(fd.get(), static_cast<uid_t>(-1), group);
        }
        struct stat now {};
        if (::fstat(fd.get(), &now) != 0) {
            return mode & 0700;
        }
        mode_t kept = mode;
        if (now.st_uid != owner) {
            kept &= ~static_cast<mode_t>(S_ISUID);
        }
        if (now.st_gid != group) {
            kept &= ~static_cast<mode_t>(S_ISGID | 070);
            kept |= mode & (mode & 07) << 3;
        }
        return kept;
    }

    // Whether the destination is still the file it was when the run began:
    // another program may have saved it since (an editor).
    bool unchanged() const {
        struct stat info {};
        return !expected ||
               (::fstatat(folder.get(), name.c_str(), &info, 0) == 0 && sameStamp(info, *expected));
    }

    // Puts the named file in the destination's place. Where the system can
    // swap two names at once, a destination that must be as it was is
    // swapped out and looked at after: a program that saved it in the
    // instant between the check and the swap gets its text back, so that no
    // save is lost. The handlers let go of the name first: after the swap it
    // names the old text.
    Outcome rename() {
        cleanup.remove();
#ifdef RENAME_EXCHANGE
        if (expected && targetExists) {
            if (::renameat2(folder.get(), temporary.c_str(), folder.get(), name.c_str(),
                            RENAME_EXCHANGE) == 0) {
                struct stat displaced {};
                if (::fstatat(folder.get(), temporary.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) ==
                        0 &&
                    sameStamp(displaced, *expected)) {
                    ::unlinkat(folder.get(), temporary.c_str(), 0);
                    return Outcome::success();
                }
                if (::renameat2(folder.get(), temporary.c_str(), folder.get(), name.c_str(),
                                RENAME_EXCHANGE) != 0) {
                    committed = true; // the other program's text stays under the fresh name
                }
                return Outcome::failure(Text(destinationChanged));
            }
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                return systemOutcome(errno);
            }
        }
#endif
        return systemOutcome(
            ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0 ? 0
                                                                                         : errno);
    }

    Outcome place() {
        bool unnamed = temporary.empty();
        if (int failed = settle()) {
            return systemOutcome(failed);
        }
        if (!unchanged()) {
            return Outcome::failure(Text(destinationChanged));
        }
        if (unnamed) {
            if (int linked = linkIntoFolder()) {
                return systemOutcome(linked);
            }
        }
        if (!fd.close()) {
            return systemOutcome(errno);
        }
        if (!temporary.empty()) {
            if (Outcome renamed = rename(); !renamed.ok()) {
                return renamed;
            }
        }
        committed = true;
        cleanup.remove();
        ::fsync(folder.get()); // the new name is on the disk too; a refusal changes nothing
        return Outcome::success();
    }

    Outcome open(const SystemPath& destination) {
        InterruptCleanup::prepare();
        DestinationPlace place = placeOfDestination(destination);
        if (!place.outcome.ok()) {
            return place.outcome;
        }
        folder = std::move(place.folder);
        name = place.name;
        target = place.path();
        struct stat old {};
        if ((existing = openExisting(folder.get(), name)).valid() &&
            ::fstat(existing.get(), &old) == 0) {
            targetExists = true;
            mode = old.st_mode & 07777;
            owner = old.st_uid;
            group = old.st_gid;
            if (S_ISDIR(old.st_mode)) {
                return systemOutcome(EISDIR);
            }
            if (!S_ISREG(old.st_mode)) {
                return Outcome::failure(u"not a regular file");
            }
        } else if (errno != ENOENT) {
            return systemOutcome(errno);
        } else {
            mode = modeForNewFile();
        }
        return systemOutcome(createTemporary());
    }
};

#ifdef __linux__
const bool ReplacementFile::canStartWriteOut = true;
#else
const bool ReplacementFile::canStartWriteOut = false;
#endif

TemporaryFile::TemporaryFile() : state_(std::make_unique<State>()) {}
TemporaryFile::~TemporaryFile() = default;

Outcome TemporaryFile::open(const SystemPath& destination) {
    return state_->open(destination);
}

bool TemporaryFile::isOpen() const {
    return state_->fd.valid();
}

void TemporaryFile::expect(const FileStamp& stamp) {
    state_->expected = stamp;
}

void TemporaryFile::reserve([[maybe_unused]] std::uint64_t size) {
#ifdef __linux__
    State& state = *state_;
    if (!state.fd.valid() || state.written > 0 || size == 0 ||
        size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return;
    }
    // The blocks taken at once save the file system's work for each page as
    // it is written. A refusal (a file system without it, or no room for the
    // estimate) leaves the file to grow as it is written.
    if (::fallocate(state.fd.get(), 0, 0, static_cast<off_t>(size)) == 0) {
        state.reserved = static_cast<off_t>(size);
    }
#endif
}

void TemporaryFile::startWriteOut() {
#ifdef __linux__
    State& state = *state_;
    if (!state.fd.valid()) {
        return;
    }
    off_t end = state.written.load();
    if (end > state.writeOutStarted) {
        // A refusal changes nothing: the flush at the end writes what is left.
        [[maybe_unused]] int begun =
            ::sync_file_range(state.fd.get(), state.writeOutStarted, end - state.writeOutStarted,
                              SYNC_FILE_RANGE_WRITE);
        state.writeOutStarted = end;
    }
#endif
}

Outcome TemporaryFile::write(std::string_view bytes) {
    return systemOutcome(state_->write(bytes));
}

Outcome TemporaryFile::settle() {
    return systemOutcome(state_->settle());
}

Outcome TemporaryFile::place() {
    return state_->place();
}

} // namespace dz::platform
