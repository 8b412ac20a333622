#include "engine/send/autosave_dialogue.hpp"

#include "engine/send/console_input.hpp"

namespace dz {

namespace {

constexpr std::uint8_t breakKey = 0x03;
constexpr std::uint8_t endOfText = 0x1A; // Ctrl-Z

Outcome typed(SerialLine& line, std::string_view text, bool withReturn, TextView what) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (withReturn) {
        bytes.push_back('\r');
    }
    Outcome written = line.write(bytes);
    return written.ok() ? written
                        : Outcome::failure(written.reason() + u" while sending " + Text(what));
}

// The outcome of a step that did not get its answer, once the board is back
// at its prompt: Ctrl-C ends AUTOSAVE without keeping its lines, so that a
// part of the program, or a damaged one, never replaces the board's.
Outcome stopped(ConsoleInput& input, const ConsoleAnswer& answer, TextView where, bool inAutosave) {
    if (answer.arrival == Arrival::Failed) {
        return answer.outcome;
    }
    Text reason = answer.arrival == Arrival::Interrupted ? u"interrupted " + Text(where)
                                                         : answer.outcome.reason();
    if (!inAutosave && !input.everHeard()) {
        return Outcome::failure(reason);
    }
    Text state = backToPrompt(input);
    if (inAutosave) {
        state = u"Ctrl-C ended AUTOSAVE, keeping none of its lines; " + state;
    }
    return Outcome::failure(reason + u"; " + state);
}

} // namespace

std::vector<std::string> programLines(std::span<const std::uint8_t> program) {
    std::vector<std::string> lines;
    std::string current;
    bool afterReturn = false;
    for (std::uint8_t byte : program) {
        if (byte == '\n' && afterReturn) {
            afterReturn = false;
            continue;
        }
        afterReturn = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current += static_cast<char>(byte);
        }
    }
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

Outcome sendByAutosave(SerialLine& line, std::span<const std::uint8_t> program,
                       const SendPacing& pacing, const SendWatch& watch) {
    ConsoleInput input(line, pacing, watch);
    const std::uint8_t breakAndReturn[] = {breakKey, '\r'};
    if (Outcome written = line.write(breakAndReturn); !written.ok()) {
        return Outcome::failure(written.reason() + u" while sending Ctrl-C");
    }
    ConsoleAnswer prompt =
        awaitPrompt(input, pacing.answerMilliseconds, u"the prompt after Ctrl-C");
    if (!prompt.outcome.ok()) {
        return stopped(input, prompt, u"before AUTOSAVE", false);
    }
    if (Outcome written = typed(line, "AUTOSAVE", true, u"AUTOSAVE"); !written.ok()) {
        return written;
    }
    ConsoleAnswer started =
        awaitEcho(input, "AUTOSAVE", pacing.answerMilliseconds, u"the echo of AUTOSAVE");
    if (!started.outcome.ok()) {
        return stopped(input, started, u"at AUTOSAVE", true);
    }
    std::vector<std::string> lines = programLines(program);
    SendProgress progress{0, lines.size(), 0, 0};
    for (const std::string& text : lines) {
        progress.bytesTotal += text.size() + 1;
    }
    for (std::size_t index = 0; index < lines.size(); ++index) {
        Text where = u"line " + decimalText(index + 1) + u" of " + decimalText(lines.size());
        if (Outcome written = typed(line, lines[index], true, where); !written.ok()) {
            return written;
        }
        ConsoleAnswer echo =
            awaitEcho(input, lines[index], pacing.answerMilliseconds, u"the echo of " + where);
        if (!echo.outcome.ok()) {
            return stopped(input, echo, u"at " + where, true);
        }
        progress.done = index + 1;
        progress.bytesDone += lines[index].size() + 1;
        watch.progress(progress);
    }
    const std::uint8_t end[] = {endOfText};
    if (Outcome written = line.write(end); !written.ok()) {
        return Outcome::failure(written.reason() + u" while sending Ctrl-Z");
    }
    ConsoleAnswer saved =
        awaitPrompt(input, pacing.saveMilliseconds, u"the prompt after Ctrl-Z (the program saved)");
    if (saved.outcome.ok() || saved.arrival == Arrival::Failed) {
        return saved.outcome;
    }
    Text reason = saved.arrival == Arrival::Interrupted
                      ? Text(u"interrupted while the interpreter saved the program")
                      : saved.outcome.reason();
    return Outcome::failure(reason + u"; " + backToPrompt(input));
}

} // namespace dz
