#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/posix/posix_paths.hpp"
#include "platform/posix/posix_system_error.hpp"
#include "platform/posix/writeback.hpp"
#include "platform/write_buffer.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dz::platform {

namespace {

constexpr int linkHops = 40;
constexpr int temporaryNameAttempts = 100;

// The file a chain of symbolic links ends at; it may not exist yet.
int followLinks(std::string& path) {
    for (int hop = 0; hop < linkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return errno;
        }
        link.resize(static_cast<std::size_t>(length));
        path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
    }
    return ELOOP;
}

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

// Gives an unnamed (O_TMPFILE) file the name `path`; an errno value or 0.
int linkUnnamed(int fd, const std::string& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    // AT_EMPTY_PATH needs a capability; the /proc link does not.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
}

std::string freshName(const std::string& folder, std::mt19937& random) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.derirazazevu-";
    for (int i = 0; i < 6; ++i) {
        name.push_back(letters[random() % (sizeof letters - 1)]);
    }
    return name;
}

} // namespace

struct ReplacementFile::State {
    std::string target;    // the destination, its symbolic links followed
    std::string temporary; // the temporary file's name; empty while it has none
    int fd = -1;
    mode_t mode = 0;
    bool targetExists = false;
    uid_t owner = 0;
    gid_t group = 0;
    WriteBuffer buffer;
    off_t written = 0;
    off_t reserved = 0; // the size the file took ahead of the bytes
    int error = 0;      // the first failure
    InterruptCleanup cleanup;
    bool committed = false;
    bool settled = false; // on the disk with its mode, waiting to be placed
    Writeback writeback;

    ~State() {
        writeback.stop();
        if (fd >= 0) {
            ::close(fd);
        }
        if (!committed && !temporary.empty()) {
            ::unlink(temporary.c_str());
        }
    }

    void name(std::string path) {
        temporary = std::move(path);
        cleanup.add(temporary);
    }

    // An unnamed file where the file system takes one and /proc can link it
    // later; else a named one.
    int createTemporary() {
        std::string folder = folderOf(target);
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd >= 0) {
                return 0;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return errno;
            }
        }
        std::string pattern = folder + "/.derirazazevu-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        name(pattern);
        return 0;
    }

    void flush() {
        buffer.flush([this](std::string_view bytes) { writeOut(bytes); });
    }

    void writeOut(std::string_view bytes) {
        if (error != 0) {
            return;
        }
        if (!writeAll(fd, bytes)) {
            error = errno;
            return;
        }
        written += static_cast<off_t>(bytes.size());
        writeback.written(fd, written);
    }

    // Links the unnamed file at the destination when there is none, else
    // under a fresh name beside it, for the rename.
    int linkIntoFolder() {
        if (!targetExists) {
            int linked = linkUnnamed(fd, target);
            if (linked != EEXIST) {
                return linked;
            }
        }
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            std::string candidate = freshName(folderOf(target), random);
            int linked = linkUnnamed(fd, candidate);
            if (linked == 0) {
                name(candidate);
                return 0;
            }
            if (linked != EEXIST) {
                return linked;
            }
        }
        return EEXIST;
    }

    // The file complete on the disk, with its owner and mode.
    int settle() {
        if (settled) {
            return 0;
        }
        if (targetExists) {
            // Only root may give a file away; a refusal keeps the new file ours.
            [[maybe_unused]] int given = ::fchown(fd, owner, group);
        }
        writeback.stop();
        if (reserved > written && ::ftruncate(fd, written) != 0) {
            return errno;
        }
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
            return errno;
        }
        settled = true;
        return 0;
    }

    int place() {
        bool unnamed = temporary.empty();
        if (int failed = settle()) {
            return failed;
        }
        if (unnamed) {
            if (int linked = linkIntoFolder()) {
                return linked;
            }
        }
        int closing = ::close(std::exchange(fd, -1));
        if (closing != 0) {
            return errno;
        }
        if (!temporary.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) {
            return errno;
        }
        committed = true;
        cleanup.remove();
        int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder); // the new name is on the disk too; a refusal changes nothing
            ::close(folder);
        }
        return 0;
    }
};

ReplacementFile::ReplacementFile() = default;
ReplacementFile::~ReplacementFile() = default;

Outcome ReplacementFile::open(const SystemPath& destination) {
    state_ = std::make_unique<State>();
    State& state = *state_;
    state.target = destination;
    state.error = followLinks(state.target);
    struct stat existing {};
    if (state.error == 0 && ::stat(state.target.c_str(), &existing) == 0) {
        state.targetExists = true;
        state.mode = existing.st_mode & 07777;
        state.owner = existing.st_uid;
        state.group = existing.st_gid;
        if (S_ISDIR(existing.st_mode)) {
            state.error = EISDIR;
        } else if (!S_ISREG(existing.st_mode)) {
            return Outcome::failure(u"not a regular file");
        }
    } else if (state.error == 0 && errno != ENOENT) {
        state.error = errno;
    } else {
        state.mode = modeForNewFile();
    }
    if (state.error == 0) {
        state.error = state.createTemporary();
    }
    if (state.error != 0) {
        return Outcome::failure(systemReason(state.error));
    }
    return Outcome::success();
}

void ReplacementFile::reserve([[maybe_unused]] std::uint64_t size) {
#ifdef __linux__
    if (!state_ || state_->error != 0 || state_->fd < 0 || state_->written > 0 || size == 0 ||
        size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return;
    }
    // The blocks taken at once save the file system's work for each page as
    // it is written. A refusal (a file system without it, or no room for the
    // estimate) leaves the file to grow as it is written.
    if (::fallocate(state_->fd, 0, 0, static_cast<off_t>(size)) == 0) {
        state_->reserved = static_cast<off_t>(size);
    }
#endif
}

void ReplacementFile::write(std::string_view bytes) {
    if (!state_ || state_->error != 0 || state_->fd < 0) {
        return;
    }
    State& state = *state_;
    state.buffer.write(bytes, [&state](std::string_view out) { state.writeOut(out); });
}

void ReplacementFile::settle() {
    if (!state_ || state_->fd < 0) {
        return;
    }
    State& state = *state_;
    state.flush();
    if (state.error == 0) {
        state.error = state.settle();
    }
}

Outcome ReplacementFile::commit() {
    if (!state_ || (state_->fd < 0 && state_->error == 0)) {
        return Outcome::failure(u"the file was not opened");
    }
    State& state = *state_;
    state.flush();
    if (state.error == 0) {
        state.error = state.place();
    }
    if (state.error != 0) {
        return Outcome::failure(systemReason(state.error));
    }
    return Outcome::success();
}

} // namespace dz::platform
