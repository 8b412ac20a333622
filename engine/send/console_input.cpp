#include "engine/send/console_input.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

constexpr std::uint8_t carriageReturn = '\r';
constexpr std::uint8_t lineFeed = '\n';

// The text with blanks and control characters left out: an interpreter may
// echo a tab as blanks, or put a line's end and a prompt around it.
std::string visible(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (static_cast<unsigned char>(c) > ' ') {
            kept += c;
        }
    }
    return kept;
}

bool saysError(std::string_view line) {
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower.find("error") != std::string::npos;
}

Text quoted(std::string_view line) {
    std::string shown;
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= ' ') {
            shown += c;
        }
    }
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return u"the interpreter answered \"" + widenLatin1(shown) + u"\"";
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

ConsoleAnswer ended(const ConsoleInput& input, Arrival arrival, int quietMilliseconds,
                    TextView step) {
    if (arrival == Arrival::Failed) {
        return {arrival, input.failure()};
    }
    if (arrival == Arrival::Interrupted) {
        return {arrival, Outcome::failure(u"interrupted")};
    }
    return {arrival, Outcome::failure(noAnswer(quietMilliseconds, step))};
}

} // namespace

Arrival ConsoleInput::fill(int milliseconds) {
    if (watch_.interrupted()) {
        return Arrival::Interrupted;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    Outcome read = line_.read(pending_, milliseconds);
    if (!read.ok()) {
        failure_ = read;
        return Arrival::Failed;
    }
    return pending_.empty() ? Arrival::Quiet : Arrival::Byte;
}

Arrival ConsoleInput::next(std::uint8_t& byte, int quietMilliseconds) {
    int quiet = 0;
    while (taken_ == pending_.size()) {
        if (quiet >= quietMilliseconds) {
            return watch_.interrupted() ? Arrival::Interrupted : Arrival::Quiet;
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

std::optional<Text> refusal(std::string_view line) {
    return saysError(line) ? std::optional(quoted(line)) : std::nullopt;
}

void ConsoleInput::discard() {
    taken_ = pending_.size();
}

Text noAnswer(int quietMilliseconds, TextView step) {
    int seconds = (quietMilliseconds + 999) / 1000;
    return u"no answer within " + widenLatin1(std::to_string(seconds)) +
           (seconds == 1 ? u" second" : u" seconds") + u" while waiting for " + Text(step);
}

namespace {

// Reads the console until `done` says so of a whole line (ended) or of the
// line so far; a whole line that says "error" and is not done ends the
// wait as the interpreter's refusal.
template <typename Done>
ConsoleAnswer awaitLine(ConsoleInput& input, int quietMilliseconds, TextView step, Done done) {
    LineReader line;
    for (;;) {
        std::uint8_t byte = 0;
        Arrival arrival = input.next(byte, quietMilliseconds);
        if (arrival != Arrival::Byte) {
            return ended(input, arrival, quietMilliseconds, step);
        }
        bool whole = line.add(byte);
        if (done(line.text(), whole)) {
            return {};
        }
        if (whole) {
            if (std::optional<Text> refused = refusal(line.text())) {
                return {Arrival::Byte, Outcome::failure(*refused)};
            }
            line.clear();
        }
    }
}

} // namespace

ConsoleAnswer awaitEcho(ConsoleInput& input, std::string_view sent, int quietMilliseconds,
                        TextView step) {
    const std::string expected = visible(sent);
    return awaitLine(input, quietMilliseconds, step, [&](const std::string& text, bool whole) {
        return whole && visible(text).ends_with(expected);
    });
}

ConsoleAnswer awaitPrompt(ConsoleInput& input, int quietMilliseconds, TextView step) {
    return awaitLine(input, quietMilliseconds, step, [&](const std::string& text, bool whole) {
        return !whole && text.starts_with(">") && !input.more();
    });
}

} // namespace dz
