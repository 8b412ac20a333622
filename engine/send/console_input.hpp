#pragma once

#include "engine/outcome.hpp"
#include "engine/send/serial_line.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// What a wait for the console came to.
enum class Arrival { Byte, Quiet, Interrupted, Failed };

// The bytes from the interpreter one at a time, with the time the line has
// been quiet counted in slices, so that an interrupt is seen within one.
class ConsoleInput {
  public:
    ConsoleInput(SerialLine& line, const SendPacing& pacing, const SendWatch& watch)
        : line_(line), pacing_(pacing), watch_(watch) {}

    // The next byte, once at most `quietMilliseconds` have passed without one.
    Arrival next(std::uint8_t& byte, int quietMilliseconds);
    // Whether more bytes are already waiting or come within one slice.
    bool more();
    // The next byte without taking it, when one is waiting or comes within
    // one slice.
    std::optional<std::uint8_t> peek();
    // Drops what has come and not been taken.
    void discard();
    // Why the line failed, after Arrival::Failed.
    const Outcome& failure() const { return failure_; }
    const SendPacing& pacing() const { return pacing_; }

  private:
    Arrival fill(int milliseconds);

    SerialLine& line_;
    const SendPacing& pacing_;
    const SendWatch& watch_;
    std::vector<std::uint8_t> pending_;
    std::size_t taken_ = 0;
    Outcome failure_ = Outcome::success();
};

// A console answer, or why there was none: the line's failure, the
// interpreter's error line, quiet or an interrupt, named after the step that
// waited.
struct ConsoleAnswer {
    Arrival arrival = Arrival::Byte; // Byte: the answer came
    Outcome outcome = Outcome::success();
};

// Waits for the interpreter's echo of `sent`: a line that ends with its
// text (blanks aside; a prompt may stand before it). A line holding "error"
// that is not the echo ends the wait as the interpreter's refusal.
ConsoleAnswer awaitEcho(ConsoleInput& input, std::string_view sent, int quietMilliseconds,
                        TextView step);

// Waits for the prompt: a line begun with ">" after which the interpreter
// falls quiet. Error lines before it end the wait, as above.
ConsoleAnswer awaitPrompt(ConsoleInput& input, int quietMilliseconds, TextView step);

// The interpreter's refusal when a line of its console says "error": the
// line quoted.
std::optional<Text> refusal(std::string_view line);

// The line "no answer within N seconds while waiting for STEP".
Text noAnswer(int quietMilliseconds, TextView step);

} // namespace dz
