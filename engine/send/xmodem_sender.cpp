#include "engine/send/xmodem_sender.hpp"

#include "engine/send/console_input.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace dz {

namespace {

constexpr std::uint8_t startOfBlock = 0x01; // SOH
constexpr std::uint8_t endOfTransfer = 0x04;
constexpr std::uint8_t acknowledged = 0x06;
constexpr std::uint8_t refused = 0x15; // NAK
constexpr std::uint8_t cancel = 0x18;  // CAN
constexpr std::uint8_t askForCrc = 'C';
constexpr std::uint8_t padding = 0x1A; // Ctrl-Z
constexpr std::uint8_t breakKey = 0x03;
constexpr std::size_t blockSize = 128;

enum class Check { Sum, Crc };

std::vector<std::uint8_t> blockPacket(std::span<const std::uint8_t> program, std::size_t index,
                                      Check check) {
    std::vector<std::uint8_t> packet;
    auto number = static_cast<std::uint8_t>(index + 1);
    packet.push_back(startOfBlock);
    packet.push_back(number);
    packet.push_back(static_cast<std::uint8_t>(0xFF - number));
    std::size_t begin = index * blockSize;
    std::size_t end = std::min(program.size(), begin + blockSize);
    packet.insert(packet.end(), program.begin() + begin, program.begin() + end);
    packet.resize(3 + blockSize, padding);
    std::span<const std::uint8_t> data(packet.data() + 3, blockSize);
    if (check == Check::Crc) {
        std::uint16_t crc = xmodemCrc(data);
        packet.push_back(static_cast<std::uint8_t>(crc >> 8));
        packet.push_back(static_cast<std::uint8_t>(crc));
    } else {
        std::uint8_t sum = 0;
        for (std::uint8_t byte : data) {
            sum = static_cast<std::uint8_t>(sum + byte);
        }
        packet.push_back(sum);
    }
    return packet;
}

// What the receiver said to a block or to the end. Answered: the
// interpreter's error line came instead.
enum class Reply {
    Acknowledged,
    Refused,
    Quiet,
    Overdue,
    Cancelled,
    Answered,
    Interrupted,
    Failed
};

class Transfer {
  public:
    Transfer(SerialLine& line, const SendPacing& pacing, const SendWatch& watch)
        : line_(line), input_(line, pacing, watch), pacing_(pacing) {}

    ConsoleInput& input() { return input_; }

    Outcome write(std::span<const std::uint8_t> bytes, TextView what) {
        Outcome written = line_.write(bytes);
        return written.ok() ? written
                            : Outcome::failure(written.reason() + u" while sending " + Text(what));
    }

    // The receiver's answer to what was just sent. Bytes that are none of
    // its answers are line noise and skipped, and so is a "C" the receiver
    // sent again before it saw the first block; a line of text that says
    // "error" is the interpreter's.
    Reply reply(TextView step) {
        input_.beginStep(step, pacing_.answerMilliseconds);
        std::string text;
        bool lastWasCancel = false; // the receiver cancels with two CAN; one may be noise
        for (;;) {
            std::uint8_t byte = 0;
            Arrival arrival = input_.next(byte, pacing_.answerMilliseconds);
            switch (arrival) {
            case Arrival::Byte:
                break;
            case Arrival::Quiet:
                return Reply::Quiet;
            case Arrival::Overdue:
                return Reply::Overdue;
            case Arrival::Interrupted:
                return Reply::Interrupted;
            case Arrival::Failed:
                return Reply::Failed;
            }
            if (byte == acknowledged) {
                return Reply::Acknowledged;
            }
            if (byte == refused) {
                return Reply::Refused;
            }
            bool afterCancel = lastWasCancel;
            lastWasCancel = byte == cancel;
            if (byte == cancel && afterCancel) {
                return Reply::Cancelled;
            }
            if (byte == '\r' || byte == '\n') {
                if (std::optional<Text> answer = refusal(text)) {
                    answer_ = *answer;
                    return Reply::Answered;
                }
                text.clear();
            } else if (byte >= ' ' && byte < 0x7F) {
                text += static_cast<char>(byte);
            }
        }
    }

    // Tells the receiver that the transfer ends here.
    void abandon() {
        const std::uint8_t cancels[] = {cancel, cancel};
        line_.write(cancels);
    }

