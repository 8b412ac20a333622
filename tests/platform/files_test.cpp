// The file layer against the real file system. The expectations hold both for
// the ANSI code page 1252 (Windows, Wine) and for ISO-8859-1 (elsewhere).

#include "platform/file_watch.hpp"
#include "platform/input_read.hpp"
#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"
#include "platform/text_encoding.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace dz::platform {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

TEST(ReadWholeFile, GivesEveryByteOfTheFile) {
    ScratchFolder folder;
    const std::string bytes("\177ELF\0\377\r\n\200", 9);
    writeBytes(folder.path() / "input.elf", bytes);
    writeBytes(folder.path() / "empty.elf", "");

    InputBytes input = readWholeFile(folder.text("input.elf"));
    ASSERT_TRUE(input.outcome.ok()) << toUtf8(input.outcome.ok() ? Text() : input.outcome.reason());
    EXPECT_EQ(std::string(input.bytes().begin(), input.bytes().end()), bytes);

    InputBytes empty = readWholeFile(folder.text("empty.elf"));
    EXPECT_TRUE(empty.outcome.ok());
    EXPECT_TRUE(empty.bytes().empty());
}

TEST(ReadWholeFile, FindsTheFixturesOfTheSourceTree) {
    InputBytes input = readWholeFile(fromUtf8(DZ_FIXTURES "/calls.elf"));
    ASSERT_TRUE(input.outcome.ok()) << toUtf8(input.outcome.ok() ? Text() : input.outcome.reason());
    ASSERT_GE(input.bytes().size(), 4u);
    EXPECT_EQ(std::string(input.bytes().begin(), input.bytes().begin() + 4), "\177ELF");
}

TEST(ReadInput, TheCheckSeesOnlyTheFirstBytesAndMayRefuseTheRest) {
    ScratchFolder folder;
    writeBytes(folder.path() / "input.elf", "\177ELF and more");
    writeBytes(folder.path() / "short.elf", "\177E");
    std::string seen;
    FirstBytesCheck check{4, [&](std::span<const std::uint8_t> first) -> std::optional<Text> {
                              seen.assign(first.begin(), first.end());
                              if (seen != "\177ELF") {
                                  return u"refused";
                              }
                              return std::nullopt;
                          }};
    InputBytes input = readInput(systemPathOf(folder.text("input.elf")), check);
    EXPECT_EQ(seen, "\177ELF");
    ASSERT_TRUE(input.outcome.ok()) << toUtf8(input.outcome.ok() ? Text() : input.outcome.reason());
    EXPECT_EQ(std::string(input.bytes().begin(), input.bytes().end()), "\177ELF and more");

    InputBytes refused = readInput(systemPathOf(folder.text("short.elf")), check);
    EXPECT_EQ(seen, "\177E");
    EXPECT_FALSE(refused.outcome.ok());
    EXPECT_EQ(refused.outcome.reason(), u"refused");
}

// Large files are mapped, small ones read; either way every byte arrives, and
// stays while a copy of the input is kept.
TEST(ReadWholeFile, GivesEveryByteOfALargeFile) {
    ScratchFolder folder;
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 >> 7);
    }
    writeBytes(folder.path() / "large.elf", bytes);
    InputBytes input = readWholeFile(folder.text("large.elf"));
    ASSERT_TRUE(input.outcome.ok());
    EXPECT_TRUE(std::string(input.bytes().begin(), input.bytes().end()) == bytes);
    InputBytes copy = input;
    input = {};
    EXPECT_TRUE(std::string(copy.bytes().begin(), copy.bytes().end()) == bytes);
}

#ifndef _WIN32
// Another program cutting a mapped file short would end the process by SIGBUS
// at the next page read; it ends with the line given with that file's read
// instead (a plain one without), whichever other files are mapped.
TEST(ReadInputDeathTest, AMappedFileCutShortEndsTheProcessWithItsLine) {
    ScratchFolder folder;
    const char* names[] = {"first.elf", "second.elf", "plain.elf"};
    struct Case {
        std::size_t cut;
        const char* told;
    };
    for (Case c :
         {Case{0, "^prog: first.elf: cut short\n$"}, Case{1, "^prog: second.elf: cut short\n$"},
          Case{2, "^the input file was cut short while it was read\n$"}}) {
        for (const char* name : names) {
            writeBytes(folder.path() / name, std::string(2 << 20, 'x'));
        }
        auto readAfterTheCut = [&] {
            InputBytes inputs[] = {readInput(systemPathOf(folder.text("first.elf")), {},
                                             InputHolding::MayMap, "prog: first.elf: cut short\n"),
                                   readInput(systemPathOf(folder.text("second.elf")), {},
                                             InputHolding::MayMap, "prog: second.elf: cut short\n"),
                                   readWholeFile(folder.text("plain.elf"))};
            fs::resize_file(folder.path() / names[c.cut], 0);
            volatile std::uint8_t last = inputs[c.cut].bytes().back();
            (void)last;
        };
        EXPECT_EXIT(readAfterTheCut(), testing::ExitedWithCode(1), c.told) << c.cut;
    }
}

