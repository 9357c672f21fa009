// Start-up and shutdown of the launcher: exit codes of failing steps, the log lines, closing.
#include "office_support.hpp"
#include "program.hpp"
#include "support/runtime_env.hpp"

namespace kestova::shell::test {
namespace {

// Runs the launcher through run_program with single start-up steps swapped out by hooks, and
// judges a run by its exit code, the message boxes and the log. LOCALAPPDATA is pointed at a
// folder of the fixture's own, where log_with reads, and message boxes are recorded in boxes as
// caption|text. Both are in place before run_program starts.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.env().set("LOCALAPPDATA", logs.dir().str());
        hooks.message_box = [this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + "|" + text);
        };
    }
    // The log once `line` reached it (the runtime's logging thread writes it shortly after).
    std::string log_with(const std::string& line) {
        const std::string path = logs.log_file("shell");
        // The outcome of the wait is not used: the file is read again and returned as it is, so a
        // line that never came fails in the caller's assertion.
        poll_until([&] { return read_text(path).find(line) != std::string::npos; });
        return read_text(path);
    }
    OfficeHome home;
    kstv::test::LogRoot logs;
    StartupHooks hooks;
    std::vector<std::string> boxes;
};

TEST_F(ProgramTest, ClosingTheWindowExitsCleanly) {
    kstv_ui_test_window_state info{};
    // Called from within run_program, while the window exists: info has to be read before the
    // close, and the loop is entered only after it.
    hooks.run_event_loop = [&](Launcher& launcher) {
        const kstv_ui_test_monitor monitor{0, 0, 1920, 1200, 0, 0, 1920, 1160, 1};
        kstv_ui_test_set_monitors(&monitor, 1);
        kstv_ui_test_pump(20);
        kstv_ui_test_window_info(launcher.window, &info);
        kstv_ui_test_close(launcher.window);
        return kstv_ui_run_event_loop();
    };
    EXPECT_EQ(run_program(hooks), 0);
    kstv_ui_test_set_monitors(nullptr, 0);
    EXPECT_STREQ(info.title, "Kestova Office");
    EXPECT_TRUE(boxes.empty());
    const std::string log = log_with("kstv_runtime shutdown");
    const std::size_t start = log.find("[shell] Kestova Office launcher starting");
    const std::size_t end = log.find("[shell] Kestova Office launcher exiting cleanly");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(start, end);
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
    kstv_task_scheduler_shutdown();
}

TEST_F(ProgramTest, FailingStepsGiveTheirExitCodes) {
    hooks.init_ui = [](kstv_error* err) {
        err->code = KSTV_ERR_ABI_MISMATCH;
        std::snprintf(err->message, sizeof err->message, "UI ABI mismatch");
        return KSTV_ERR_ABI_MISMATCH;
    };
    EXPECT_EQ(run_program(hooks), kExitUiFailed);
    EXPECT_EQ(boxes, std::vector<std::string>{"Kestova Office \xE2\x80\x94 UI init failed|UI ABI mismatch"});
    EXPECT_EQ(kstv_is_initialized(), 0);

    // Fresh hooks carry neither the failing init_ui nor the recorder, so this failure is looked
    // for in the log and not in boxes.
    StartupHooks window_fails;
    window_fails.create = [](Launcher& launcher, const std::string&) {
        EXPECT_EQ(launcher.chat, nullptr);
        return false;
    };
    EXPECT_EQ(run_program(window_fails), kExitWindowFailed);
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
    EXPECT_NE(log_with("Launcher::create failed").find("Launcher::create failed"), std::string::npos);
}

}  // namespace
}  // namespace kestova::shell::test
