#pragma once

#include "engine/base/outcome.hpp"
#include "engine/send/serial_line.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// What a wait for the console came to. Overdue: bytes kept coming, but not
// the answer, for the step's whole time.
enum class Arrival { Byte, Quiet, Overdue, Interrupted, Failed };

// The bytes from the interpreter one at a time, with the time the line has
// been quiet counted in slices, so that an interrupt is seen within one.
// Each step that waits for an answer begins with `beginStep`, which starts
// its overall time and what it has heard.
class ConsoleInput {
  public:
    ConsoleInput(SerialLine& line, const SendPacing& pacing, const SendWatch& watch)
        : line_(line), pacing_(pacing), watch_(watch) {}

    void beginStep(TextView step, int quietMilliseconds);
    // The next byte, once at most `quietMilliseconds` have passed without one.
    Arrival next(std::uint8_t& byte, int quietMilliseconds);
    // Whether more bytes are already waiting or come within one slice.
    bool more();
    // The next byte without taking it, when one is waiting or comes within
    // one slice.
    std::optional<std::uint8_t> peek();
    // Drops what has come and not been taken.
    void discard();
    // Whether an interrupt ends a wait: not while the board is brought back
    // to its prompt after one.
    void heedInterrupts(bool heed) { heedInterrupts_ = heed; }

    // Why the line failed, after Arrival::Failed.
    const Outcome& failure() const { return failure_; }
    const SendPacing& pacing() const { return pacing_; }
    SerialLine& line() { return line_; }
    const Text& step() const { return step_; }
    // Whether anything at all came from the board since the port was opened.
    bool everHeard() const { return everHeard_; }
    // Whether what the step heard was mostly not text, as when the line runs
    // at another speed than the board.
    bool garbled() const;
    // The last line of text the step heard, for a board that kept talking.
    std::string lastLine() const;

  private:
    Arrival fill(int milliseconds);
    bool interrupted() const { return heedInterrupts_ && watch_.interrupted(); }

    SerialLine& line_;
    const SendPacing& pacing_;
    const SendWatch& watch_;
    std::vector<std::uint8_t> pending_;
    std::size_t taken_ = 0;
    Outcome failure_ = Outcome::success();
    bool heedInterrupts_ = true;
    bool everHeard_ = false;
    Text step_;
    std::int64_t stepEnd_ = 0;
    std::int64_t stepBegan_ = 0;
    int shownSeconds_ = 0;
    std::size_t heardBytes_ = 0;
    std::size_t heardNoise_ = 0;
    std::string heardTail_; // the step's last bytes
};

// A console answer, or why there was none: the line's failure, the
// interpreter's error line, a wrong echo, quiet, a board that kept talking
// or an interrupt, named after the step that waited.
struct ConsoleAnswer {
    Arrival arrival = Arrival::Byte; // Byte: the answer came, or the refusal
    Outcome outcome = Outcome::success();
};

// Waits for the interpreter's echo of `sent`: the first line that is not
// empty, which must be `sent` itself (after a prompt "> " at the most; a
// tab may come back as blanks). A line holding "error" that is not the echo
// is the interpreter's refusal; any other is a wrong echo.
ConsoleAnswer awaitEcho(ConsoleInput& input, std::string_view sent, int quietMilliseconds,
                        TextView step);

// Waits for the prompt: a line begun with ">" after which the interpreter
// falls quiet. Error lines before it end the wait, as above.
ConsoleAnswer awaitPrompt(ConsoleInput& input, int quietMilliseconds, TextView step);

// Brings the board back to its prompt after a failed step: Ctrl-C and a
// return, then the prompt waited for, error lines aside. The clause that
// says where the board was left, "the board is at its prompt" or not.
Text backToPrompt(ConsoleInput& input);

// The interpreter's refusal when a line of its console says "error": the
// line quoted.
std::optional<Text> refusal(std::string_view line);

// The line as it stands in a message: its printable bytes between quotes.
Text quotedLine(std::string_view line);

// The line "no answer within N seconds while waiting for STEP".
Text noAnswer(int quietMilliseconds, TextView step);

// Why a wait ended without its answer: the step, and the likely cause.
Text unanswered(const ConsoleInput& input, Arrival arrival, int quietMilliseconds);

} // namespace dz
