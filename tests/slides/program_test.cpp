// Start-up and shutdown: exit codes of failing steps, the self-test with its report (and a link
// planted at the report's name), and the real program in a process of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "program.hpp"
#include "slides_support.hpp"
#include "support/program_fixture.hpp"

namespace kestova::slides::test {
namespace {

// The whole report, one line per check and each ending in a newline. The tests compare it byte for
// byte with the file and look it up in the log behind "selftest report:\n".
constexpr const char* kReport =
    "new: slides_before=2;slides_after=1;history_cleared=1;ok=1\nmove: moved=1;undo_frames=1;ok=1\n";

using kstv::test::read_finished_log;

class ProgramTest : public kstv::test::ProgramFixture {
protected:
    // Lies directly in the fixture's temporary folder, which ProcessExitCodes also hands to the
    // child process as TMPDIR.
    std::string report_file() const { return temp.str() + "/kstv-slides-selftest.txt"; }
};

TEST_F(ProgramTest, UiInitFailureExitsTwoAfterShuttingTheRuntimeDown) {
    hooks.init_ui = [](kstv_error* err) {
        err->code = KSTV_ERR_ABI_MISMATCH;
        std::snprintf(err->message, sizeof err->message, "UI ABI mismatch host=9 dll=8");
        return KSTV_ERR_ABI_MISMATCH;
    };
    // The runtime check and the log are read after slides_main has returned, so they show the
    // state it leaves behind, not one during start-up.
    EXPECT_EQ(slides_main({"Kestova-Slides"}, hooks), kExitUiFailed);
    EXPECT_EQ(kstv_is_initialized(), 0);
    // Each box is kept as title|message. The three escaped bytes are the UTF-8 em dash of the
    // title.
    EXPECT_EQ(boxes, std::vector<std::string>{"Kestova Slides \xE2\x80\x94 UI init failed|UI ABI mismatch host=9 dll=8"});
    const std::string log = read_finished_log(logs.log_file("slides"));
    EXPECT_NE(log.find("Kestova Slides starting"), std::string::npos);
    EXPECT_NE(log.find("UI ABI mismatch host=9 dll=8"), std::string::npos);
}

// Closes the dialog that opens next (the "Open" box of a document that cannot be read) with
// Return, keeping its title.
void answer_next_dialog(std::string* title) {
    // The lambda captures nothing so that it converts to a plain function pointer. The string to
    // fill travels through the user pointer and must outlive the dialog.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* d, const char*, const char* shown, void* user) {
            *static_cast<std::string*>(user) = shown != nullptr ? shown : "";
            kstv_ui_test_key(d, '\r', 1, 0, 0);
            kstv_ui_test_key(d, '\r', 0, 0, 0);
        },
        title);
}

TEST_F(ProgramTest, SelftestRunsAfterTheDocumentArgumentAndWinsOverTheDeliverable) {
    std::string shown;
    answer_next_dialog(&shown);
    // The self-test switch comes last here and the deliverable switch before it, so the winner is
    // not decided by position.
    EXPECT_EQ(slides_main({"Kestova-Slides", "deck.pptx", "--deliverable-cpm", "--selftest-slides"}, hooks), 0);
    // The hook still holds the address of the local string, so it is taken out before the test
    // ends.
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
    EXPECT_TRUE(shown == "Open" || shown == "Abrir") << shown << ": a document named on the command line that cannot be read says so";
    EXPECT_EQ(kstv::test::read_text(report_file()), kReport);
    const std::string log = read_finished_log(logs.log_file("slides"));
    const size_t open = log.find("could not open deck.pptx");
    const size_t report = log.find(std::string("selftest report:\n") + kReport);
    // Both positions are asserted first: a missing report would be npos, the largest size_t, and
    // the order check below would pass with it.
    ASSERT_NE(open, std::string::npos) << log;
    ASSERT_NE(report, std::string::npos) << log;
    EXPECT_LT(open, report);
    EXPECT_EQ(log.find("exiting cleanly"), std::string::npos);  // no event loop
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
}

// Writing through the link would overwrite the victim, so the test wants the link replaced by a
// plain file and the old text kept elsewhere.
TEST_F(ProgramTest, SelftestReplacesAPlantedLink) {
    kstv::test::TempDir elsewhere;
    const std::string victim = (elsewhere / "victim.txt").string();
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the program runs.
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, report_file());
    EXPECT_EQ(slides_main({"Kestova-Slides", "--selftest-slides"}, hooks), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(report_file()));
    EXPECT_EQ(kstv::test::read_text(report_file()), kReport);
    EXPECT_EQ(kstv::test::read_text(victim), "precious");
}

// One argument differs from the switch in case and one by a trailing letter. Neither may start the
// self-test, so the loop runs and its 7 becomes the exit code.
TEST_F(ProgramTest, SwitchesMatchWholeArgumentsAndTheLoopGivesTheCode) {
    hooks.run_event_loop = [] { return 7; };
    EXPECT_EQ(slides_main({"Kestova-Slides", "--demo", "--SELFTEST-SLIDES", "--selftest-slidesx"}, hooks), 7);
    EXPECT_FALSE(std::filesystem::exists(report_file()));
    const std::string log = read_finished_log(logs.log_file("slides"));
    EXPECT_EQ(log.find("could not open"), std::string::npos);  // "--demo" is never a document
    EXPECT_NE(log.find("Kestova Slides exiting cleanly"), std::string::npos);
}

// One ok=0 outweighs any ok=1, as in "a;ok=1\nb;ok=0", and a report without a verdict fails, the
// empty one included.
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
    return kstv::test::program_exit_code(env, KSTV_SLIDES_PROGRAM, args);
}

TEST_F(ProgramTest, ProcessExitCodes) {
    const std::string base = process_env() + " TMPDIR='" + temp.str() + "'";
    // A window system that cannot start fails the toolkit's start, as in every program.
    EXPECT_EQ(run_process(base + " SDL_VIDEODRIVER=no-such-driver", ""), kExitUiFailed);
    // /dev/null is not a directory, so no folder can be made below it and the runtime's start
    // fails before the toolkit's turn.
    EXPECT_EQ(run_process("LOCALAPPDATA=/dev/null/not-a-folder", ""), kExitRuntimeFailed);
    // Spanish is set on purpose: the report must read the same in each UI language.
    EXPECT_EQ(run_process(base + " KESTOVA_LANG=es SDL_VIDEODRIVER=offscreen", "--selftest-slides"), 0);
    EXPECT_EQ(kstv::test::read_text(report_file()), kReport);
}
#endif

}  // namespace
}  // namespace kestova::slides::test
