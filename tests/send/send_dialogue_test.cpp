// The dialogues of a send against receivers scripted in memory: a read that
// finds nothing stands for a quiet slice, so no test waits, and a clock of
// the test's own stands for the time a talking board takes.

#include "engine/send/autosave_dialogue.hpp"
#include "engine/send/console_input.hpp"
#include "engine/send/xmodem_sender.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dz {
namespace {

// A line whose far end answers each write with the bytes `answer` gives,
// and each read that finds nothing waiting with what `idle` gives.
class ScriptedLine final : public SerialLine {
  public:
    explicit ScriptedLine(
        std::function<std::string(const std::string&)> answer,
        std::function<std::string()> idle = [] { return std::string(); })
        : answer_(std::move(answer)), idle_(std::move(idle)) {}

    Outcome write(std::span<const std::uint8_t> bytes) override {
        std::string written(bytes.begin(), bytes.end());
        writes.push_back(written);
        pending_ += answer_(written);
        return Outcome::success();
    }
    Outcome read(std::vector<std::uint8_t>& into, int) override {
        if (gone) {
            return Outcome::failure(u"the port went away");
        }
        if (pending_.empty()) {
            pending_ = idle_();
        }
        into.insert(into.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return Outcome::success();
    }

    std::vector<std::string> writes;
    bool gone = false;

  private:
    std::function<std::string(const std::string&)> answer_;
    std::function<std::string()> idle_;
    std::string pending_;
};

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string breakAndReturn = "\x03\r";
const std::string prompt = "\r\n> ";
const std::string backAtPrompt = "; the board is at its prompt";

// An interpreter's console around an XMODEM receiver: the prompt after
// Ctrl-C, the echo of the command and then `start`; `block` answers each
// block, and the end is acknowledged, followed by `stored`.
std::function<std::string(const std::string&)>
xmodemConsole(std::string start, std::function<std::string(const std::string&)> block,
              std::string stored = prompt) {
    return [=](const std::string& written) -> std::string {
        if (written == breakAndReturn) {
            return prompt;
        }
        if (written == "XMODEM RECEIVE\r") {
            return "XMODEM RECEIVE\r\n" + start;
        }
        if (written == "\x04") {
            return "\x06" + stored;
        }
        return written[0] == 0x01 ? block(written) : "";
    };
}

std::string acknowledge(const std::string&) {
    return "\x06";
}

TEST(Xmodem, TheCrcOfTheCheckString) {
    EXPECT_EQ(xmodemCrc(bytesOf("123456789")), 0x31C3);
}

// A block refused every time is sent the number of tries, then the receiver
// is told with two CAN and the board brought back to its prompt; an
// interrupt tells it the same way.
TEST(Xmodem, GivesUpAfterItsTriesAndOnAnInterruptWithTwoCancels) {
    const std::string program(200, 'x');
    SendPacing pacing;
    ScriptedLine refusing(xmodemConsole("C", [](const std::string&) { return "\x15"; }));
    Outcome refused = sendByXmodem(refusing, bytesOf(program), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"no acknowledgement at block 1 of 2 after 10 tries; the "
                                u"transfer was cancelled" +
                                    Text(backAtPrompt.begin(), backAtPrompt.end()));
    ASSERT_EQ(refusing.writes.size(), 2u + 10 + 2);
    EXPECT_EQ(refusing.writes[2].size(), 3u + 128 + 2) << "a CRC block";
    EXPECT_EQ(refusing.writes[12], "\x18\x18");
    EXPECT_EQ(refusing.writes[13], breakAndReturn);

    int acknowledged = 0;
    bool stop = false;
    SendWatch watch;
    watch.interrupted = [&] { return stop; };
    int requests = 0;
    ScriptedLine stopped(xmodemConsole("",
                                       [&](const std::string&) {
                                           stop = ++acknowledged == 2;
                                           return "\x06";
                                       }),
                         [&] { return ++requests % 2 == 0 ? "\x15" : ""; });
    Outcome interrupted = sendByXmodem(stopped, bytesOf(program), "XMODEM RECEIVE", pacing, watch);
    ASSERT_FALSE(interrupted.ok());
    EXPECT_EQ(interrupted.reason(), u"interrupted at block 2 of 2; the transfer was cancelled; "
                                    u"the board is at its prompt");
    EXPECT_EQ(stopped.writes[2].size(), 3u + 128 + 1) << "a checksum block, after two NAK";
    EXPECT_EQ(stopped.writes.rbegin()[1], "\x18\x18");
    EXPECT_EQ(stopped.writes.back(), breakAndReturn);
}

// The echo's own "C" is not the receiver's request, and a refusal of the
// command is quoted.
TEST(Xmodem, WaitsForTheReceiverAfterTheEchoOfItsCommand) {
    SendPacing pacing;
    ScriptedLine silentReceiver(xmodemConsole("", acknowledge));
    Outcome silent = sendByXmodem(silentReceiver, bytesOf("x"), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.reason(), u"no answer within 5 seconds while waiting for the receiver to "
                               u"start (C or NAK); the board is at its prompt");

    ScriptedLine unknown(xmodemConsole("Error: Command not found\r\n> ", acknowledge));
    Outcome refused = sendByXmodem(unknown, bytesOf("x"), "XMODEM RECEIVE", pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"the interpreter answered \"Error: Command not found\"; the "
                                u"board is at its prompt");
}

// Before the receiver's start one stray byte, a lone CAN or a NAK may come;
// the start is then the request that comes twice.
TEST(Xmodem, ToleratesOneStrayByteBeforeTheReceiversStart) {
    for (const std::string stray : {"", "x", "\x18", "\x15", "\xff"}) {
        int idle = 0;
        ScriptedLine line(xmodemConsole(stray, acknowledge), [&] { return ++idle % 2 ? "C" : ""; });
        Outcome sent = sendByXmodem(line, bytesOf("10 END\r\n"), "XMODEM RECEIVE", {}, {});
        EXPECT_TRUE(sent.ok()) << stray << ": " << toUtf8(sent.reason());
        ASSERT_GE(line.writes.size(), 3u);
        EXPECT_EQ(line.writes[2].size(), 3u + 128 + 2) << "a CRC block after " << stray;
    }
}

// What the interpreter says in place of an acknowledgement, or after the
// transfer instead of its prompt, is its refusal.
TEST(Xmodem, ReportsTheInterpretersErrorLine) {
    const std::string program(200, 'x');
    struct Case {
        std::function<std::string(const std::string&)> block;
        std::string stored;
        std::u16string reason;
    };
    int blocks = 0;
    const Case cases[] = {
        {acknowledge, "\r\nError: not enough memory" + prompt,
         u"the interpreter answered \"Error: not enough memory\" after the transfer; the board "
         u"is at its prompt"},
        {[&](const std::string&) {
             return ++blocks == 2 ? "\r\nError: transfer failed\r\n" : "\x06";
         },
         prompt,
         u"the interpreter answered \"Error: transfer failed\" at block 2 of 2; the board is at "
         u"its prompt"},
        {acknowledge, "",
         u"every block was acknowledged, but no answer within 5 seconds while waiting for the "
         u"prompt after the transfer; the board is at its prompt"},
    };
    for (const Case& c : cases) {
        ScriptedLine line(xmodemConsole("C", c.block, c.stored));
        Outcome sent = sendByXmodem(line, bytesOf(program), "XMODEM RECEIVE", {}, {});
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.reason(), c.reason);
        EXPECT_EQ(line.writes.back(), breakAndReturn);
    }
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

// A console that echoes each line as `echo` makes it, prompts after Ctrl-C
// and answers the Ctrl-Z with `afterSave`.
std::function<std::string(const std::string&)> autosaveConsole(
    std::string afterSave, std::function<std::string(const std::string&)> echo =
                               [](const std::string& line) { return line + "\r\n"; }) {
    return [=](const std::string& written) -> std::string {
        if (written == breakAndReturn) {
            return prompt;
        }
        if (written == "\x1a") {
            return afterSave;
        }
        return echo(written.substr(0, written.size() - 1));
    };
}

// An interpreter echoing a line that says "Error" is no refusal; the same
// words on a line of their own are.
TEST(Autosave, TellsAnEchoFromAnErrorLine) {
    const std::string program = "10 PRINT \"Error\"\r\n";
    SendPacing pacing;
    ScriptedLine saving(autosaveConsole("\r\nSaved" + prompt));
    EXPECT_TRUE(sendByAutosave(saving, bytesOf(program), pacing, {}).ok());
    EXPECT_EQ(saving.writes,
              (std::vector<std::string>{"\x03\r", "AUTOSAVE\r", "10 PRINT \"Error\"\r", "\x1a"}));

    ScriptedLine refusing(autosaveConsole("\r\n[10] Error: Unknown command" + prompt));
    Outcome refused = sendByAutosave(refusing, bytesOf(program), pacing, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), u"the interpreter answered \"[10] Error: Unknown command\"; the "
                                u"board is at its prompt");
}

// The echo is the line as sent, byte for byte: a prompt before it, a tab
// shown as blanks and each kind of line end are all it may add.
TEST(Autosave, TakesOnlyTheLineItselfForItsEcho) {
    const std::string line2 = "20 PRINT \"HELLO WORLD\"\t' greeting";
    const std::string program = "10 CLS\r\n" + line2 + "\r\n";
    auto changed = [&](std::string echoed) {
        return [=](const std::string& line) { return line == line2 ? echoed : line + "\r\n"; };
    };
    const std::string good[] = {
        "> " + line2 + "\r\n",
        "20 PRINT \"HELLO WORLD\"    ' greeting\r\n",
        line2 + "\n",
        line2 + "\r",
        "\r\n" + line2 + "\r\n",
    };
    for (const std::string& echoed : good) {
        ScriptedLine console(autosaveConsole("\r\nSaved" + prompt, changed(echoed)));
        Outcome sent = sendByAutosave(console, bytesOf(program), {}, {});
        EXPECT_TRUE(sent.ok()) << echoed << ": " << toUtf8(sent.reason());
    }
    const std::string bad[] = {
        "20 PRINT \"HELLOWORLD\"\t' greeting",     // a blank dropped
        "X20 PRINT \"HELLO WORLD\"\t' greeting",   // a byte at the start
        "0 PRINT \"HELLO WORLD\"\t' greeting",     // the first byte dropped
        "20 PRINT \"HELLO WORLD\"\t' greetinh",    // the last byte changed
        "20 PRINT \"HELLO WORLD\"\t' greeting ",   // a blank added at the end
        "20 PRINT \"HELLO  WORLD\"\t' greeting",   // a blank doubled
        "20 PRINT \"HELLO\x01WORLD\"\t' greeting", // a control byte in place of one
    };
    for (const std::string& echoed : bad) {
        ScriptedLine console(autosaveConsole("\r\nSaved" + prompt, changed(echoed + "\r\n")));
        Outcome sent = sendByAutosave(console, bytesOf(program), {}, {});
        ASSERT_FALSE(sent.ok()) << echoed;
        EXPECT_EQ(sent.reason(), u"the echo of line 2 of 2 differs from what was sent: sent " +
                                     quotedLine(line2) + u", echoed " + quotedLine(echoed) +
                                     u"; Ctrl-C ended AUTOSAVE, keeping none of its lines; the "
                                     u"board is at its prompt");
        EXPECT_EQ(console.writes.back(), breakAndReturn) << "AUTOSAVE ended, not Ctrl-Z";
    }
}

// Whatever byte of a line the line drops, changes or gains on its way, the
// echo shows it and the send fails at that line, with the board at its
// prompt and nothing saved.
TEST(Autosave, FailsOnEveryDamagedByteOfALine) {
    const std::string line2 = "20 PRINT \"HELLO WORLD\"";
    const std::string program = "10 CLS\r\n" + line2 + "\r\n30 END\r\n";
    for (std::size_t at = 0; at <= line2.size(); ++at) {
        std::vector<std::string> damaged = {line2.substr(0, at) + "X" + line2.substr(at)};
        if (at < line2.size()) {
            damaged.push_back(line2.substr(0, at) + line2.substr(at + 1));
            damaged.push_back(line2.substr(0, at) + static_cast<char>(line2[at] ^ 0x20) +
                              line2.substr(at + 1));
        }
        for (const std::string& echoed : damaged) {
            bool saved = false;
            ScriptedLine console(
                autosaveConsole("\r\nSaved" + prompt, [&](const std::string& line) {
                    return (line == line2 ? echoed : line) + "\r\n";
                }));
            Outcome sent = sendByAutosave(console, bytesOf(program), {}, {});
            for (const std::string& written : console.writes) {
                saved = saved || written == "\x1a";
            }
            EXPECT_FALSE(sent.ok()) << echoed;
            EXPECT_FALSE(saved) << echoed;
            EXPECT_TRUE(!sent.ok() &&
                        sent.reason().starts_with(u"the echo of line 2 of 3 differs") &&
                        sent.reason().ends_with(u"; the board is at its prompt"))
                << echoed;
        }
    }
}

// A board that keeps talking without the answer fails the step after twice
// its wait, a garbled one names the speed, and a port that goes away names
// the step it went away in.
TEST(Send, NamesTheStepAndTheLikelyCauseOfAMissingAnswer) {
    const std::string program = "10 CLS\r\n20 END\r\n";
    std::int64_t now = 0;
    SendWatch watch;
    watch.clock = [&] { return now += 50; };
    SendPacing pacing;
    pacing.baud = 9600;
    struct Case {
        std::function<std::string()> talk;
        bool xmodem;
        std::u16string reason;
    };
    const Case cases[] = {
        {[] { return "boot: waiting for the card\r\n"; }, false,
         u"no answer within 10 seconds while waiting for the prompt after Ctrl-C: the board "
         u"kept talking (last \"boot: waiting for the card\")"},
        {[] { return "."; }, true,
         u"no answer within 10 seconds while waiting for the prompt after Ctrl-C: the board "
         u"kept talking (last \"" +
             std::u16string(60, u'.') +
             u"...\"); the board did not come back to its prompt after Ctrl-C"},
        {[] { return "\xf0\x80\x00\xfe"; }, false,
         u"no sensible answer at 9600 baud while waiting for the prompt after Ctrl-C: is the "
         u"speed right?"},
    };
    for (const Case& c : cases) {
        ScriptedLine line([](const std::string&) { return std::string(); }, c.talk);
        Outcome sent = c.xmodem
                           ? sendByXmodem(line, bytesOf(program), "XMODEM RECEIVE", pacing, watch)
                           : sendByAutosave(line, bytesOf(program), pacing, watch);
        ASSERT_FALSE(sent.ok());
        EXPECT_TRUE(sent.reason().starts_with(c.reason)) << toUtf8(sent.reason());
    }

    ScriptedLine vanishing(autosaveConsole("\r\nSaved" + prompt, [&](const std::string& line) {
        vanishing.gone = line == "20 END";
        return line + "\r\n";
    }));
    Outcome gone = sendByAutosave(vanishing, bytesOf(program), pacing, {});
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.reason(), u"the port went away while waiting for the echo of line 2 of 2");
}

} // namespace
} // namespace dz
