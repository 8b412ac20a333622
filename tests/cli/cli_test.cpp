#include "cli_main.hpp"

#include "captured_stream.hpp"
#include "test_ports.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dz {
namespace {

namespace fs = std::filesystem;

const std::string fixtures = DZ_FIXTURES;

std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("dz-cli-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        resetStreams();
        environment.sourceDateEpoch = "1457168823"; // 2016-03-05 09:07:03 UTC
    }
    void TearDown() override { fs::remove_all(folder); }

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

    fs::path folder;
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
    std::string written = contentOf(folder / "prog.bas");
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
    std::string written = contentOf(destination);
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
    writeFile(destination, "good document");
    writeFile(folder / "notes.txt", "just some text\n");
    writeFile(folder / "elf64", std::string("\x7F"
                                            "ELF\x02\x01\x01",
                                            7) +
                                    std::string(64, '\0'));
    // The system words its own reasons; the converter words the others.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "missing.elf").string(), ""},
        {folder.string(), ""},
        {(folder / "notes.txt").string(), "not an ELF file"},
        {(folder / "elf64").string(), "not an ELF32 little-endian file"},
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
        EXPECT_EQ(contentOf(destination), "good document");
    }
    EXPECT_EQ(out(), "");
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
    writeFile(destination, "old");
    ASSERT_TRUE(SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(run({"merge", "-o", destination.string(), fixtures + "/leaves.elf"}), 1);
    EXPECT_EQ(err(), "derirazazevu-cli: " + destination.string() +
                         ": not written: the file is read-only\n");
    EXPECT_EQ(contentOf(destination), "old");
    EXPECT_NE(GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(Cli, AUsageErrorIsOneLineAndAHint) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "MODE (join or merge) is required"},
        {{"merge"}, "INPUT is required"},
        {{"convert", "x.elf"}, "MODE: convert not in {join,merge}"},
        {{"merge", "--bogus", "x.elf"}, "unknown option '--bogus'"},
        {{"merge", "-dash.elf"}, "unknown option '-dash.elf'"},
        {{"merge", "a.elf", "B", "C", "D"}, "unexpected arguments: B C D"},
        {{"merge", "--", "a.elf", "B"}, "unexpected argument: B"},
        {{"merge", "--strict=0", "x.elf"}, "option '--strict' takes no value"},
        {{"join", "--verbose=yes", "x.elf"}, "option '--verbose' takes no value"},
        {{"merge", "-o"}, "--output: 1 required TEXT missing"},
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
    EXPECT_TRUE(contentOf(destination).starts_with("'  File -out.bas  written"));
}

TEST_F(Cli, HelpAndVersionGoToStandardOutput) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out().find("--cfunction"), std::string::npos);
    resetStreams();
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_TRUE(out().starts_with("derirazazevu-cli "));
}

} // namespace
} // namespace dz
