#pragma once

// In-memory stand-ins for the window's files and clipboard, so tests drive the
// window's conversion without a disk or a desktop.

#include "shell/window_ports.hpp"
#include "tests/support/test_ports.hpp"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dz::test {

class MemoryFiles final : public shell::InputFiles,
                          public shell::Destination,
                          public shell::FileIdentity {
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

class MemoryClipboard final : public shell::Clipboard {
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

// Everything the window's conversion needs, wired together.
struct WindowWorld {
    RecordingLog log;
    MemoryFiles files;
    MemoryClipboard clipboard;
    StoppedClock clock;
    shell::WindowPorts ports{files, files, &clipboard, clock, log, &files};
};

} // namespace dz::test
