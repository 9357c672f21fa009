// Start-up and shutdown: exit codes of failing steps, the self-test with its report (and a link
// planted at the report's name), and the real program in a process of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "program.hpp"
#include "slides_support.hpp"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"

namespace kestova::slides::test {
namespace {

constexpr const char* kReport =
    "new: slides_before=2;slides_after=1;history_cleared=1;ok=1\nmove: moved=1;undo_frames=1;ok=1\n";

std::string read_file(const std::string& path) { return kstv::test::read_text(path); }

std::string read_finished_log(const std::string& path) {
    kstv::test::poll_until([&] { return read_file(path).find("kstv_runtime shutdown") != std::string::npos; });
    return read_file(path);
}

class ProgramTest : public ::testing::Test {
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
    void TearDown() override { unsetenv("TMPDIR"); }
    std::string report_file() const { return temp.str() + "/kstv-slides-selftest.txt"; }

    kstv::test::LogRoot logs;
    kstv::test::TempDir temp;
    StartupHooks hooks;
    std::vector<std::string> boxes;
};

TEST_F(ProgramTest, UiInitFailureExitsTwoAfterShuttingTheRuntimeDown) {
    hooks.init_ui = [](kstv_error* err) {
        err->code = KSTV_ERR_ABI_MISMATCH;
        std::snprintf(err->message, sizeof err->message, "UI ABI mismatch host=9 dll=8");
        return KSTV_ERR_ABI_MISMATCH;
    };
    EXPECT_EQ(slides_main({"Kestova-Slides"}, hooks), kExitUiFailed);
    EXPECT_EQ(kstv_is_initialized(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Kestova Slides \xE2\x80\x94 UI init failed|UI ABI mismatch host=9 dll=8"});
    const std::string log = read_finished_log(logs.log_file("slides"));
    EXPECT_NE(log.find("Kestova Slides starting"), std::string::npos);
    EXPECT_NE(log.find("UI ABI mismatch host=9 dll=8"), std::string::npos);
}

TEST_F(ProgramTest, SelftestRunsAfterTheDocumentArgumentAndWinsOverTheDeliverable) {
    EXPECT_EQ(slides_main({"Kestova-Slides", "deck.pptx", "--deliverable-cpm", "--selftest-slides"}, hooks), 0);
    EXPECT_EQ(read_file(report_file()), kReport);
    const std::string log = read_finished_log(logs.log_file("slides"));
    const size_t open = log.find("could not open deck.pptx");
    const size_t report = log.find(std::string("selftest report:\n") + kReport);
    ASSERT_NE(open, std::string::npos) << log;
    ASSERT_NE(report, std::string::npos) << log;
    EXPECT_LT(open, report);
    EXPECT_EQ(log.find("exiting cleanly"), std::string::npos);  // no event loop
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
}

TEST_F(ProgramTest, SelftestReplacesAPlantedLink) {
    kstv::test::TempDir elsewhere;
    const std::string victim = (elsewhere / "victim.txt").string();
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, report_file());
    EXPECT_EQ(slides_main({"Kestova-Slides", "--selftest-slides"}, hooks), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(report_file()));
    EXPECT_EQ(read_file(report_file()), kReport);
    EXPECT_EQ(read_file(victim), "precious");
}

TEST_F(ProgramTest, SwitchesMatchWholeArgumentsAndTheLoopGivesTheCode) {
    hooks.run_event_loop = [] { return 7; };
    EXPECT_EQ(slides_main({"Kestova-Slides", "--demo", "--SELFTEST-SLIDES", "--selftest-slidesx"}, hooks), 7);
    EXPECT_FALSE(std::filesystem::exists(report_file()));
    const std::string log = read_finished_log(logs.log_file("slides"));
    EXPECT_EQ(log.find("could not open"), std::string::npos);  // "--demo" is never a document
    EXPECT_NE(log.find("Kestova Slides exiting cleanly"), std::string::npos);
}

TEST(SelftestVerdict, NeedsOkAndNoFailure) {
    struct Case {
        const char* report;
        bool passed;
    } cases[] = {{"a;ok=1", true}, {"a;ok=1\nb;ok=0", false}, {"nothing", false}, {"ok=1", true}, {"", false},
                 {"noslide;ok=0", false}};
    for (const Case& c : cases) EXPECT_EQ(selftest_passed(c.report), c.passed) << c.report;
}

#ifdef KSTV_SLIDES_PROGRAM
int run_process(const std::string& env, const std::string& args) {
    const std::string command = env + " '" + std::string(KSTV_SLIDES_PROGRAM) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProgramTest, ProcessExitCodes) {
    const std::string base = "LOCALAPPDATA='" + logs.dir().str() + "' HOME='" + temp.str() + "' TMPDIR='" +
                             temp.str() + "'";
    // A window system that cannot start fails the toolkit's start, as in every program.
    EXPECT_EQ(run_process(base + " SDL_VIDEODRIVER=no-such-driver", ""), kExitUiFailed);
    EXPECT_EQ(run_process("LOCALAPPDATA=/dev/null/not-a-folder", ""), kExitRuntimeFailed);
    EXPECT_EQ(run_process(base + " KESTOVA_LANG=es SDL_VIDEODRIVER=offscreen", "--selftest-slides"), 0);
    EXPECT_EQ(read_file(report_file()), kReport);
}
#endif

}  // namespace
}  // namespace kestova::slides::test