// Threads that all read past the cut tell it once between them.
TEST(ReadInputDeathTest, ACutFoundOnSeveralThreadsIsToldOnce) {
    ScratchFolder folder;
    writeBytes(folder.path() / "large.elf", std::string(8 << 20, 'x'));
    auto readOnThreadsAfterTheCut = [&] {
        InputBytes input = readInput(systemPathOf(folder.text("large.elf")), {},
                                     InputHolding::MayMap, "prog: large.elf: cut short\n");
        fs::resize_file(folder.path() / "large.elf", 0);
        std::atomic<bool> go{false};
        std::vector<std::thread> readers;
        for (std::size_t page = 0; page < 4; ++page) {
            readers.emplace_back([&, page] {
                while (!go) {
                }
                volatile std::uint8_t byte = input.bytes()[(page + 1) << 20];
                (void)byte;
            });
        }
        go = true;
        for (std::thread& reader : readers) {
            reader.join();
        }
    };
    EXPECT_EXIT(readOnThreadsAfterTheCut(), testing::ExitedWithCode(1),
                "^prog: large.elf: cut short\n$");
}
#endif

TEST(ReadWholeFile, FailsWithAReasonForAMissingFileOrAFolder) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "folder.elf");
    for (const char* name : {"missing.elf", "folder.elf"}) {
        InputBytes input = readWholeFile(folder.text(name));
        EXPECT_FALSE(input.outcome.ok()) << name;
        EXPECT_TRUE(input.bytes().empty()) << name;
        EXPECT_FALSE(input.outcome.reason().empty()) << name;
    }
}

TEST(ReplaceFile, WritesTheDocumentAsEightBitText) {
    struct Case {
        const char* what;
        TextView document;
        std::string bytes;
    };
    const Case cases[] = {
        {"ASCII", u"CSUB test\r\n    00000000 27BDFFF8 \r\n",
         "CSUB test\r\n    00000000 27BDFFF8 \r\n"},
        {"no terminator added", u"", ""},
        {"a Latin character keeps its code", u"'caf\u00E9\r\n", "'caf\xE9\r\n"},
        {"a character outside the code page", u"'\u4E2D\u6587\r\n", "'??\r\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        Outcome outcome = replaceFile(folder.text("out.bas"), c.document);
        ASSERT_TRUE(outcome.ok()) << c.what << ": " << toUtf8(outcome.reason());
        EXPECT_EQ(readBytes(folder.path() / "out.bas"), c.bytes) << c.what;
        EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"}) << c.what;
    }
}

TEST(ReplaceFile, WritesADocumentOfManyChunksWhole) {
    ScratchFolder folder;
    Text document;
    std::string bytes;
    for (int row = 0; row < 20000; ++row) {
        document += u"    0F400010 \u00E9\r\n";
        bytes += "    0F400010 \xE9\r\n";
    }
    ASSERT_TRUE(replaceFile(folder.text("big.bas"), document).ok());
    EXPECT_EQ(readBytes(folder.path() / "big.bas"), bytes);
}

TEST(ReplaceFile, LeavesNoTraceOfALongerOlderFile) {
    ScratchFolder folder;
    writeBytes(folder.path() / "out.bas", std::string(5000, 'x'));
    ASSERT_TRUE(replaceFile(folder.text("out.bas"), u"END CSUB\r\n").ok());
    EXPECT_EQ(readBytes(folder.path() / "out.bas"), "END CSUB\r\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"});
}

TEST(ReplaceFile, FailsWithAReasonWhenTheFolderIsMissing) {
    ScratchFolder folder;
    writeBytes(folder.path() / "out.bas", "old");
    Outcome outcome = replaceFile(folder.text("missing/out.bas"), u"new\r\n");
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.reason().empty());
    EXPECT_EQ(readBytes(folder.path() / "out.bas"), "old");
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"});
}

TEST(ReplaceFile, RefusesAFolderAsDestination) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "out.bas");
    writeBytes(folder.path() / "out.bas" / "inside.txt", "kept");
    Outcome outcome = replaceFile(folder.text("out.bas"), u"new\r\n");
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.reason().empty());
    EXPECT_TRUE(fs::is_directory(folder.path() / "out.bas"));
    EXPECT_EQ(readBytes(folder.path() / "out.bas" / "inside.txt"), "kept");
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"});
}

