#include "cli/cli_environment.hpp"
#include "cli/cli_main.hpp"
#include "cli/help_text.hpp"

#include "platform/file_watch.hpp"
#include "platform/system_path.hpp"
#include "platform/text_encoding.hpp"

#include "tests/support/captured_stream.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_ports.hpp"
#include "version.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dz {
namespace {

namespace fs = std::filesystem;

const std::string fixtures = DZ_FIXTURES;

using test::readBytes;
using test::writeBytes;

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        resetStreams();
        environment.sourceDateEpoch = "1457168823"; // 2016-03-05 09:07:03 UTC
    }

    void resetStreams() {
        standardOut = std::make_unique<test::CapturedStream>();
        standardError = std::make_unique<test::CapturedStream>();
        environment.out = standardOut->get();
        environment.err = standardError->get();
    }

    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "derirazazevu-cli");
        return cliMain(arguments, environment);
    }
    std::string out() { return standardOut->text(); }
    std::string err() { return standardError->text(); }

    test::ScratchFolder scratch;
    fs::path folder = scratch.path();
    std::unique_ptr<test::CapturedStream> standardOut;
    std::unique_ptr<test::CapturedStream> standardError;
    CliEnvironment environment;
};

TEST_F(Cli, WritesTheDocumentToStandardOutputOrToTheFile) {
    ASSERT_EQ(run({"merge", fixtures + "/leaves.elf"}), 0);
    std::string document = out();
    EXPECT_TRUE(document.starts_with(
        "'  File test.bas  written 05-Mar-2016  09:07:03\r\n'\r\nCSUB test\r\n"));
    EXPECT_TRUE(document.ends_with("\r\nEND CSUB\r\n"));
    EXPECT_EQ(err(), "");

    fs::path destination = folder / "prog";
    ASSERT_EQ(run({"merge", "-o", destination.string(), fixtures + "/leaves.elf"}), 0);
    std::string written = readBytes(folder / "prog.bas");
    EXPECT_EQ(written.substr(0, 16), "'  File prog.bas");
    EXPECT_EQ(written.substr(written.find("\r\nCSUB")),
              document.substr(document.find("\r\nCSUB")).replace(2, 9, "CSUB prog"));
    EXPECT_EQ(out(), document) << "nothing more on standard output";
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(Cli, NameAndKeywordOptions) {
    fs::path destination = folder / "prog.txt";
    ASSERT_EQ(run({"join", "--cfunction", "-n", "blink", "--output", destination.string(),
                   fixtures + "/leaves.elf"}),
              0);
    std::string written = readBytes(destination);
    EXPECT_TRUE(written.starts_with(
        "'  File blink.bas  written 05-Mar-2016  09:07:03\r\n'\r\nCFUNCTION seven\r\n"));
    EXPECT_TRUE(written.ends_with("\r\nEND CFUNCTION\r\n"));
    EXPECT_EQ(written.find("CFUNCTION main"), std::string::npos);
}

TEST_F(Cli, VerboseLogsToStandardError) {
    ASSERT_EQ(run({"join", "-v", fixtures + "/leaves.elf"}), 0);
    std::string log = err();
    EXPECT_TRUE(log.starts_with("'  processing " + fixtures +
                                "/leaves.elf\n'  saving to  \n \n'  Using join Mode\n"));
    EXPECT_TRUE(log.ends_with("END CSUB\n \n \n"));
}

TEST_F(Cli, AMissingOrForeignInputFailsAndLeavesTheDestinationAlone) {
    fs::path destination = folder / "keep.bas";
    writeBytes(destination, "good document");
    writeBytes(folder / "notes.txt", "just some text\n");
    writeBytes(folder / "elf64", std::string("\x7F"
                                             "ELF\x02\x01\x01",
                                             7) +
                                     std::string(64, '\0'));
    // The system words its own reasons; the converter words the others.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "missing.elf").string(), ""},
        {folder.string(), ""},
        {(folder / "notes.txt").string(), "not an ELF file"},
        {(folder / "elf64").string(), "not an ELF32 little-endian file"},
        {fixtures + "/notmips.elf", "e_machine is 3, not 8: the file is not MIPS code"},
        {fixtures + "/unlinked.o", "a relocatable object (.o), not a linked program: link it "
                                   "first, with -nostdlib -Wl,-Ttext=0x9D000000 -Wl,-e,main"},
    };
    for (const auto& [input, reason] : cases) {
        ASSERT_EQ(run({"merge", "-o", destination.string(), input}), 1) << input;
        std::string message = err();
        std::string prefix = "derirazazevu-cli: " + input + ": ";
        EXPECT_TRUE(message.starts_with(prefix)) << message;
        EXPECT_TRUE(message.ends_with(reason + "\n")) << message;
        EXPECT_GT(message.size(), prefix.size() + 1);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
        resetStreams();
        EXPECT_EQ(readBytes(destination), "good document");
    }
    EXPECT_EQ(out(), "");
}

