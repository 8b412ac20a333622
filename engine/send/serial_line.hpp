#pragma once

#include "engine/base/outcome.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dz {

// The interpreter's serial console, open at its speed: raw 8N1 bytes both
// ways. The platform opens it; the dialogues that send a program speak
// through it alone, so that tests can put a receiver of their own behind it.
class SerialLine {
  public:
    virtual ~SerialLine() = default;
    // Every byte, or why not.
    virtual Outcome write(std::span<const std::uint8_t> bytes) = 0;
    // Appends what arrives within `milliseconds`, returning as soon as
    // something has; nothing when the line stayed quiet.
    virtual Outcome read(std::vector<std::uint8_t>& into, int milliseconds) = 0;
};

// How long the dialogues wait, and how often they try again. Each wait ends
// after its time of silence since the last byte that came, and after twice
// that time in all, however much the board talks meanwhile.
struct SendPacing {
    int answerMilliseconds = 5000; // an echo, an acknowledgement, the receiver's start
    int saveMilliseconds = 10000;  // the prompt after the program was stored
    int sliceMilliseconds = 100;   // how often an interrupt is looked for
    int tries = 10;                // sending one XMODEM block or the end
    unsigned baud = 0;             // the line's speed, named when nothing sensible comes back
};

// What a send's progress line shows: the blocks or lines sent so far, and
// their bytes, of how many.
struct SendProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::size_t bytesDone = 0;
    std::size_t bytesTotal = 0;
};

// What a send tells and asks while it runs.
struct SendWatch {
    std::function<bool()> interrupted = [] { return false; };
    std::function<void(const SendProgress&)> progress = [](const SendProgress&) {};
    // A wait that has lasted a second or more without an answer, named
    // after its step; called again each further second.
    std::function<void(TextView step, int waitedMilliseconds)> waiting = [](TextView, int) {};
    // Milliseconds on a clock that only goes forward.
    std::function<std::int64_t()> clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
};

} // namespace dz
