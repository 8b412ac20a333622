// POSIX only: an ending signal removes the registered temporary files and
// still ends the process by that signal.

#include "platform/interrupt_cleanup.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::platform {
namespace {

// A shell starts a background job with SIGINT ignored, which the cleanup
// leaves ignored; the default is put back for the test. Handlers that an
// earlier test of this process installed stay, as the cleanup installs its
// own only once.
void unignore(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        std::signal(signal, SIG_DFL);
    }
}

TEST(InterruptCleanup, AnEndingSignalRemovesTheFilesAndEndsTheProcess) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        test::ScratchFolder folder;
        test::writeBytes(folder.path() / "kept", "");
        test::writeBytes(folder.path() / ".derirazazevu-a", "partial");
        test::writeBytes(folder.path() / ".derirazazevu-b", "partial");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            unignore(signal);
            InterruptCleanup first;
            InterruptCleanup second;
            first.add((folder.path() / ".derirazazevu-a").string());
            second.add((folder.path() / ".derirazazevu-b").string());
            std::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(folder.names(), std::set<std::string>{"kept"}) << signal;
    }
}

TEST(InterruptCleanup, AForgottenFileIsLeftAlone) {
    test::ScratchFolder folder;
    test::writeBytes(folder.path() / "committed.bas", "whole");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unignore(SIGTERM);
        InterruptCleanup cleanup;
        cleanup.add((folder.path() / "committed.bas").string());
        cleanup.remove();
        std::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::readBytes(folder.path() / "committed.bas"), "whole");
}

} // namespace
} // namespace dz::platform