    // A failure, once the receiver was told when it still listens and the
    // board was brought back to its prompt.
    Outcome failed(Text reason, bool tellReceiver) {
        if (tellReceiver) {
            abandon();
        }
        return Outcome::failure(reason + u"; " + backToPrompt(input_));
    }

    // The reason for a reply that ended the transfer.
    Outcome ending(Reply reply, TextView where) {
        switch (reply) {
        case Reply::Cancelled:
            return failed(u"the receiver cancelled the transfer " + Text(where), false);
        case Reply::Answered:
            return failed(answer_ + u" " + Text(where), true);
        case Reply::Interrupted:
            return failed(u"interrupted " + Text(where) + u"; the transfer was cancelled", true);
        case Reply::Failed:
            return Outcome::failure(input_.failure().reason() + u" " + Text(where));
        case Reply::Overdue:
            return failed(unanswered(input_, Arrival::Overdue, pacing_.answerMilliseconds) +
                              u"; the transfer was cancelled",
                          true);
        default:
            return failed(u"no acknowledgement " + Text(where) + u" after " +
                              decimalText(static_cast<std::size_t>(pacing_.tries)) +
                              u" tries; the transfer was cancelled",
                          true);
        }
    }

  private:
    SerialLine& line_;
    ConsoleInput input_;
    const SendPacing& pacing_;
    Text answer_;
};

// Whether the "C" just taken stands alone: the receiver's request, not a
// letter of the console's text ("Error: Command not found", or a line that
// ends with it).
bool standsAlone(ConsoleInput& input) {
    std::optional<std::uint8_t> following = input.peek();
    return !(following && *following >= '\n' && *following < 0x7F);
}

// Waits for the receiver's first request: "C" for the CRC, NAK for the sum.
// Before it may come one stray byte or a lone CAN, which are skipped, or a
// NAK: a NAK is taken once the line stays quiet after it for a moment, or
// comes again, and a "C" in that moment is the receiver's start. The
// console may say instead that it has no such command.
Outcome awaitStart(Transfer& transfer, const SendPacing& pacing, Check& check) {
    ConsoleInput& input = transfer.input();
    input.beginStep(u"the receiver to start (C or NAK)", pacing.answerMilliseconds);
    const int settleMilliseconds = pacing.answerMilliseconds / 5;
    std::string text; // the console's line so far
    bool sumAsked = false;
    bool lastWasCancel = false; // the receiver cancels with two CAN; one may be noise
    for (;;) {
        std::uint8_t byte = 0;
        Arrival arrival =
            input.next(byte, sumAsked ? settleMilliseconds : pacing.answerMilliseconds);
        if (arrival == Arrival::Quiet && sumAsked) {
            check = Check::Sum;
            return Outcome::success();
        }
        if (arrival == Arrival::Failed) {
            return Outcome::failure(unanswered(input, arrival, pacing.answerMilliseconds));
        }
        if (arrival == Arrival::Interrupted) {
            return transfer.failed(u"interrupted before the transfer began", true);
        }
        if (arrival != Arrival::Byte) {
            return transfer.failed(unanswered(input, arrival, pacing.answerMilliseconds), true);
        }
        if (byte == askForCrc && standsAlone(input)) {
            check = Check::Crc;
            return Outcome::success();
        }
        if (byte == refused) {
            if (sumAsked) {
                check = Check::Sum;
                return Outcome::success();
            }
            sumAsked = true;
            continue;
        }
        bool afterCancel = lastWasCancel;
        lastWasCancel = byte == cancel;
        if (byte == cancel && afterCancel) {
            return transfer.failed(u"the receiver cancelled the transfer before it began", false);
        }
        if (byte == cancel) {
            continue;
        }
        if (byte == '\r' || byte == '\n') {
            if (std::optional<Text> answer = refusal(text)) {
                return transfer.failed(*answer, false);
            }
            text.clear();
        } else {
            text += static_cast<char>(byte);
        }
    }
}

Outcome sendBlocks(Transfer& transfer, std::span<const std::uint8_t> program, Check check,
                   const SendPacing& pacing, const SendWatch& watch) {
    std::size_t blocks = (program.size() + blockSize - 1) / blockSize;
    SendProgress progress{0, blocks, 0, blocks * blockSize};
    for (std::size_t index = 0; index < blocks; ++index) {
        std::vector<std::uint8_t> packet = blockPacket(program, index, check);
        Text where = u"at block " + decimalText(index + 1) + u" of " + decimalText(blocks);
        Text step = u"the acknowledgement of block " + decimalText(index + 1) + u" of " +
                    decimalText(blocks);
        Reply reply = Reply::Quiet;
        for (int attempt = 0; attempt < pacing.tries && reply != Reply::Acknowledged; ++attempt) {
            if (Outcome written = transfer.write(packet, where.substr(3)); !written.ok()) {
                return written;
            }
            reply = transfer.reply(step);
            if (reply != Reply::Refused && reply != Reply::Quiet && reply != Reply::Acknowledged) {
                break;
            }
        }
        if (reply != Reply::Acknowledged) {
            return transfer.ending(reply, where);
        }
        progress.done = index + 1;
        progress.bytesDone = progress.done * blockSize;
        watch.progress(progress);
    }
    return Outcome::success();
}

Outcome sendEnd(Transfer& transfer, const SendPacing& pacing) {
    const std::uint8_t end[] = {endOfTransfer};
    Reply reply = Reply::Quiet;
    for (int attempt = 0; attempt < pacing.tries; ++attempt) {
        if (Outcome written = transfer.write(end, u"the end (EOT)"); !written.ok()) {
            return written;
        }
        reply = transfer.reply(u"the acknowledgement of the end (EOT)");
        if (reply != Reply::Refused && reply != Reply::Quiet) {
            break;
        }
    }
    return reply == Reply::Acknowledged ? Outcome::success()
                                        : transfer.ending(reply, u"of the end (EOT)");
}

// After the receiver's last acknowledgement the interpreter stores the
// program and comes back to its prompt, or says why it could not.
Outcome awaitStored(Transfer& transfer, const SendPacing& pacing) {
    ConsoleAnswer prompt =
        awaitPrompt(transfer.input(), pacing.answerMilliseconds, u"the prompt after the transfer");
    if (prompt.outcome.ok() || prompt.arrival == Arrival::Failed) {
        return prompt.outcome;
    }
    Text reason = prompt.arrival == Arrival::Interrupted
                      ? Text(u"interrupted while waiting for the prompt after the transfer")
                  : prompt.arrival == Arrival::Byte
                      ? prompt.outcome.reason() + u" after the transfer"
                      : u"every block was acknowledged, but " + prompt.outcome.reason();
    return transfer.failed(reason, false);
}

} // namespace