TEST(ReplacementFile, StreamsPiecesOfAnySizeAndTakesThePlaceOnlyOnCommit) {
    ScratchFolder folder;
    writeBytes(folder.path() / "out.bas", "old");
    const std::string large(3 << 20, 'w'); // beyond the buffer: written straight through
    const std::string medium(100000, 'm'); // passed through after the bytes before it
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open(systemPathOf(folder.text("out.bas"))).ok());
        file.write("a");
        file.write(medium);
        file.write("b");
        file.write(large);
        file.writeText(u"\u00E9\r\n");
        EXPECT_EQ(readBytes(folder.path() / "out.bas"), "old");
        Outcome committed = file.commit();
        ASSERT_TRUE(committed.ok()) << toUtf8(committed.reason());
    }
    EXPECT_EQ(readBytes(folder.path() / "out.bas"), "a" + medium + "b" + large + "\xE9\r\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"});
}

// Room taken for an estimate that was too large is given back; one too small
// only means the file grows past it.
TEST(ReplacementFile, RoomTakenAheadHoldsExactlyTheBytesWritten) {
    struct Case {
        std::uint64_t reserved;
        std::size_t written;
    };
    const Case cases[] = {{8 << 20, 100000}, {10, 3 << 20}, {4096, 4096}, {1 << 20, 0}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeBytes(folder.path() / "out.bas", "old");
        ReplacementFile file;
        ASSERT_TRUE(file.open(systemPathOf(folder.text("out.bas"))).ok());
        file.reserve(c.reserved);
        file.write(std::string(c.written, 'r'));
        ASSERT_TRUE(file.commit().ok()) << c.reserved;
        EXPECT_EQ(readBytes(folder.path() / "out.bas"), std::string(c.written, 'r')) << c.reserved;
#ifndef _WIN32
        struct stat info {};
        ASSERT_EQ(::stat((folder.path() / "out.bas").c_str(), &info), 0);
        // Blocks of 512 bytes; a file system may round up to a few of its own.
        EXPECT_LT(std::uint64_t(info.st_blocks) * 512, c.written + (64 << 10)) << c.reserved;
#endif
    }
}

TEST(ReplacementFile, WithoutACommitTheDestinationStaysAndTheTemporaryGoes) {
    ScratchFolder folder;
    writeBytes(folder.path() / "out.bas", "old");
    for (std::size_t size : {std::size_t{10}, std::size_t{3} << 20}) {
        {
            ReplacementFile file;
            ASSERT_TRUE(file.open(systemPathOf(folder.text("out.bas"))).ok());
            file.write(std::string(size, 'x'));
        }
        EXPECT_EQ(readBytes(folder.path() / "out.bas"), "old") << size;
        EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"}) << size;
    }
    ReplacementFile unopened;
    EXPECT_FALSE(unopened.commit().ok());
}

// Another program saving the destination during the run (an editor, with
// --into) keeps what it saved: the commit refuses to replace it.
TEST(ReplacementFile, ADestinationSavedMeanwhileStaysAsSaved) {
    ScratchFolder folder;
    SystemPath program = systemPathOf(folder.text("prog.bas"));
    writeBytes(folder.path() / "prog.bas", "as read");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open(program).ok());
        file.expect(stampOf(program));
        file.write("spliced");
        writeBytes(folder.path() / "prog.bas", "saved meanwhile");
        EXPECT_FALSE(file.commit().ok());
    }
    EXPECT_EQ(readBytes(folder.path() / "prog.bas"), "saved meanwhile");
    EXPECT_EQ(folder.names(), std::set<std::string>{"prog.bas"});
    ReplacementFile unchanged;
    ASSERT_TRUE(unchanged.open(program).ok());
    unchanged.expect(stampOf(program));
    unchanged.write("spliced");
    EXPECT_TRUE(unchanged.commit().ok());
    EXPECT_EQ(readBytes(folder.path() / "prog.bas"), "spliced");
}

#ifndef _WIN32
// In an encoding without them (here ASCII), the en dash and the ellipsis of
// the messages become ASCII punctuation, other characters "?".
TEST(MessageBytes, PunctuationTheLocaleLacksHasAnAsciiStandIn) {
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    std::string bytes = messageBytes(u"lines 2\u20134, \u2026 and \u00e9");
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(bytes, "lines 2-4, ... and ?");
}
#endif

} // namespace
} // namespace dz::platform
