#include "engine/send/console_input.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

constexpr std::uint8_t carriageReturn = '\r';
constexpr std::uint8_t lineFeed = '\n';
constexpr std::uint8_t breakKey = 0x03;
constexpr std::size_t tailBytes = 256;
constexpr std::size_t shownCharacters = 60;

bool isText(std::uint8_t byte) {
    return (byte >= ' ' && byte < 0x7F) || byte == carriageReturn || byte == lineFeed ||
           byte == '\t' || byte == '\b';
}

bool saysError(std::string_view line) {
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower.find("error") != std::string::npos;
}

// Whether `echoed` is `sent` as a console echoes it: byte for byte, except
// that a tab may come back as blanks and a byte above 0x7F as "?".
bool sameText(std::string_view sent, std::string_view echoed) {
    std::size_t at = 0;
    for (char c : sent) {
        if (c == '\t' && at < echoed.size() && echoed[at] == ' ') {
            while (at < echoed.size() && echoed[at] == ' ') {
                ++at;
            }
            continue;
        }
        bool high = static_cast<unsigned char>(c) > 0x7F;
        if (at == echoed.size() || (echoed[at] != c && !(high && echoed[at] == '?'))) {
            return false;
        }
        ++at;
    }
    return at == echoed.size();
}

bool echoes(std::string_view sent, std::string_view line) {
    constexpr std::string_view prompt = "> ";
    return sameText(sent, line) ||
           (line.starts_with(prompt) && sameText(sent, line.substr(prompt.size())));
}

// One line of the console as its bytes come: CR, LF and CR LF each end one.
class LineReader {
  public:
    // The byte ends a line.
    bool add(std::uint8_t byte) {
        bool afterReturn = afterReturn_;
        afterReturn_ = byte == carriageReturn;
        if (byte == lineFeed && afterReturn) {
            return false;
        }
        if (byte == carriageReturn || byte == lineFeed) {
            return true;
        }
        text_ += static_cast<char>(byte);
        return false;
    }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
    bool afterReturn_ = false;
};

// What a line of the console is to the step that waits.
enum class Verdict { Wait, Done, Wrong };

// Reads the console until `judge` says of a whole line (ended) or of the
// line so far that it is the answer, or of a whole line that it is a wrong
// one: the interpreter's refusal when it says "error", else `wrong`'s reason.
template <typename Judge, typename Wrong>
ConsoleAnswer awaitLine(ConsoleInput& input, int quietMilliseconds, TextView step, Judge judge,
                        Wrong wrong) {
    input.beginStep(step, quietMilliseconds);
    LineReader line;
    for (;;) {
        std::uint8_t byte = 0;
        Arrival arrival = input.next(byte, quietMilliseconds);
        if (arrival != Arrival::Byte) {
            return {arrival, Outcome::failure(unanswered(input, arrival, quietMilliseconds))};
        }
        bool whole = line.add(byte);
        Verdict verdict = judge(line.text(), whole);
        if (verdict == Verdict::Done) {
            return {};
        }
        if (whole) {
            if (std::optional<Text> refused = refusal(line.text())) {
                return {Arrival::Byte, Outcome::failure(*refused)};
            }
            if (verdict == Verdict::Wrong) {
                return {Arrival::Byte, Outcome::failure(wrong(line.text()))};
            }
            line.clear();
        }
    }
}

} // namespace

void ConsoleInput::beginStep(TextView step, int quietMilliseconds) {
    step_ = Text(step);
    stepBegan_ = watch_.clock();
    stepEnd_ = stepBegan_ + 2 * static_cast<std::int64_t>(quietMilliseconds);
    shownSeconds_ = 0;
    heardBytes_ = 0;
    heardNoise_ = 0;
    heardTail_.clear();
}

