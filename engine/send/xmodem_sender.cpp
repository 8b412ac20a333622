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

// What the receiver said to a block or to the end.
enum class Reply { Acknowledged, Refused, Quiet, Cancelled, Interrupted, Failed };

class Transfer {
  public:
    Transfer(SerialLine& line, const SendPacing& pacing, const SendWatch& watch)
        : line_(line), input_(line, pacing, watch), pacing_(pacing) {}

    ConsoleInput& input() { return input_; }

    Outcome write(std::span<const std::uint8_t> bytes) { return line_.write(bytes); }

    // The receiver's answer to what was just sent. Bytes that are none of
    // its answers are line noise and skipped; so is a "C" the receiver sent
    // again before it saw the first block.
    Reply reply() {
        for (;;) {
            std::uint8_t byte = 0;
            Arrival arrival = input_.next(byte, pacing_.answerMilliseconds);
            if (arrival != Arrival::Byte) {
                return arrival == Arrival::Quiet         ? Reply::Quiet
                       : arrival == Arrival::Interrupted ? Reply::Interrupted
                                                         : Reply::Failed;
            }
            if (byte == acknowledged) {
                return Reply::Acknowledged;
            }
            if (byte == refused) {
                return Reply::Refused;
            }
            if (byte == cancel && secondCancel()) {
                return Reply::Cancelled;
            }
        }
    }

    // Tells the receiver that the transfer ends here.
    void abandon() {
        const std::uint8_t cancels[] = {cancel, cancel};
        line_.write(cancels);
    }

    // The reason for a reply that ended the transfer; the receiver is told
    // when it is still listening.
    Outcome ending(Reply reply, TextView where) {
        switch (reply) {
        case Reply::Cancelled:
            return Outcome::failure(u"the receiver cancelled the transfer " + Text(where));
        case Reply::Interrupted:
            abandon();
            return Outcome::failure(u"interrupted " + Text(where) +
                                    u"; the transfer was cancelled");
        case Reply::Failed:
            return input_.failure();
        default:
            abandon();
            return Outcome::failure(u"no acknowledgement " + Text(where) + u" after " +
                                    decimalText(static_cast<std::size_t>(pacing_.tries)) +
                                    u" tries; the transfer was cancelled");
        }
    }

  private:
    // A lone CAN may be noise; the receiver cancels with two.
    bool secondCancel() {
        std::uint8_t byte = 0;
        return input_.next(byte, pacing_.answerMilliseconds / 5) == Arrival::Byte && byte == cancel;
    }

    SerialLine& line_;
    ConsoleInput input_;
    const SendPacing& pacing_;
};

// Whether the byte stands alone: the receiver's request, not a letter of
// the console's text (an error line such as "Error: Command not found").
bool standsAlone(ConsoleInput& input, const std::string& text) {
    std::optional<std::uint8_t> following = input.peek();
    return text.empty() && !(following && *following > ' ' && *following < 0x7F);
}

// Waits for the receiver's first request: "C" for the CRC, NAK for the sum.
// The console may say instead that it has no such command.
Outcome awaitStart(Transfer& transfer, const SendPacing& pacing, Check& check) {
    static constexpr char16_t step[] = u"the receiver to start (C or NAK)";
    std::string text; // the console's line so far
    for (;;) {
        std::uint8_t byte = 0;
        Arrival arrival = transfer.input().next(byte, pacing.answerMilliseconds);
        if (arrival == Arrival::Failed) {
            return transfer.input().failure();
        }
        if (arrival == Arrival::Interrupted) {
            transfer.abandon();
            return Outcome::failure(u"interrupted before the transfer began");
        }
        if (arrival == Arrival::Quiet) {
            return Outcome::failure(noAnswer(pacing.answerMilliseconds, step));
        }
        if (byte == refused || (byte == askForCrc && standsAlone(transfer.input(), text))) {
            check = byte == askForCrc ? Check::Crc : Check::Sum;
            return Outcome::success();
        }
        if (byte == cancel) {
            return Outcome::failure(u"the receiver cancelled the transfer before it began");
        }
        if (byte == '\r' || byte == '\n') {
            if (std::optional<Text> answer = refusal(text)) {
                return Outcome::failure(*answer);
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
    for (std::size_t index = 0; index < blocks; ++index) {
        std::vector<std::uint8_t> packet = blockPacket(program, index, check);
        Reply reply = Reply::Quiet;
        for (int attempt = 0; attempt < pacing.tries && reply != Reply::Acknowledged; ++attempt) {
            if (Outcome written = transfer.write(packet); !written.ok()) {
                return written;
            }
            reply = transfer.reply();
            if (reply == Reply::Cancelled || reply == Reply::Interrupted ||
                reply == Reply::Failed) {
                break;
            }
        }
        if (reply != Reply::Acknowledged) {
            return transfer.ending(reply, u"at block " + decimalText(index + 1) + u" of " +
                                              decimalText(blocks));
        }
        watch.progress(index + 1, blocks);
    }
    return Outcome::success();
}

Outcome sendEnd(Transfer& transfer, const SendPacing& pacing) {
    const std::uint8_t end[] = {endOfTransfer};
    Reply reply = Reply::Quiet;
    for (int attempt = 0; attempt < pacing.tries; ++attempt) {
        if (Outcome written = transfer.write(end); !written.ok()) {
            return written;
        }
        reply = transfer.reply();
        if (reply != Reply::Refused && reply != Reply::Quiet) {
            break;
        }
    }
    return reply == Reply::Acknowledged ? Outcome::success()
                                        : transfer.ending(reply, u"of the end (EOT)");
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
    std::vector<std::uint8_t> command{breakKey};
    command.insert(command.end(), receiveCommand.begin(), receiveCommand.end());
    command.push_back('\r');
    if (Outcome written = transfer.write(command); !written.ok()) {
        return written;
    }
    // The echo holds a "C" of its own, which must not be taken for the
    // receiver's start.
    ConsoleAnswer echo = awaitEcho(transfer.input(), receiveCommand, pacing.answerMilliseconds,
                                   u"the echo of " + widenLatin1(receiveCommand));
    if (!echo.outcome.ok()) {
        return echo.outcome;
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
    return sendEnd(transfer, pacing);
}

} // namespace dz
