#pragma once

// In-memory stand-ins for the world, so tests drive the engine without files,
// clipboard or clock.

#include "engine/input_bytes.hpp"
#include "engine/ports.hpp"
#include "engine/run_ports.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dz::test {

// Keeps the lines appended since the last clear.
class RecordingLog final : public LogView {
  public:
    void clear() override {
        lines.clear();
        ++clears;
    }
    void appendLine(TextView line) override { lines.emplace_back(line); }

    std::vector<Text> lines;
    int clears = 0;
};

class MemoryFiles final : public InputFiles, public Destination, public FileIdentity {
  public:
    InputBytes readInput(const Text& path) override {
        auto file = files.find(path);
        if (file == files.end()) {
            return {Outcome::failure(u"No such file or directory"), {}};
        }
        InputBytes input{Outcome::success(), file->second};
        if (changing.count(path) > 0) {
            input.unchanged = [] { return false; };
        }
        return input;
    }

    Outcome replaceWith(const Text& path, TextView document) override {
        if (path == unwritable) {
            return Outcome::failure(u"Permission denied");
        }
        written[path] = Text(document);
        return Outcome::success();
    }

    // One file under two paths when they are equal or listed as links.
    bool sameFile(const Text& first, const Text& second) override {
        return first == second || links.count({first, second}) > 0 ||
               links.count({second, first}) > 0;
    }

    std::map<Text, std::vector<std::uint8_t>> files;
    std::map<Text, Text> written;
    std::set<std::pair<Text, Text>> links;
    Text unwritable;
    std::set<Text> changing; // inputs another program writes to while they are converted
};

class MemoryClipboard final : public Clipboard {
  public:
    bool putText(TextView document) override {
        if (refuses) {
            return false;
        }
        text = Text(document);
        return true;
    }
    std::optional<Text> text;
    bool refuses = false;
};

class StoppedClock final : public Clock {
  public:
    explicit StoppedClock(LocalTime time = {2016, 3, 5, 9, 7, 3}) : time_(time) {}
    LocalTime now() override { return time_; }

  private:
    LocalTime time_;
};

// Everything a run needs, wired together.
struct TestWorld {
    RecordingLog log;
    MemoryFiles files;
    MemoryClipboard clipboard;
    StoppedClock clock;
    Ports ports{files, files, &clipboard, clock, log, &files};
};

// Engine text for failure messages.
inline std::string narrow(TextView text) {
    return std::string(text.begin(), text.end());
}

} // namespace dz::test
