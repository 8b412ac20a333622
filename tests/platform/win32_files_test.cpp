// Windows only: a destination that another program holds open cannot be
// replaced, so the final rename fails after the temporary file was written;
// a process ended while it writes leaves nothing behind; a name that Windows
// gives to a device is refused as a destination.

#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// The names Windows takes to a device, in any folder, case and extension,
// and the device namespace, are refused before anything is opened; names
// that only resemble them are files.
TEST(ReplaceFileOnWindows, RefusesTheNamesOfDevices) {
    test::ScratchFolder folder;
    const Text inFolder[] = {u"NUL",         u"nul.bas",  u"Con.txt", u"aux",           u"PRN.x.y",
                             u"COM1",        u"com9.bas", u"LPT0",    u"lpt\u00B9.bas", u"CONIN$",
                             u"conout$.bas", u"NUL .bas", u"nul:"};
    std::vector<Text> devices(std::begin(inFolder), std::end(inFolder));
    for (const Text& name : inFolder) {
        devices.push_back(folder.text(name));
    }
    devices.insert(devices.end(), {u"C:nul.bas", u"\\\\.\\COM1", u"//./pipe/dz",
                                   u"\\\\?\\GLOBALROOT\\Device\\Null"});
    for (const Text& path : devices) {
        SCOPED_TRACE(toUtf8(path));
        EXPECT_EQ(takesAFile(path).reason(), u"not a regular file");
        Outcome outcome = replaceFile(path, u"new\r\n");
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.reason(), u"not a regular file");
    }
    EXPECT_TRUE(folder.names().empty());

    const Text files[] = {u"NULL.bas", u"COM10.bas", u"console.bas", u"nul1",
                          u"lpt.bas",  u"a.nul",     u"aux_.bas",    u"x NUL.bas"};
    std::vector<Text> paths;
    for (const Text& name : files) {
        paths.push_back(folder.text(name));
    }
    paths.push_back(u"\\\\?\\" + folder.text(u"long form.bas"));
    for (const Text& path : paths) {
        SCOPED_TRACE(toUtf8(path));
        EXPECT_TRUE(takesAFile(path).ok());
        EXPECT_TRUE(replaceFile(path, u"new\r\n").ok());
    }
    EXPECT_EQ(folder.names().size(), paths.size());
}

} // namespace
} // namespace dz::platform
