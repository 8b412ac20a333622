#pragma once

#include "engine/outcome.hpp"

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

// How long the dialogues wait, and how often they try again. Each wait
// counts the time since the last byte that came.
struct SendPacing {
    int answerMilliseconds = 5000; // an echo, an acknowledgement, the receiver's start
    int saveMilliseconds = 10000;  // the prompt after the program was stored
    int sliceMilliseconds = 100;   // how often an interrupt is looked for
    int tries = 10;                // sending one XMODEM block or the end
};

// What a send tells and asks while it runs.
struct SendWatch {
    std::function<bool()> interrupted = [] { return false; };
    // Blocks or lines sent so far, of how many.
    std::function<void(std::size_t done, std::size_t total)> progress = [](std::size_t,
                                                                           std::size_t) {};
};

} // namespace dz
