#include "cli/send_program.hpp"

#include "cli/command_line_run.hpp"
#include "cli/exit_status.hpp"
#include "engine/send/autosave_dialogue.hpp"
#include "engine/send/program_check.hpp"
#include "engine/send/xmodem_sender.hpp"
#include "platform/input_read.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/serial_port.hpp"
#include "platform/system_path.hpp"

#include <functional>
#include <memory>

namespace dz {

namespace {

Text counted(std::size_t count, TextView unit) {
    return decimalText(count) + u" " + Text(unit) + (count == 1 ? u"" : u"s");
}

// The program's bytes, or none when it cannot be sent, which is then told.
std::optional<std::vector<std::uint8_t>> readProgram(const std::string& argument,
                                                     Messages& messages) {
    InputBytes bytes =
        platform::readInput(platform::argumentPath(argument), {}, platform::InputHolding::Copy);
    if (!bytes.outcome.ok()) {
        messages.aboutFile(argument, bytes.outcome.reason());
        return std::nullopt;
    }
    if (bytes.bytes().empty()) {
        messages.aboutFile(argument, u"the program is empty; nothing was sent");
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes.bytes().begin(), bytes.bytes().end());
}

// Whether the program may go as it is: what the interpreter cannot take is
// told, one line for each kind, and stops the send unless forced. A byte
// order mark is left out.
bool fitForSending(const std::string& argument, std::vector<std::uint8_t>& program,
                   const SendSettings& settings, Messages& messages) {
    ProgramCheck check = checkProgram(program, settings.lineLength);
    if (check.notText) {
        messages.aboutFile(argument, *check.notText + u"; nothing was sent");
        return false;
    }
    if (check.byteOrderMark != 0) {
        program.erase(program.begin(),
                      program.begin() + static_cast<std::ptrdiff_t>(check.byteOrderMark));
        messages.aboutDone(argument, u"the byte order mark at its start is left out");
    }
    // Sent anyway, they are no failure, which alone --quiet keeps.
    for (const Text& problem : check.problems) {
        if (settings.force) {
            messages.aboutDone(argument, problem);
        } else {
            messages.aboutFile(argument, problem);
        }
    }
    if (!check.problems.empty() && !settings.force) {
        messages.aboutFile(argument, u"nothing was sent; --force sends it as it is");
        return false;
    }
    return true;
}

// The progress line: the blocks or lines sent, and once the send has gone
// for a few seconds its rate and the time left; during a long wait, what
// is waited for.
class ProgressLine {
  public:
    ProgressLine(const std::string& port, TextView unit, bool shown, Messages& messages,
                 const std::function<std::int64_t()>& clock)
        : port_(port), unit_(unit), shown_(shown), messages_(messages), clock_(clock),
          began_(clock()) {}

    void advance(const SendProgress& progress) {
        if (!shown_ || progress.total == 0) {
            return;
        }
        Text counted = Text(unit_) + u" " + decimalText(progress.done) + u" of " +
                       decimalText(progress.total) + u" (" +
                       decimalText(progress.done * 100 / progress.total) + u"%)";
        std::int64_t elapsed = clock_() - began_;
        if (elapsed >= rateAfterMilliseconds && progress.bytesDone > 0) {
            std::uint64_t perSecond =
                progress.bytesDone * 1000 / static_cast<std::uint64_t>(elapsed);
            std::uint64_t left = progress.bytesTotal - progress.bytesDone;
            counted += u", " + decimalText(perSecond) + u" bytes/s, " +
                       decimalText(perSecond == 0 ? 0 : (left + perSecond - 1) / perSecond) +
                       u" s left";
        }
        show(counted);
    }

    // The step names the block or line it waits for.
    void wait(TextView step, int waitedMilliseconds) {
        if (shown_) {
            show(u"waiting " + decimalText(static_cast<std::uint64_t>(waitedMilliseconds) / 1000) +
                 u" s for " + Text(step));
        }
    }

  private:
    // Before then a rate says little.
    static constexpr std::int64_t rateAfterMilliseconds = 3000;
    // A line that wraps on the terminal could not be rewritten in place.
    static constexpr std::size_t columns = 79;

    void show(Text message) {
        std::size_t prefix = Messages::fileLine(port_, u"").size() - 1;
        std::size_t room = columns > prefix ? columns - prefix : 0;
        if (message.size() > room) {
            message.resize(room);
        }
        messages_.progress(port_, message);
    }

    const std::string& port_;
    TextView unit_;
    bool shown_;
    Messages& messages_;
    const std::function<std::int64_t()>& clock_;
    std::int64_t began_;
};

} // namespace

int sendProgram(const std::string& programArgument, const SendSettings& settings,
                const CliEnvironment& environment, Messages& messages) {
    std::optional<std::vector<std::uint8_t>> program = readProgram(programArgument, messages);
    if (!program || !fitForSending(programArgument, *program, settings, messages)) {
        return failure;
    }
    platform::OpenedPort opened =
        platform::openSerialPort(platform::argumentPath(settings.port), settings.baud);
    if (!opened.line) {
        messages.aboutFile(settings.port, opened.outcome.reason());
        return failure;
    }
    std::unique_ptr<SerialLine> line = std::move(opened.line);
    platform::catchInterrupts();
    bool xmodem = settings.method == SendMethod::Xmodem;
    const TextView unit = xmodem ? u"block" : u"line";
    std::size_t total = 0;
    SendWatch watch;
    watch.interrupted = platform::interruptCaught;
    ProgressLine shown(settings.port, unit, platform::isTerminal(environment.err), messages,
                       watch.clock);
    watch.progress = [&](const SendProgress& progress) {
        total = progress.total;
        shown.advance(progress);
    };
    watch.waiting = [&](TextView step, int waited) { shown.wait(step, waited); };
    SendPacing pacing;
    pacing.baud = settings.baud;
    pacing.answerMilliseconds = settings.timeoutSeconds * 1000;
    pacing.saveMilliseconds = 2 * pacing.answerMilliseconds;
    Outcome sent = xmodem ? sendByXmodem(*line, *program, settings.receiveCommand, pacing, watch)
                          : sendByAutosave(*line, *program, pacing, watch);
    messages.clearProgress();
    if (!sent.ok()) {
        messages.aboutFile(settings.port, sent.reason());
        return failure;
    }
    messages.aboutDone(programArgument, u"sent to " + fromUtf8(settings.port) + u": " +
                                            counted(total, unit) +
                                            (xmodem ? u" by XMODEM" : u" by AUTOSAVE"));
    return 0;
}

} // namespace dz
