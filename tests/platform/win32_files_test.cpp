// Windows only: a destination that another program holds open cannot be
// replaced, so the final rename fails after the temporary file was written.

#include "platform/files.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>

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

} // namespace
} // namespace dz::platform
