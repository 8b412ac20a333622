#include "cli/send_program.hpp"

#include "cli/command_line_run.hpp"
#include "engine/send/autosave_dialogue.hpp"
#include "engine/send/xmodem_sender.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/serial_port.hpp"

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

} // namespace

int sendProgram(const std::string& programArgument, const SendSettings& settings,
                const CliEnvironment& environment, Messages& messages) {
    std::optional<std::vector<std::uint8_t>> program = readProgram(programArgument, messages);
    if (!program) {
        return failure;
    }
    Outcome opened = Outcome::success();
    std::unique_ptr<SerialLine> line =
        platform::openSerialPort(platform::argumentPath(settings.port), settings.baud, opened);
    if (!line) {
        messages.aboutFile(settings.port, opened.reason());
        return failure;
    }
    platform::catchInterrupts();
    bool xmodem = settings.method == SendMethod::Xmodem;
    const TextView unit = xmodem ? u"block" : u"line";
    std::size_t total = 0;
    SendWatch watch;
    watch.interrupted = platform::interruptCaught;
    bool shown = platform::isTerminal(environment.err);
    watch.progress = [&](std::size_t done, std::size_t all) {
        total = all;
        if (shown) {
            messages.progress(settings.port, Text(unit) + u" " + decimalText(done) + u" of " +
                                                 decimalText(all) + u" (" +
                                                 decimalText(done * 100 / all) + u"%)");
        }
    };
    SendPacing pacing;
    Outcome sent = xmodem ? sendByXmodem(*line, *program, settings.receiveCommand, pacing, watch)
                          : sendByAutosave(*line, *program, pacing, watch);
    messages.clearProgress();
    if (!sent.ok()) {
        messages.aboutFile(settings.port, sent.reason());
        return failure;
    }
    messages.aboutFile(programArgument, u"sent to " + fromUtf8(settings.port) + u": " +
                                            counted(total, unit) +
                                            (xmodem ? u" by XMODEM" : u" by AUTOSAVE"));
    return 0;
}

} // namespace dz
