#include "platform/posix/destination_place.hpp"

#include "platform/posix/posix_system_error.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dz::platform {

namespace {

constexpr int linkHops = 40;

// A folder that is only passed through; O_PATH (O_SEARCH elsewhere) needs no
// right to read it.
#ifdef O_PATH
constexpr int passingFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int passingFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int passingFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A link the kernel itself would not follow for this process, where it
// guards links in folders anyone may write to: another user's link there may
// point at a file or folder of ours that they want overwritten.
bool foreignSharedLink(int folder, const struct stat& link) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) {
        return false;
    }
    bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != info.st_uid;
}

// The parts of a path, the last one on top: an empty part (a doubled or
// final "/") is left out, but a final "/" names the folder itself.
void pushParts(const std::string& path, std::vector<std::string>& parts) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            found.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (path.ends_with('/')) {
        found.emplace_back(".");
    }
    parts.insert(parts.end(), found.rbegin(), found.rend());
}

class Walk {
  public:
    explicit Walk(DestinationPlace& place) : place_(place) {}

    Outcome run(const std::string& path) {
        if (path.empty()) {
            return systemFailure(ENOENT);
        }
        if (Outcome started = restart(path.starts_with('/')); !started.ok()) {
            return started;
        }
        pushParts(path, parts_);
        while (!parts_.empty()) {
            std::string part = std::move(parts_.back());
            parts_.pop_back();
            if (Outcome stepped = step(part, parts_.empty()); !stepped.ok()) {
                return stepped;
            }
            if (!place_.name.empty()) {
                return Outcome::success();
            }
        }
        place_.name.assign(1, '.'); // a path of "." parts: the folder itself
        return Outcome::success();
    }

  private:
    Outcome restart(bool fromRoot) {
        int fd = ::openat(AT_FDCWD, fromRoot ? "/" : ".", passingFlags);
        if (fd < 0) {
            return systemFailure(errno);
        }
        replaceFolder(fd);
        // Filled, not assigned from a literal, which GCC 12 at -O3 takes for
        // an overlapping copy.
        place_.folderPath.assign(fromRoot ? 0 : 1, '.');
        return Outcome::success();
    }

    void replaceFolder(int fd) { place_.folder.reset(fd); }

    Outcome step(const std::string& part, bool last) {
        if (part == "." && !last) {
            return Outcome::success();
        }
        struct stat info {};
        if (::fstatat(place_.folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                place_.name = part;
                return Outcome::success();
            }
            return systemFailure(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            return follow(part, info);
        }
        if (last) {
            place_.name = part;
            return Outcome::success();
        }
        if (!S_ISDIR(info.st_mode)) {
            return systemFailure(ENOTDIR);
        }
        int fd = ::openat(place_.folder.get(), part.c_str(), passingFlags | O_NOFOLLOW);
        if (fd < 0) {
            return systemFailure(errno);
        }
        replaceFolder(fd);
        place_.folderPath += "/" + part;
        return Outcome::success();
    }

    Outcome follow(const std::string& part, const struct stat& link) {
        if (++hops_ > linkHops) {
            return systemFailure(ELOOP);
        }
        if (foreignSharedLink(place_.folder.get(), link)) {
            return Outcome::failure(u"a symbolic link of another user in a folder that anyone "
                                    u"may write to; it is not followed");
        }
        std::string target(PATH_MAX, '\0');
        ssize_t length =
            ::readlinkat(place_.folder.get(), part.c_str(), target.data(), target.size());
        if (length < 0) {
            return systemFailure(errno);
        }
        if (length == 0) {
            return systemFailure(ENOENT);
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/')) {
            if (Outcome started = restart(true); !started.ok()) {
                return started;
            }
        }
        pushParts(target, parts_);
        return Outcome::success();
    }

    DestinationPlace& place_;
    std::vector<std::string> parts_;
    int hops_ = 0;
};

} // namespace

std::string DestinationPlace::path() const {
    return folderPath + "/" + name;
}

// The folder found by passing through is opened again for reading, as the
// file's own folder is written in and flushed.
DestinationPlace placeOfDestination(const std::string& path) {
    DestinationPlace place;
    place.outcome = Walk(place).run(path);
    if (place.outcome.ok()) {
        int fd = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            place.outcome = systemFailure(errno);
        } else {
            place.folder.reset(fd);
        }
    }
    return place;
}

} // namespace dz::platform