Arrival ConsoleInput::fill(int milliseconds) {
    if (interrupted()) {
        return Arrival::Interrupted;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    Outcome read = line_.read(pending_, milliseconds);
    if (!read.ok()) {
        failure_ = read;
        return Arrival::Failed;
    }
    for (std::uint8_t byte : pending_) {
        ++heardBytes_;
        heardNoise_ += isText(byte) ? 0 : 1;
        heardTail_ += static_cast<char>(byte);
    }
    if (heardTail_.size() > tailBytes) {
        heardTail_.erase(0, heardTail_.size() - tailBytes);
    }
    everHeard_ = everHeard_ || !pending_.empty();
    return pending_.empty() ? Arrival::Quiet : Arrival::Byte;
}

Arrival ConsoleInput::next(std::uint8_t& byte, int quietMilliseconds) {
    int quiet = 0;
    while (taken_ == pending_.size()) {
        std::int64_t now = watch_.clock();
        if (now >= stepEnd_) {
            return Arrival::Overdue;
        }
        if (quiet >= quietMilliseconds) {
            return interrupted() ? Arrival::Interrupted : Arrival::Quiet;
        }
        int waited = static_cast<int>(now - stepBegan_);
        if (waited >= (shownSeconds_ + 1) * 1000) {
            shownSeconds_ = waited / 1000;
            watch_.waiting(step_, waited);
        }
        Arrival arrival = fill(std::min(pacing_.sliceMilliseconds, quietMilliseconds - quiet));
        if (arrival == Arrival::Failed || arrival == Arrival::Interrupted) {
            return arrival;
        }
        quiet += pacing_.sliceMilliseconds;
    }
    byte = pending_[taken_++];
    return Arrival::Byte;
}

bool ConsoleInput::more() {
    return taken_ < pending_.size() || fill(pacing_.sliceMilliseconds) == Arrival::Byte;
}

std::optional<std::uint8_t> ConsoleInput::peek() {
    return more() ? std::optional(pending_[taken_]) : std::nullopt;
}

void ConsoleInput::discard() {
    taken_ = pending_.size();
}

bool ConsoleInput::garbled() const {
    return heardBytes_ >= 4 && heardNoise_ * 4 > heardBytes_;
}

std::string ConsoleInput::lastLine() const {
    std::string last;
    std::string current;
    for (char c : heardTail_) {
        if (c == '\r' || c == '\n') {
            last = current.empty() ? last : current;
            current.clear();
        } else if (static_cast<unsigned char>(c) >= ' ' && static_cast<unsigned char>(c) < 0x7F) {
            current += c;
        }
    }
    last = current.empty() ? last : current;
    return last.size() > shownCharacters ? last.substr(0, shownCharacters) + "..." : last;
}

std::optional<Text> refusal(std::string_view line) {
    return saysError(line) ? std::optional(u"the interpreter answered " + quotedLine(line))
                           : std::nullopt;
}

Text quotedLine(std::string_view line) {
    std::string shown;
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= ' ') {
            shown += c;
        }
    }
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return u"\"" + widenLatin1(shown) + u"\"";
}

Text noAnswer(int quietMilliseconds, TextView step) {
    int seconds = (quietMilliseconds + 999) / 1000;
    return u"no answer within " + widenLatin1(std::to_string(seconds)) +
           (seconds == 1 ? u" second" : u" seconds") + u" while waiting for " + Text(step);
}

Text unanswered(const ConsoleInput& input, Arrival arrival, int quietMilliseconds) {
    const Text& step = input.step();
    switch (arrival) {
    case Arrival::Failed:
        return input.failure().reason() + u" while waiting for " + step;
    case Arrival::Interrupted:
        return u"interrupted while waiting for " + step;
    default:
        break;
    }
    if (input.garbled() && input.pacing().baud != 0) {
        return u"no sensible answer at " + decimalText(input.pacing().baud) +
               u" baud while waiting for " + step + u": is the speed right?";
    }
    if (arrival == Arrival::Overdue) {
        std::string last = input.lastLine();
        return noAnswer(2 * quietMilliseconds, step) + u": the board kept talking" +
               (last.empty() ? Text() : u" (last \"" + widenLatin1(last) + u"\")");
    }
    return noAnswer(quietMilliseconds, step);
}

ConsoleAnswer awaitEcho(ConsoleInput& input, std::string_view sent, int quietMilliseconds,
                        TextView step) {
    const std::string expected(sent);
    return awaitLine(
        input, quietMilliseconds, step,
        [&](const std::string& text, bool whole) {
            if (!whole || (text.empty() && !expected.empty())) {
                return Verdict::Wait;
            }
            return echoes(expected, text) ? Verdict::Done : Verdict::Wrong;
        },
        [&](const std::string& text) {
            return Text(step) + u" differs from what was sent: sent " + quotedLine(expected) +
                   u", echoed " + quotedLine(text);
        });
}

ConsoleAnswer awaitPrompt(ConsoleInput& input, int quietMilliseconds, TextView step) {
    return awaitLine(
        input, quietMilliseconds, step,
        [&](const std::string& text, bool whole) {
            return !whole && text.starts_with(">") && !input.more() ? Verdict::Done : Verdict::Wait;
        },
        [](const std::string&) { return Text(); });
}

Text backToPrompt(ConsoleInput& input) {
    input.heedInterrupts(false);
    input.discard();
    const std::uint8_t breakAndReturn[] = {breakKey, carriageReturn};
    Text state = u"the board did not come back to its prompt after Ctrl-C";
    if (Outcome written = input.line().write(breakAndReturn); !written.ok()) {
        state = u"Ctrl-C could not be sent to the board: " + written.reason();
    } else {
        for (;;) {
            ConsoleAnswer prompt =
                awaitPrompt(input, input.pacing().answerMilliseconds, u"the prompt after Ctrl-C");
            if (prompt.outcome.ok()) {
                state = u"the board is at its prompt";
            }
            // An error line on the way is the end of what failed.
            if (prompt.outcome.ok() || prompt.arrival != Arrival::Byte) {
                break;
            }
        }
    }
    input.heedInterrupts(true);
    return state;
}

} // namespace dz
