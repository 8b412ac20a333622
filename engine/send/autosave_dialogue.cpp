#include "engine/send/autosave_dialogue.hpp"

#include "engine/send/console_input.hpp"

namespace dz {

namespace {

constexpr std::uint8_t breakKey = 0x03;
constexpr std::uint8_t endOfText = 0x1A; // Ctrl-Z

Outcome typed(SerialLine& line, std::string_view text, bool withReturn) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (withReturn) {
        bytes.push_back('\r');
    }
    return line.write(bytes);
}

// The outcome of a step that did not get its answer: an interrupt stops
// AUTOSAVE, so that a part of the program is never kept.
Outcome stopped(SerialLine& line, const ConsoleAnswer& answer, TextView where) {
    if (answer.arrival == Arrival::Interrupted) {
        const std::uint8_t stop[] = {breakKey};
        line.write(stop);
        return Outcome::failure(u"interrupted " + Text(where) + u"; AUTOSAVE was stopped");
    }
    return answer.outcome;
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
        return written;
    }
    ConsoleAnswer prompt =
        awaitPrompt(input, pacing.answerMilliseconds, u"the prompt after Ctrl-C");
    if (!prompt.outcome.ok()) {
        return stopped(line, prompt, u"before AUTOSAVE");
    }
    if (Outcome written = typed(line, "AUTOSAVE", true); !written.ok()) {
        return written;
    }
    ConsoleAnswer started =
        awaitEcho(input, "AUTOSAVE", pacing.answerMilliseconds, u"the echo of AUTOSAVE");
    if (!started.outcome.ok()) {
        return stopped(line, started, u"at AUTOSAVE");
    }
    std::vector<std::string> lines = programLines(program);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (Outcome written = typed(line, lines[index], true); !written.ok()) {
            return written;
        }
        Text where = u"line " + decimalText(index + 1) + u" of " + decimalText(lines.size());
        ConsoleAnswer echo =
            awaitEcho(input, lines[index], pacing.answerMilliseconds, u"the echo of " + where);
        if (!echo.outcome.ok()) {
            return stopped(line, echo, u"at " + where);
        }
        watch.progress(index + 1, lines.size());
    }
    const std::uint8_t end[] = {endOfText};
    if (Outcome written = line.write(end); !written.ok()) {
        return written;
    }
    ConsoleAnswer saved =
        awaitPrompt(input, pacing.saveMilliseconds, u"the prompt after Ctrl-Z (the program saved)");
    return saved.arrival == Arrival::Interrupted
               ? Outcome::failure(u"interrupted while the interpreter saved the program")
               : saved.outcome;
}

} // namespace dz
