#include "platform/file_watch.hpp"

#include "platform/interrupt_cleanup.hpp"
#include "platform/posix/posix_interrupts.hpp"
#include "platform/posix/posix_paths.hpp"
#include "platform/watch_deadline.hpp"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace dz::platform {

namespace {

constexpr int pollingMilliseconds = 250;
// How often the watched folder is looked up again by its path, which may
// lead elsewhere by now (a folder above renamed and made again, a link
// pointed at another folder) without an event in the folder watched.
constexpr int lookUpMilliseconds = 1000;

// The folder's device and inode, its links followed; none when it is gone.
std::optional<std::pair<dev_t, ino_t>> folderIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return std::pair(info.st_dev, info.st_ino);
}

void drain(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

FileStamp stampOf(const SystemPath& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

struct FileWatch::State {
    std::string path;
    std::string name;
    int notifications = -1;                               // the inotify descriptor; -1: polling
    std::optional<std::pair<dev_t, ino_t>> watchedFolder; // the folder the descriptor watches
    FileStamp lastStamp;

    ~State() { stopNotifications(); }

    // Not for a symbolic link: the writes to the file it points to are seen
    // in that file's folder, and the link may be pointed elsewhere.
    void startNotifications() {
#ifdef __linux__
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return;
        }
        watchedFolder = folderIdentity(folderOf(path));
        notifications = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        constexpr std::uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                         IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                         IN_MOVE_SELF;
        if (notifications >= 0 &&
            ::inotify_add_watch(notifications, folderOf(path).c_str(), events) < 0) {
            stopNotifications();
        }
#endif
    }

    void stopNotifications() {
        if (notifications >= 0) {
            ::close(notifications);
            notifications = -1;
        }
    }

    // Whether the path leads to another folder than the one watched; the
    // notifications then start again on the folder it leads to.
    bool folderMoved() {
        if (folderIdentity(folderOf(path)) == watchedFolder) {
            return false;
        }
        stopNotifications();
        startNotifications();
        return true;
    }

    // Whether the events waiting name the file. When the folder itself goes
    // away, the watch falls back to polling, which finds the file wherever
    // its path leads again.
    bool eventsNameTheFile() {
        bool named = false;
#ifdef __linux__
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t length = ::read(notifications, buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) !=
                    0) {
                    named = true;
                    if ((event->mask & IN_Q_OVERFLOW) == 0) {
                        stopNotifications();
                        return true;
                    }
                } else if (event->len > 0 && name == event->name) {
                    named = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
#endif
        return named;
    }
};

FileWatch::FileWatch(SystemPath path, bool notifications) : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
    state_->name = namePart(state_->path);
    if (notifications) {
        state_->startNotifications();
    }
    state_->lastStamp = stampOf(state_->path);
}

FileWatch::~FileWatch() = default;

bool FileWatch::notified() const {
    return state_->notifications >= 0;
}

FileStamp FileWatch::stamp() {
    state_->lastStamp = stampOf(state_->path);
    return state_->lastStamp;
}

WatchEvent FileWatch::wait(std::optional<int> milliseconds) {
    State& state = *state_;
    WatchDeadline deadline(milliseconds);
    for (;;) {
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        bool polling = state.notifications < 0;
        pollfd watched[2] = {{interruptWakeFd(), POLLIN, 0}, {state.notifications, POLLIN, 0}};
        int cap = polling ? pollingMilliseconds : lookUpMilliseconds;
        int ready = ::poll(watched, polling ? 1 : 2, deadline.left(cap).value_or(-1));
        if (ready < 0 && errno != EINTR) {
            return WatchEvent::Changed; // cannot wait: let the caller look
        }
        if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
            drain(watched[0].fd);
        }
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        if (!polling && ready > 0 && (watched[1].revents & POLLIN) != 0 &&
            state.eventsNameTheFile()) {
            return WatchEvent::Changed;
        }
        if (!polling && state.folderMoved()) {
            return WatchEvent::Changed;
        }
        if (polling && stampOf(state.path) != state.lastStamp) {
            return WatchEvent::Changed;
        }
        if (deadline.passed()) {
            return WatchEvent::Quiet;
        }
    }
}

} // namespace dz::platform
