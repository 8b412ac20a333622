/*
 * Alternates stamps and waits: without news the wait has no end, with news it lasts at most the
 * settle time, and any change starts that time again.
 */
#include "engine/watch/settled_change.hpp"

namespace dz {

std::optional<FileStamp> nextSettledChange(InputWatch& watch, const FileStamp& handled,
                                           int settleMilliseconds) {
    FileStamp seen = watch.stamp();
    for (;;) {
        bool news = seen.exists && seen != handled;
        WatchEvent event = watch.wait(news ? std::optional<int>(settleMilliseconds) : std::nullopt);
        if (event == WatchEvent::Interrupted) {
            return std::nullopt;
        }
        FileStamp now = watch.stamp();
        // Quiet alone is not enough: the stamp must also match the one taken before the wait.
        if (news && event == WatchEvent::Quiet && now == seen) {
            return seen;
        }
        seen = now;
    }
}

} // namespace dz
