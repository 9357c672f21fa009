#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kstv_platform/folders.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

TEST(SchedulerUnload, ProcessExitsAlthoughATaskNeverPollsItsToken) {
    const std::string probe = kstv::platform::executable_dir() + "/task_exit_probe";
    ASSERT_TRUE(std::filesystem::exists(probe));
    kstv::test::TempDir data;
    setenv("LOCALAPPDATA", data.str().c_str(), 1);
    char* argv[] = {const_cast<char*>(probe.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("LOCALAPPDATA");

    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        usleep(10000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the process did not exit within 10 s";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a sanitizer report or a failed start";
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}
