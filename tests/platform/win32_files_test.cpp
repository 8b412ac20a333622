// Windows only: a destination that another program holds open cannot be
// replaced, so the final rename fails after the temporary file was written;
// a process ended while it writes leaves nothing behind.

#include "platform/files.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace dz::platform {
namespace {

TEST(ReplaceFileOnWindows, KeepsADestinationHeldOpenAndRemovesTheTemporaryFile) {
    test::ScratchFolder folder;
    Text destination = folder.text("out.bas");
    test::writeBytes(folder.path() / "out.bas", "old");
    HANDLE holder =
        CreateFileW(reinterpret_cast<const wchar_t*>(destination.c_str()), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    Outcome outcome = replaceFile(destination, u"new\r\n");
    CloseHandle(holder);
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.reason().empty());
    EXPECT_EQ(test::readBytes(folder.path() / "out.bas"), "old");
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bas"});
}

// A process ended without a word while it writes (TerminateProcess, the Task
// Manager) leaves no temporary file: it is marked for deletion until it takes
// the destination's place. The test's process, started again for the death
// test, writes into the folder of the one that started it.
TEST(ReplacementFileOnWindowsDeathTest, AnEndedProcessLeavesNoTemporaryFile) {
    std::optional<test::ScratchFolder> own;
    std::filesystem::path folder;
    if (const char* given = std::getenv("DZ_ENDED_WRITER_FOLDER")) {
        folder = given;
    } else {
        own.emplace();
        folder = own->path();
        _putenv_s("DZ_ENDED_WRITER_FOLDER", folder.string().c_str());
    }
    auto endWhileWriting = [&] {
        ReplacementFile file;
        if (file.open((folder / "out.bas").u16string()).ok()) {
            file.write(std::string(1 << 20, 'x'));
            file.settle();
        }
        TerminateProcess(GetCurrentProcess(), 7);
    };
    test::writeBytes(folder / "out.bas", "old");
    EXPECT_EXIT(endWhileWriting(), testing::ExitedWithCode(7), "");
    _putenv_s("DZ_ENDED_WRITER_FOLDER", "");
    EXPECT_EQ(test::readBytes(folder / "out.bas"), "old");
    EXPECT_EQ(own->names(), std::set<std::string>{"out.bas"});
}

} // namespace
} // namespace dz::platform
