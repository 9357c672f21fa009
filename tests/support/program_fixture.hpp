// What the programs' start-up tests share: a fresh log folder, the temporary and home folders in
// one private folder, start-up hooks that run the event loop as one pump pass and collect the
// message boxes, the finished log, and the real program run in a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_shell/startup.hpp"
#include "kstv_ui_test.h"
#include "support/build_paths.hpp"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"
#include "support/temp_dir.hpp"

namespace kstv::test {

// The log file once the runtime's last line is in: its logging thread writes it shortly after
// shutdown.
inline std::string read_finished_log(const std::string& path) {
    poll_until([&] { return read_text(path).find("kstv_runtime shutdown") != std::string::npos; });
    return read_text(path);
}

// The exit code of `program` run by the shell with the assignments `env` before it and `args`
// after it, its output discarded; -1 when it did not exit, or had not within two minutes.
inline int program_exit_code(const std::string& env, const std::string& program, const std::string& args) {
    const std::string command = env + " timeout -k 5 120 '" + program + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137) return -1;
    return WEXITSTATUS(status);
}

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TMPDIR", temp.str().c_str(), 1);
        setenv("HOME", temp.str().c_str(), 1);
        hooks.resource_dir = source_resources();
        hooks.run_event_loop = [] {
            kstv_ui_test_pump(10);
            return 0;
        };
        hooks.message_box = [this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + "|" + text);
        };
    }
    void TearDown() override { restore_temp_env(); }

    // The log folder and the home folder of this test, for a program run as a process.
    std::string process_env() const { return "LOCALAPPDATA='" + logs.dir().str() + "' HOME='" + temp.str() + "'"; }

    LogRoot logs;
    TempDir temp;
    kestova::app::StartupHooks hooks;
    std::vector<std::string> boxes;  // "caption|text" of each message box
};

}  // namespace kstv::test
