// Start-up and shutdown of the program: exit codes of failing steps, the document argument and
// the column-width self-test, in process (with the event loop replaced) and as a real process.
#include <fstream>
#include <sstream>

#include "bad_files.hpp"
#include "calc_support.hpp"
#include "dialog_player.hpp"
#include "support/program_fixture.hpp"
#include "kstv_ui_test.h"
#include "program.hpp"

namespace kestova::calc::test {
namespace {

using kstv::test::read_finished_log;

class ProgramTest : public kstv::test::ProgramFixture {
protected:
    // The program installs the real assistant services; later tests of the binary get the
    // empty seam back.
    void SetUp() override {
        ProgramFixture::SetUp();
        saved = assistant_services();
        DialogPlayer::queue({});  // a dialog no test answers gets Escape
    }
    void TearDown() override {
        DialogPlayer::disarm();
        assistant_services() = saved;
        ProgramFixture::TearDown();
    }
    std::string selftest_file() const { return temp.str() + "/kstv-calc-selftest.txt"; }
    AssistantServices saved;
};

TEST_F(ProgramTest, UiInitFailureExitsTwoAfterShuttingTheRuntimeDown) {
    hooks.init_ui = [](kstv_error* err) {
        err->code = KSTV_ERR_ABI_MISMATCH;
        std::snprintf(err->message, sizeof err->message, "UI ABI mismatch host=8 dll=9");
        EXPECT_EQ(kstv_is_initialized(), 1);
        return KSTV_ERR_ABI_MISMATCH;
    };
    EXPECT_EQ(run_program({"Kestova-Calc"}, hooks), kExitUiFailed);
    EXPECT_EQ(kstv_is_initialized(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Kestova Calc \xE2\x80\x94 UI init failed|UI ABI mismatch host=8 dll=9"}));
    EXPECT_NE(read_finished_log(logs.log_file("calc")).find("UI ABI mismatch host=8 dll=9"), std::string::npos);
}

TEST_F(ProgramTest, SelftestRunsAfterTheDocumentArgument) {
    EXPECT_EQ(run_program({"Kestova-Calc", "book.xlsx", "--selftest-colwidth"}, hooks), 0);
    EXPECT_EQ(kstv::test::read_text(selftest_file()), "colwidth: ok 145.000000");
    const std::string log = read_finished_log(logs.log_file("calc"));
    const size_t open = log.find("could not open book.xlsx");
    const size_t report = log.find("selftest report: colwidth: ok 145.000000");
    ASSERT_NE(open, std::string::npos) << log;
    ASSERT_NE(report, std::string::npos) << log;
    EXPECT_LT(open, report);
    EXPECT_NE(log.find("Kestova Calc starting (Sprint 9)"), std::string::npos);
    EXPECT_NE(log.find("Kestova Calc exiting cleanly"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
}

// The report's name in the shared temporary folder is predictable: a link planted there must be
// replaced, never written through.
TEST_F(ProgramTest, SelftestReplacesAPlantedLink) {
    kstv::test::TempDir elsewhere;
    const std::string victim = (elsewhere / "victim.txt").string();
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, selftest_file());
    EXPECT_EQ(run_program({"Kestova-Calc", "--selftest-colwidth"}, hooks), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(selftest_file()));
    EXPECT_EQ(kstv::test::read_text(selftest_file()), "colwidth: ok 145.000000");
    EXPECT_EQ(kstv::test::read_text(victim), "precious");
}

TEST_F(ProgramTest, SwitchesMatchWholeArgumentsOnly) {
    EXPECT_EQ(run_program({"Kestova-Calc", "--SELFTEST-COLWIDTH", "--selftest-colwidthx", "--demo"}, hooks), 0);
    EXPECT_FALSE(std::filesystem::exists(selftest_file()));
    const std::string log = read_finished_log(logs.log_file("calc"));
    EXPECT_EQ(log.find("could not open"), std::string::npos);  // "--..." is never a document
    EXPECT_TRUE(has_switch({"x", "a", "--demo"}, "--demo"));
    EXPECT_FALSE(has_switch({"--demo"}, "--demo"));  // the program's own name is not an argument
    EXPECT_EQ(first_argument({"x"}), "");
    EXPECT_EQ(first_argument({"x", "y"}), "y");
}

// A document argument that does not open: the "Open" message with its reason, the same reason in
// the log, and the program goes on with its new workbook.
TEST_F(ProgramTest, ABadDocumentArgumentShowsWhy) {
    setenv("KESTOVA_LANG", "en", 1);
    const std::vector<BadFile> files = make_bad_files(temp.path());
    for (const BadFile& f : files) {
        SCOPED_TRACE(f.what);
        DialogPlayer::queue({"\n"});
        EXPECT_EQ(run_program({"Kestova-Calc", f.path}, hooks), 0);
        ASSERT_EQ(DialogPlayer::seen().size(), 1u);
        EXPECT_EQ(DialogPlayer::seen()[0].window_class, "KestovaPromptWindow");
        EXPECT_EQ(DialogPlayer::seen()[0].title, "Open");
    }
    unsetenv("KESTOVA_LANG");
    const std::string log = read_finished_log(logs.log_file("calc"));
    for (const BadFile& f : files)
        EXPECT_NE(log.find("could not open " + f.path + ": " + f.reason), std::string::npos) << f.what << "\n" << log;
    EXPECT_EQ(log.find("opened "), std::string::npos);
}

TEST_F(ProgramTest, TheEventLoopsResultIsTheExitCode) {
    hooks.run_event_loop = [] { return 7; };
    EXPECT_EQ(run_program({"Kestova-Calc"}, hooks), 7);
}

#ifdef KSTV_CALC_PROGRAM
// The real program in a process of its own, with an environment prefix.
int run_process(const std::string& env, const std::string& args) {
    return kstv::test::program_exit_code(env, KSTV_CALC_PROGRAM, args);
}

TEST_F(ProgramTest, ProcessExitCodesOfFailingSteps) {
    const std::string base = process_env();
    EXPECT_EQ(run_process(base + " SDL_VIDEODRIVER=no-such-driver", ""), kExitUiFailed);
    EXPECT_EQ(run_process("LOCALAPPDATA=/dev/null/not-a-folder", ""), kExitRuntimeFailed);
}
#endif

}  // namespace
}  // namespace kestova::calc::test
