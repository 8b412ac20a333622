#include "platform/folder_notifications.hpp"

#include "platform/posix/posix_descriptor.hpp"
#include "platform/posix/posix_interrupts.hpp"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace dz::platform {

namespace {

void drain(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

struct FolderNotifications::State {
    Descriptor notifications; // the inotify descriptor; none: polling

    // Whether the events waiting name the file. When the folder itself goes
    // away, the notifications stop, and polling finds the file wherever its
    // path leads again.
    bool eventsName([[maybe_unused]] const SystemPath& name) {
        bool named = false;
#ifdef __linux__
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t length = ::read(notifications.get(), buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) !=
                    0) {
                    named = true;
                    if ((event->mask & IN_Q_OVERFLOW) == 0) {
                        notifications.close();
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

FolderNotifications::FolderNotifications() : state_(std::make_unique<State>()) {}

FolderNotifications::FolderNotifications([[maybe_unused]] const SystemPath& path)
    : state_(std::make_unique<State>()) {
#ifdef __linux__
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return;
    }
    Descriptor& notifications = state_->notifications;
    notifications.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    constexpr std::uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                     IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF;
    if (notifications.valid() &&
        ::inotify_add_watch(notifications.get(), folderOf(path).c_str(), events) < 0) {
        notifications.close();
    }
#endif
}

FolderNotifications::~FolderNotifications() = default;

bool FolderNotifications::active() const {
    return state_->notifications.valid();
}

Wakening FolderNotifications::wait(std::optional<int> milliseconds) {
    bool notifying = active();
    pollfd watched[2] = {{interruptWakeFd(), POLLIN, 0}, {state_->notifications.get(), POLLIN, 0}};
    int ready = ::poll(watched, notifying ? 2 : 1, milliseconds.value_or(-1));
    if (ready < 0 && errno != EINTR) {
        return Wakening::Failed;
    }
    if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
        drain(watched[0].fd);
    }
    return notifying && ready > 0 && (watched[1].revents & POLLIN) != 0 ? Wakening::Notified
                                                                        : Wakening::Other;
}

bool FolderNotifications::nameTheFile(const SystemPath& name) {
    return state_->eventsName(name);
}

} // namespace dz::platform
