#include "engine/watch/settled_change.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace dz {
namespace {

FileStamp written(std::uint64_t size, std::int64_t modified, std::uint64_t file = 7) {
    return {true, 1, file, size, modified};
}

const FileStamp gone{};

// Plays a script: each wait gives the next event, after which the file has
// the stamp that goes with it. Records how long each wait was allowed.
class ScriptedWatch final : public InputWatch {
  public:
    ScriptedWatch(FileStamp now, std::deque<std::pair<WatchEvent, FileStamp>> script)
        : now_(now), script_(std::move(script)) {}

    FileStamp stamp() override { return now_; }
    WatchEvent wait(std::optional<int> milliseconds) override {
        waits.push_back(milliseconds);
        if (script_.empty()) {
            return WatchEvent::Interrupted;
        }
        auto [event, after] = script_.front();
        script_.pop_front();
        now_ = after;
        return event;
    }

    std::vector<std::optional<int>> waits;

  private:
    FileStamp now_;
    std::deque<std::pair<WatchEvent, FileStamp>> script_;
};

constexpr auto changed = WatchEvent::Changed;
constexpr auto quiet = WatchEvent::Quiet;
constexpr std::optional<int> endless;

TEST(SettledChange, WaitsUntilTheFileStopsChanging) {
    const FileStamp old = written(100, 1);
    struct Case {
        const char* what;
        FileStamp now;
        std::deque<std::pair<WatchEvent, FileStamp>> script;
        std::optional<FileStamp> settled;
        std::vector<std::optional<int>> waits;
    };
    const Case cases[] = {
        {"written in pieces",
         old,
         {{changed, written(10, 2)},
          {changed, written(20, 3)},
          {changed, written(30, 4)},
          {quiet, written(30, 4)}},
         written(30, 4),
         {endless, 200, 200, 200}},
        {"a change the notification missed restarts the settling",
         old,
         {{changed, written(10, 2)}, {quiet, written(20, 3)}, {quiet, written(20, 3)}},
         written(20, 3),
         {endless, 200, 200}},
        {"deleted, then created again",
         old,
         {{changed, gone}, {changed, gone}, {changed, written(100, 5)}, {quiet, written(100, 5)}},
         written(100, 5),
         {endless, endless, endless, 200}},
        {"replaced by rename: the same size and time, another file",
         old,
         {{changed, written(100, 1, 8)}, {quiet, written(100, 1, 8)}},
         written(100, 1, 8),
         {endless, 200}},
        {"already changed when the watch begins",
         written(50, 2),
         {{quiet, written(50, 2)}},
         written(50, 2),
         {200}},
        {"events of other files change nothing",
         old,
         {{changed, old}, {quiet, old}},
         std::nullopt,
         {endless, endless, endless}},
        {"interrupted while settling",
         old,
         {{changed, written(10, 2)}},
         std::nullopt,
         {endless, 200}},
    };
    for (const Case& c : cases) {
        ScriptedWatch watch(c.now, c.script);
        EXPECT_EQ(nextSettledChange(watch, old, 200), c.settled) << c.what;
        EXPECT_EQ(watch.waits, c.waits) << c.what;
    }
}

} // namespace
} // namespace dz
