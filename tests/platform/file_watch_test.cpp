#include "platform/file_watch.hpp"

#include "platform/interrupt_cleanup.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dz::platform {
namespace {

namespace fs = std::filesystem;

// Each change to the file ends a wait without end; changes to other files
// of the folder do not end a bounded one. With the system's notification and
// by polling alike.
TEST(FileWatch, SeesWritesRenamesAndDeletionsOfItsFileOnly) {
    for (bool notifications : {true, false}) {
        test::ScratchFolder folder;
        fs::path input = folder.path() / "in.elf";
        test::writeBytes(input, "a");
        FileWatch watch(systemPathOf(input.u16string()), notifications);
#ifdef __linux__
        EXPECT_EQ(watch.notified(), notifications);
#endif
        FileStamp first = watch.stamp();
        ASSERT_TRUE(first.exists);

        test::writeBytes(folder.path() / "other.bas", "x");
        EXPECT_EQ(watch.wait(300), WatchEvent::Quiet) << notifications;

        test::writeBytes(input, "bb");
        EXPECT_EQ(watch.wait(std::nullopt), WatchEvent::Changed) << notifications;
        FileStamp written = watch.stamp();
        EXPECT_EQ(written.size, 2u);

        test::writeBytes(folder.path() / "new.elf", "cc");
        fs::rename(folder.path() / "new.elf", input);
        EXPECT_EQ(watch.wait(std::nullopt), WatchEvent::Changed) << notifications;
        FileStamp renamed = watch.stamp();
        EXPECT_NE(renamed.file, written.file) << notifications;

        fs::remove(input);
        EXPECT_EQ(watch.wait(std::nullopt), WatchEvent::Changed) << notifications;
        EXPECT_FALSE(watch.stamp().exists) << notifications;
    }
}

// A folder above the file renamed and made again: the file's path leads to
// another folder, whose changes the watch follows from then on.
TEST(FileWatch, FollowsThePathWhenAFolderAboveIsMadeAgain) {
    test::ScratchFolder folder;
    fs::create_directories(folder.path() / "tree" / "build");
    fs::path input = folder.path() / "tree" / "build" / "in.elf";
    test::writeBytes(input, "a");
    FileWatch watch(systemPathOf(input.u16string()));
    ASSERT_EQ(watch.stamp().size, 1u);
    fs::rename(folder.path() / "tree", folder.path() / "tree.before");
    fs::create_directories(folder.path() / "tree" / "build");
    test::writeBytes(input, "bb");
    EXPECT_EQ(watch.wait(30000), WatchEvent::Changed);
    EXPECT_EQ(watch.stamp().size, 2u);
    test::writeBytes(input, "ccc");
    EXPECT_EQ(watch.wait(30000), WatchEvent::Changed);
    EXPECT_EQ(watch.stamp().size, 3u);
}

#ifndef _WIN32
// The file a link points to is written in another folder.
TEST(FileWatch, FollowsTheFileALinkPointsTo) {
    test::ScratchFolder folder;
    fs::create_directory(folder.path() / "build");
    test::writeBytes(folder.path() / "build" / "app.elf", "a");
    fs::create_symlink("build/app.elf", folder.path() / "in.elf");
    FileWatch watch((folder.path() / "in.elf").string());
    EXPECT_EQ(watch.stamp().size, 1u);
    test::writeBytes(folder.path() / "build" / "app.elf", "bb");
    EXPECT_EQ(watch.wait(std::nullopt), WatchEvent::Changed);
    EXPECT_EQ(watch.stamp().size, 2u);
}

// Once interrupts are caught, SIGINT wakes the wait instead of ending the
// process. In a child, as the handler stays for the rest of the process.
TEST(FileWatch, ACaughtInterruptEndsTheWait) {
    test::ScratchFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        catchInterrupts();
        FileWatch watch((folder.path() / "in.elf").string());
        [[maybe_unused]] ssize_t told = ::write(ready[1], "r", 1);
        bool ended = watch.wait(std::nullopt) == WatchEvent::Interrupted && interruptCaught();
        ::_exit(ended ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(ready[1]);
}
#endif

} // namespace
} // namespace dz::platform
