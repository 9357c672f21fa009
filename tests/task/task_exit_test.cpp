/*
 * Starts the probe program as a child process and measures how long it takes to exit after its
 * main ends while a task is still running. The child's stdout comes through a pipe; the marker
 * line on it starts the clock, and waitpid stops it. A separate process is needed because the
 * thing under test is process exit itself.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "kstv_platform/folders.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads the child's output until `marker` appears; the moment it was seen, or nothing.
std::optional<Clock::time_point> wait_for_line(int fd, const std::string& marker, std::chrono::seconds limit) {
    // Output is gathered across reads, since one read may end in the middle of the marker.
    std::string seen;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The short poll brings the loop back to the deadline check even when the child prints
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof(buf));
        // End of file means the child closed its output without printing the marker.
        if (n <= 0) return std::nullopt;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) return Clock::now();
    }
    return std::nullopt;
}

}  // namespace

TEST(SchedulerUnload, ProcessExitsAlthoughATaskNeverPollsItsToken) {
    const std::string probe = kstv::platform::executable_dir() + "/task_exit_probe";
    ASSERT_TRUE(std::filesystem::exists(probe));
    kstv::test::TempDir data;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The child gets this process's environment, so the variable is set just for the spawn and
    // removed after it.
    setenv("LOCALAPPDATA", data.str().c_str(), 1);
    char* argv[] = {const_cast<char*>(probe.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ), 0);
    unsetenv("LOCALAPPDATA");
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that dies early gives end of file instead of a
    // wait for the full 30 seconds.
    close(out[1]);

    const auto left_main = wait_for_line(out[0], "leaving main", std::chrono::seconds(30));
    close(out[0]);
    ASSERT_TRUE(left_main.has_value()) << "the probe never reached the end of main";
    int status = 0;
    pid_t done = 0;
    // WNOHANG returns 0 while the child lives, so the loop can give up after 10 seconds where a
    // plain waitpid would hang.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - *left_main < std::chrono::seconds(10))
        usleep(10000);
    const auto after_main = Clock::now() - *left_main;
    if (done == 0) {
        kill(pid, SIGKILL);
        // Reaps the killed child so that no zombie is left behind.
        waitpid(pid, &status, 0);
        FAIL() << "the process did not exit within 10 s of leaving main";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a sanitizer report or a failed start";
    // Stricter than the loop above: an exit after 5 seconds ends the loop normally but fails here.
    EXPECT_LT(after_main, std::chrono::seconds(3));
}
