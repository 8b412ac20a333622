// The dialogues of a send against receivers scripted in memory: a read that
// finds nothing stands for a quiet slice, so no test waits.

#include "engine/send/autosave_dialogue.hpp"
#include "engine/send/console_input.hpp"
#include "engine/send/xmodem_sender.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dz {
namespace {

// A line whose far end answers each write with the bytes `answer` gives.
class ScriptedLine final : public SerialLine {
  public:
    explicit ScriptedLine(std::function<std::string(const std::string&)> answer)
        : answer_(std::move(answer)) {}

    Outcome write(std::span<const std::uint8_t> bytes) override {
        std::string written(bytes.begin(), bytes.end());
        writes.push_back(written);
        pending_ += answer_(written);
        return Outcome::success();
    }
    Outcome read(std::vector<std::uint8_t>& into, int) override {
        into.insert(into.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return Outcome::success();
    }

    std::vector<std::string> writes;

  private:
    std::function<std::string(const std::string&)> answer_;
    std::string pending_;
};

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string echoedCommand = "XMODEM RECEIVE\r\n";

TEST(Xmodem, TheCrcOfTheCheckString) {
    EXPECT_EQ(xmodemCrc(bytesOf("123456789")), 0x31C3);
}

// A block refused every time is sent the number of tries, then the receiver
// is told with two CAN; an interrupt tells it the same way.
TEST(Xmodem, GivesUpAfterItsTriesAndOnAnInterruptWithTwoCancels) {
    const std::string program(200, 'x');
    SendPacing pacing;
    ScriptedLine refusing([](const std::string& written) -> std::string {
        return written[0] == 0x03 ? echoedCommand + "C" : "\x15";
    });
    Outcome refused = sendByXmodem(refusing, bytesOf(program), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"no acknowledgement at block 1 of 2 after 10 tries; the "
                                u"transfer was cancelled");
    ASSERT_EQ(refusing.writes.size(), 1u + 10 + 1);
    EXPECT_EQ(refusing.writes[1].size(), 3u + 128 + 2) << "a CRC block";
    EXPECT_EQ(refusing.writes.back(), "\x18\x18");

    int acknowledged = 0;
    bool stop = false;
    SendWatch watch;
    watch.interrupted = [&] { return stop; };
    ScriptedLine stopped([&](const std::string& written) -> std::string {
        if (written[0] == 0x03) {
            return echoedCommand + "\x15";
        }
        stop = ++acknowledged == 2;
        return "\x06";
    });
    Outcome interrupted = sendByXmodem(stopped, bytesOf(program), "XMODEM RECEIVE", pacing, watch);
    ASSERT_FALSE(interrupted.ok());
    EXPECT_EQ(interrupted.reason(), u"interrupted at block 2 of 2; the transfer was cancelled");
    EXPECT_EQ(stopped.writes[1].size(), 3u + 128 + 1) << "a checksum block";
    EXPECT_EQ(stopped.writes.back(), "\x18\x18");
}

// The echo's own "C" is not the receiver's request, and a refusal of the
// command is quoted.
TEST(Xmodem, WaitsForTheReceiverAfterTheEchoOfItsCommand) {
    SendPacing pacing;
    ScriptedLine silentReceiver([](const std::string&) { return echoedCommand; });
    Outcome silent = sendByXmodem(silentReceiver, bytesOf("x"), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.reason(),
              u"no answer within 5 seconds while waiting for the receiver to start (C or NAK)");

    ScriptedLine unknown(
        [](const std::string&) { return "XMODEM RECEIVE\r\nError: Command not found\r\n> "; });
    Outcome refused = sendByXmodem(unknown, bytesOf("x"), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"the interpreter answered \"Error: Command not found\"");
}

TEST(ProgramLines, SplitsAtEachKindOfLineEnd) {
    struct Case {
        std::string program;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"10 A\r\n20 B\r\n", {"10 A", "20 B"}},
        {"10 A\n\n20 B", {"10 A", "", "20 B"}},
        {"10 A\r20 B\r", {"10 A", "20 B"}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(programLines(bytesOf(c.program)), c.lines) << c.program;
    }
}

// An interpreter echoing a line that says "Error" is no refusal; the same
// words on a line of their own are.
TEST(Autosave, TellsAnEchoFromAnErrorLine) {
    const std::string program = "10 PRINT \"Error\"\r\n";
    SendPacing pacing;
    auto console = [](std::string afterSave) {
        return [afterSave](const std::string& written) -> std::string {
            if (written == std::string("\x03\r")) {
                return "\r\n> ";
            }
            if (written == "\x1a") {
                return afterSave;
            }
            return "> " + written.substr(0, written.size() - 1) + "\r\n";
        };
    };
    ScriptedLine saving(console("\r\nSaved\r\n> "));
    EXPECT_TRUE(sendByAutosave(saving, bytesOf(program), pacing, {}).ok());
    EXPECT_EQ(saving.writes,
              (std::vector<std::string>{"\x03\r", "AUTOSAVE\r", "10 PRINT \"Error\"\r", "\x1a"}));

    ScriptedLine refusing(console("\r\n[10] Error: Unknown command\r\n> "));
    Outcome refused = sendByAutosave(refusing, bytesOf(program), pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"the interpreter answered \"[10] Error: Unknown command\"");
}

} // namespace
} // namespace dz
