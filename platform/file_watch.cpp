#include "platform/file_watch.hpp"

#include "platform/folder_notifications.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/watch_deadline.hpp"

#include <utility>

namespace dz::platform {

namespace {

constexpr int pollingMilliseconds = 250;
// How often the watched folder is looked up again by its path, which may
// lead elsewhere by now (a folder above renamed and made again, a link
// pointed at another folder) without a change in the folder watched.
constexpr int lookUpMilliseconds = 1000;

bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.volume == b.volume && a.file == b.file;
}

} // namespace

FileWatch::FileWatch(SystemPath path, bool notifications)
    : path_(std::move(path)), name_(namePart(path_)) {
    if (notifications) {
        startNotifications();
    } else {
        notifications_ = std::make_unique<FolderNotifications>();
    }
    lastStamp_ = stampOf(path_);
}

FileWatch::~FileWatch() = default;

bool FileWatch::notified() const {
    return notifications_->active();
}

FileStamp FileWatch::stamp() {
    lastStamp_ = stampOf(path_);
    return lastStamp_;
}

void FileWatch::startNotifications() {
    watchedFolder_ = stampOf(folderOf(path_));
    notifications_ = std::make_unique<FolderNotifications>(path_);
}

// Whether the path leads to another folder than the one watched; the
// notifications then start again on the folder it leads to.
bool FileWatch::folderMoved() {
    if (sameFile(stampOf(folderOf(path_)), watchedFolder_)) {
        return false;
    }
    notifications_.reset();
    startNotifications();
    return true;
}

WatchEvent FileWatch::wait(std::optional<int> milliseconds) {
    WatchDeadline deadline(milliseconds);
    for (;;) {
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        bool polling = !notified();
        Wakening woken =
            notifications_->wait(deadline.left(polling ? pollingMilliseconds : lookUpMilliseconds));
        if (interruptCaught()) {
            return WatchEvent::Interrupted;
        }
        if (woken == Wakening::Failed) {
            return WatchEvent::Changed; // cannot wait: let the caller look
        }
        if (!polling && woken == Wakening::Notified && notifications_->nameTheFile(name_)) {
            return WatchEvent::Changed;
        }
        if (!polling && folderMoved()) {
            return WatchEvent::Changed;
        }
        if (polling && stampOf(path_) != lastStamp_) {
            return WatchEvent::Changed;
        }
        if (deadline.passed()) {
            return WatchEvent::Quiet;
        }
    }
}

} // namespace dz::platform