// However the destination is spelled or linked, the input is never replaced.
TEST_F(Cli, TheInputAsDestinationIsRefused) {
    fs::path input = folder / "in.elf";
    fs::copy_file(fixtures + "/leaves.elf", input);
    std::string original = readBytes(input);
    std::vector<fs::path> destinations = {input, folder / "." / "in.elf"};
    std::error_code linkFailed; // Wine may not make links
    fs::create_hard_link(input, folder / "hard.bas", linkFailed);
    if (!linkFailed) {
        destinations.push_back(folder / "hard.bas");
    }
    fs::create_symlink(input, folder / "soft.bas", linkFailed);
    if (!linkFailed) {
        destinations.push_back(folder / "soft.bas");
    }
    for (const fs::path& destination : destinations) {
        for (const char* mode : {"merge", "join"}) {
            EXPECT_EQ(run({mode, input.string(), "-o", destination.string()}), 1) << destination;
            EXPECT_EQ(err(), "derirazazevu-cli: " + input.string() + ": the destination " +
                                 destination.string() + " is this very file\n");
            resetStreams();
            EXPECT_EQ(readBytes(input), original);
        }
    }
}

TEST_F(Cli, ANameWithAControlCharacterIsAUsageError) {
    fs::path destination = folder / "out.bas";
    for (const char* name : {"a\r\nEND CSUB", "tab\there", "\x1B"}) {
        EXPECT_EQ(run({"merge", "-n", name, "-o", destination.string(), fixtures + "/leaves.elf"}),
                  2);
        EXPECT_EQ(err(), "derirazazevu-cli: --name: the name holds a control character, which "
                         "would break the document's lines\nTry 'derirazazevu-cli --help' for more "
                         "information.\n");
        resetStreams();
    }
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(Cli, AnUnwritableDestinationFailsAndKeepsTheOldFile) {
    fs::path destination = folder / "no-such-folder" / "out.bas";
    ASSERT_EQ(run({"merge", "-o", destination.string(), fixtures + "/leaves.elf"}), 1);
    EXPECT_TRUE(err().starts_with("derirazazevu-cli: " + destination.string() + ": not written: "));
    EXPECT_FALSE(fs::exists(destination));
}

#ifdef _WIN32
TEST_F(Cli, AReadOnlyDestinationIsRefusedAndKeepsItsAttribute) {
    fs::path destination = folder / "locked.bas";
    writeBytes(destination, "old");
    ASSERT_TRUE(SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(run({"merge", "-o", destination.string(), fixtures + "/leaves.elf"}), 1);
    EXPECT_EQ(err(), "derirazazevu-cli: " + destination.string() +
                         ": not written: the file is read-only\n");
    EXPECT_EQ(readBytes(destination), "old");
    EXPECT_NE(GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(Cli, AUsageErrorIsOneLineAndAHint) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "missing mode: use join, merge or send"},
        {{"merge"}, "missing INPUT: the ELF file, or \"-\" for standard input"},
        {{"send"}, "missing PROGRAM after 'send'"},
        {{"convert", "x.elf"}, "unknown mode 'convert': use join, merge or send"},
        {{"merge", "--bogus", "x.elf"}, "unrecognized option '--bogus'"},
        {{"merge", "-dash.elf"}, "unrecognized option '-dash.elf'"},
        {{"merge", "a.elf", "B", "C", "D"}, "extra operand 'B'"},
        {{"merge", "--", "a.elf", "B"}, "extra operand 'B'"},
        {{"merge", "--strict=0", "x.elf"}, "option '--strict' takes no value"},
        {{"join", "--verbose=yes", "x.elf"}, "option '--verbose' takes no value"},
        {{"merge", "-o"}, "option '--output' requires an argument"},
        {{"merge", "x.elf", "--into"}, "option '--into' requires an argument"},
        {{"merge", "x.elf", "-n"}, "option '--name' requires an argument"},
        {{"send", "p.bas", "--port", "COM3", "--baud"}, "option '--baud' requires an argument"},
        {{"merge", "-o", "a.bas", "--into", "b.bas", "x.elf"},
         "--into and -o exclude each other: the program is the destination"},
        {{"merge", "--into", "-", "x.elf"}, "--into: PROGRAM must be a file"},
        {{"merge", "-o", "", "x.elf"}, "-o: FILE must be a file, or \"-\" for standard output"},
        {{"merge", "--watch", "-o", "", "x.elf"},
         "-o: FILE must be a file, or \"-\" for standard output"},
        {{"join", "--send", "COM3", "-o", "", "x.elf"},
         "-o: FILE must be a file, or \"-\" for standard output"},
        {{"merge", "--watch", "x.elf"}, "--watch needs -o FILE or --into PROGRAM"},
        {{"merge", "--watch", "-o", "-", "x.elf"}, "--watch needs -o FILE or --into PROGRAM"},
        {{"merge", "--watch", "-o", "a.bas", "-"},
         "--watch needs an INPUT file, not standard input"},
        {{"merge", "--watch=1", "-o", "a.bas", "x.elf"}, "option '--watch' takes no value"},
        {{"merge", "--all-warnings=0", "x.elf"}, "option '--all-warnings' takes no value"},
        {{"send", "prog.bas"}, "send needs --port DEVICE"},
        {{"send", "-", "--port", "COM3"}, "send needs a PROGRAM file, not standard input"},
        {{"send", "prog.bas", "--port", "COM3", "-o", "a.bas"},
         "--output is not for send, which sends INPUT as it is"},
        {{"send", "prog.bas", "--port", "COM3", "--xmodem", "--autosave"},
         "--xmodem and --autosave exclude each other"},
        {{"send", "prog.bas", "--port", "COM3", "--baud", "fast"},
         "--baud: N must be a speed in bits a second, such as 115200"},
        {{"merge", "--port", "COM3", "x.elf"},
         "--port is for send; join and merge send what they wrote with --send DEVICE"},
        {{"merge", "--xmodem", "-o", "a.bas", "x.elf"},
         "--xmodem needs --send DEVICE (or the send mode)"},
        {{"join", "--send", "COM3", "x.elf"}, "--send needs -o FILE or --into PROGRAM"},
        {{"join", "--check", "--send", "COM3", "-o", "a.bas", "x.elf"},
         "--check writes nothing, so there is nothing to --send"},
        {{"join", "--quiet=1", "x.elf"}, "option '--quiet' takes no value"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(run(arguments), 2) << message;
        EXPECT_EQ(err(), "derirazazevu-cli: " + message +
                             "\nTry 'derirazazevu-cli --help' for more information.\n");
        EXPECT_EQ(out(), "");
        resetStreams();
    }
    environment.sourceDateEpoch = "yesterday";
    EXPECT_EQ(run({"merge", fixtures + "/leaves.elf"}), 2);
    EXPECT_EQ(err(), "derirazazevu-cli: SOURCE_DATE_EPOCH is not a count of seconds\n");
}

TEST_F(Cli, OperandsAfterADoubleDashMayBeginWithADash) {
    fs::copy_file(fixtures + "/leaves.elf", folder / "-dash.elf");
    fs::path destination = folder / "-out.bas";
    ASSERT_EQ(run({"join", "-o", destination.string(), "--", (folder / "-dash.elf").string()}), 0)
        << err();
    EXPECT_TRUE(readBytes(destination).starts_with("'  File -out.bas  written"));
}

// The Merge block is named after the input; the program keeps its own lines
// and line endings, and the one line says what was done where.
TEST_F(Cli, IntoReplacesTheProgramsBlockAndSaysWhatItDid) {
    fs::copy_file(fixtures + "/leaves.elf", folder / "blink.elf");
    fs::path program = folder / "prog.bas";
    writeBytes(program, "10 PRINT\nCSUB Blink\n  old\nEND CSUB\n20 END\n");
    ASSERT_EQ(run({"merge", "--into", program.string(), (folder / "blink.elf").string()}), 0)
        << err();
    EXPECT_EQ(readBytes(program), "10 PRINT\nCSUB Blink\n    0000000B\n    'seven\n"
                                  "    03E00008 24020007 \n    'negate\n    03E00008 00041023 \n"
                                  "    'sum3\n    00852021 03E00008 00861021 \n    'max_u\n"
                                  "    00801025 00A4182B 03E00008 00A3100A \n    'main\n"
                                  "    03E00008 2402002A 00000000 00000000 00000000 \nEND CSUB\n"
                                  "20 END\n");
    EXPECT_EQ(err(), "derirazazevu-cli: " + program.string() + ": replaced CSUB Blink (lines " +
                         platform::messageBytes(u"2\u20134") + ")\n");
    EXPECT_EQ(out(), "");
    // The same blocks again: the program is not rewritten.
    FileStamp before = platform::stampOf(platform::argumentPath(program.string()));
    resetStreams();
    ASSERT_EQ(run({"merge", "--into", program.string(), (folder / "blink.elf").string()}), 0);
    EXPECT_EQ(err(), "derirazazevu-cli: " + program.string() + ": unchanged CSUB Blink (lines " +
                         platform::messageBytes(u"2\u201314") + ")\n");
    EXPECT_EQ(platform::stampOf(platform::argumentPath(program.string())), before);
    resetStreams();
    ASSERT_EQ(run({"join", "-n", "ignored", "--into", program.string(), fixtures + "/leaves.elf"}),
              0);
    EXPECT_EQ(err(), "derirazazevu-cli: " + program.string() +
                         ": appended CSUB seven, appended CSUB negate, appended CSUB sum3, "
                         "appended CSUB max_u\n");
    EXPECT_TRUE(readBytes(program).ends_with("20 END\nCSUB seven\n    00000000\n"
                                             "    03E00008 24020007 \nEND CSUB\nCSUB negate\n"
                                             "    00000000\n    03E00008 00041023 \nEND CSUB\n"
                                             "CSUB sum3\n    00000000\n    00852021 03E00008 "
                                             "00861021 \nEND CSUB\nCSUB max_u\n    00000000\n"
                                             "    00801025 00A4182B 03E00008 00A3100A \n"
                                             "END CSUB\n"));
}

// Nothing is written when the program is missing, cannot take the blocks
// safely, or is the input itself.
TEST_F(Cli, IntoRefusesAndLeavesTheProgramAlone) {
    fs::path input = folder / "in.elf";
    fs::copy_file(fixtures + "/leaves.elf", input);
    fs::path program = folder / "prog.bas";
    const std::string unended = "CSUB in\r\n  0\r\nPRINT\r\n";
    writeBytes(program, unended);
    // The system words its own reason for the missing program, then the hint.
    const std::tuple<fs::path, fs::path, std::string> cases[] = {
        {folder / "missing.bas", folder / "missing.bas",
         "; --into puts the blocks into a program that exists: create it empty first, or write "
         "a new file with -o"},
        {program, program, ": not written: CSUB in at line 1 has no END CSUB line"},
        {input, input, ": the destination " + input.string() + " is this very file"},
    };
    for (const auto& [destination, about, reason] : cases) {
        EXPECT_EQ(run({"merge", "--into", destination.string(), input.string()}), 1);
        std::string message = err();
        EXPECT_TRUE(message.starts_with("derirazazevu-cli: " + about.string() + ": ")) << message;
        EXPECT_TRUE(message.ends_with(reason + "\n")) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        resetStreams();
    }
    EXPECT_EQ(readBytes(program), unended);
    EXPECT_FALSE(fs::exists(folder / "missing.bas"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// --quiet silences the warnings, not what --strict makes of them.
TEST_F(Cli, QuietPrintsNoWarningsAndStrictStillCountsThem) {
    const std::string input = fixtures + "/tailcall.elf";
    ASSERT_EQ(run({"join", "--strict", input}), 3);
    EXPECT_NE(err().find(": warning: "), std::string::npos);
    const std::string refusal = err().substr(err().rfind("derirazazevu-cli: "));
    resetStreams();
    EXPECT_EQ(run({"join", "--strict", "-q", input}), 3);
    EXPECT_EQ(err(), refusal);
    resetStreams();
    EXPECT_EQ(run({"join", "--quiet", input}), 0);
    EXPECT_EQ(err(), "");
    EXPECT_NE(out().find("END CSUB"), std::string::npos);
    // Nor a line about what --into did, first appending, then replacing.
    const std::string program = (folder / "prog.bas").string();
    writeBytes(program, "10 PRINT\r\n");
    for (int pass = 0; pass < 2; ++pass) {
        resetStreams();
        EXPECT_EQ(run({"join", "-q", "--into", program, input}), 0);
        EXPECT_EQ(err(), "");
    }
    EXPECT_NE(readBytes(program).find("CSUB "), std::string::npos);
}

TEST_F(Cli, HelpAndVersionGoToStandardOutput) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_TRUE(out().starts_with("Usage: derirazazevu-cli [OPTION]... MODE INPUT\n"));
    for (const char* row :
         {"\n  -o, --output=FILE ", "\n      --into=PROGRAM ", "\n      --send=DEVICE ",
          "\n      --port=DEVICE ", "\n      --baud=N ", "\n      --cfunction ", "\n  -h, --help ",
          "\nWhere the document goes:\n", "\nExit status:\n"}) {
        EXPECT_NE(out().find(row), std::string::npos) << row;
    }
    std::istringstream lines(out());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.find_last_not_of(' ') + 1, line.size()) << "trailing blanks: " << line;
    }
    resetStreams();
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out(), "derirazazevu-cli " DZ_VERSION "\n"
                     "Copyright (C) 2026 the DeriraZazevu developers\n"
                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_TRUE(std::regex_match(DZ_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

// Table rows continue under their second column, other lines under their
// indent; a word wider than a line stands alone; short lines stay as they are.
TEST(HelpText, WrapsAtTheWidthUnderTheRightColumn) {
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll ";
    const std::string many = words + words + "end";
    const std::string wide(90, 'w');
    const std::pair<std::string, std::string> cases[] = {
        {"short line\n\n  0  success\n", "short line\n\n  0  success\n"},
        {many, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll aaaa bbbb cccc dddd\n"
               "eeee ffff gggg hhhh iiii jjjj kkkk llll end\n"},
        {"  -o, --output=FILE   " + many,
         "  -o, --output=FILE   aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk\n"
         "                      llll aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj\n"
         "                      kkkk llll end\n"},
        {"    indented " + words + words,
         "    indented aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll aaaa\n"
         "    bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll\n"},
        {"a " + wide + " b", "a\n" + wide + "\nb\n"},
    };
    for (const auto& [text, wrapped] : cases) {
        EXPECT_EQ(wrappedHelp(text), wrapped) << text;
    }
}

} // namespace
} // namespace dz