std::uint16_t xmodemCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

Outcome sendByXmodem(SerialLine& line, std::span<const std::uint8_t> program,
                     const std::string& receiveCommand, const SendPacing& pacing,
                     const SendWatch& watch) {
    Transfer transfer(line, pacing, watch);
    // A board that resets as the port opens, or takes a moment after
    // Ctrl-C, would lose a command typed before its prompt.
    const std::uint8_t breakAndReturn[] = {breakKey, '\r'};
    if (Outcome written = transfer.write(breakAndReturn, u"Ctrl-C"); !written.ok()) {
        return written;
    }
    ConsoleAnswer prompt =
        awaitPrompt(transfer.input(), pacing.answerMilliseconds, u"the prompt after Ctrl-C");
    if (!prompt.outcome.ok()) {
        if (prompt.arrival == Arrival::Failed || !transfer.input().everHeard()) {
            return prompt.outcome;
        }
        return transfer.failed(prompt.outcome.reason(), false);
    }
    std::vector<std::uint8_t> command(receiveCommand.begin(), receiveCommand.end());
    command.push_back('\r');
    if (Outcome written = transfer.write(command, widenLatin1(receiveCommand)); !written.ok()) {
        return written;
    }
    // The echo holds a "C" of its own, which must not be taken for the
    // receiver's start.
    ConsoleAnswer echo = awaitEcho(transfer.input(), receiveCommand, pacing.answerMilliseconds,
                                   u"the echo of " + widenLatin1(receiveCommand));
    if (!echo.outcome.ok()) {
        return echo.arrival == Arrival::Failed ? echo.outcome
                                               : transfer.failed(echo.outcome.reason(), true);
    }
    Check check = Check::Crc;
    if (Outcome started = awaitStart(transfer, pacing, check); !started.ok()) {
        return started;
    }
    // Further requests sent while the receiver waited would read as replies
    // to the first block.
    transfer.input().discard();
    if (Outcome sent = sendBlocks(transfer, program, check, pacing, watch); !sent.ok()) {
        return sent;
    }
    if (Outcome ended = sendEnd(transfer, pacing); !ended.ok()) {
        return ended;
    }
    return awaitStored(transfer, pacing);
}

} // namespace dz
