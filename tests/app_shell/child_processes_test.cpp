// Child processes: an argument vector without a shell, only descriptors 0-2 inherited, one child
// list from which ended children are reaped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_shell/child_processes.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace kestova::app {
namespace {

using kstv::test::poll_until;
using kstv::test::read_text;

// The process state letter from /proc/<pid>/stat ('Z' for a zombie), or 0 when there is none.
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// The record split into its argument lines and the descriptors the child started with.
struct Record {
    std::string args;
    std::vector<int> fds;
};
Record parse(const std::string& text) {
    Record r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("fd ", 0) == 0) r.fds.push_back(std::stoi(line.substr(3)));
        else r.args += line + "\n";
    }
    return r;
}

// The recording stub as "stub" first on PATH, its record and hold files in a fresh folder.
class Children : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_symlink(KSTV_RECORD_STUB, dir / "stub");
        const char* path = getenv("PATH");
        saved_path = path != nullptr ? path : "";
        setenv("PATH", (dir.str() + ":" + saved_path).c_str(), 1);
        setenv("KSTV_STUB_RECORD", record.c_str(), 1);
        unsetenv("KSTV_STUB_HOLD");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("KSTV_STUB_RECORD");
        unsetenv("KSTV_STUB_HOLD");
    }

    // Waits until the child has written its record and ended (a zombie until reaped).
    std::string finished_record(pid_t pid) {
        EXPECT_TRUE(poll_until([&] { return std::filesystem::exists(record); }, std::chrono::seconds(10)));
        EXPECT_TRUE(poll_until([&] { return process_state(pid) == 'Z'; }, std::chrono::seconds(10)));
        return read_text(record);
    }

    kstv::test::TempDir dir;
    std::string record = (dir / "record.txt").string(), hold = (dir / "go").string();
    std::string saved_path;
};

TEST_F(Children, OneArgumentOnlyTheStandardDescriptorsAndNoZombie) {
    // A descriptor this process leaves open across exec must still not reach the child.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const pid_t pid = start_program_on_path("stub", {"a b;c"});
    close(leaked);
    ASSERT_GT(pid, 0);
    const Record r = parse(finished_record(pid));
    EXPECT_EQ(r.args, "1\n[a b;c]\n");
    for (const int fd : r.fds) EXPECT_LT(fd, 3) << "the child got descriptor " << fd;
    EXPECT_EQ(process_state(pid), 'Z');  // ended, not yet waited for
    reap_children();
    EXPECT_EQ(process_state(pid), 0);  // no zombie left
    EXPECT_FALSE(child_running(pid));
}

TEST_F(Children, RunningUntilItEnds) {
    setenv("KSTV_STUB_HOLD", hold.c_str(), 1);
    const std::vector<std::string> args = {"", "$HOME", "x\"y'z", "--switch", "\xC3\xB1"};
    const pid_t pid = start_program(KSTV_RECORD_STUB, args);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(child_running(pid));
    reap_children();  // a running child stays listed
    EXPECT_TRUE(child_running(pid));
    std::ofstream(hold).put('x');
    ASSERT_TRUE(poll_until([&] { return !child_running(pid); }, std::chrono::seconds(10)));
    EXPECT_EQ(process_state(pid), 0);  // child_running reaped it
    EXPECT_EQ(parse(read_text(record)).args, "5\n[]\n[$HOME]\n[x\"y'z]\n[--switch]\n[\xC3\xB1]\n");
}

TEST_F(Children, WhatCannotStartAnswersMinusOne) {
    EXPECT_EQ(start_program((dir / "missing").string(), {}), -1);
    EXPECT_EQ(start_program("", {}), -1);
    EXPECT_EQ(start_program("stub", {}), -1);  // a bare name is not looked up on PATH here
    EXPECT_EQ(start_program_on_path("kstv-no-such-program", {}), -1);
    EXPECT_EQ(start_program_on_path("", {}), -1);
    std::ofstream(dir / "plain") << "not a program";
    EXPECT_EQ(start_program((dir / "plain").string(), {}), -1);
    EXPECT_FALSE(child_running(getpid()));  // not a child
    EXPECT_FALSE(child_running(-1));
}

}  // namespace
}  // namespace kestova::app
