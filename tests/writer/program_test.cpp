// Start-up and shutdown: exit codes of failing steps, the log lines in order, the document argument
// (a switch given first included), the switches matched whole, and the loop that runs on while
// editor windows remain.
#include <fstream>

#include "fmt_edit.hpp"
#include "program.hpp"
#include "shell_support.hpp"
#include "support/program_fixture.hpp"

namespace kestova::writer::test {
namespace {

// A destroyed window leaves a quit message queued, which would stop every later pump.
void drain() {
    while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
}

// Closes every editor window as a user would, then lets the toolkit handle the closes.
int32_t close_every_window() {
    drain();
    // The loop walks the manager's live list by reference, so it relies on a close being only
    // requested here. The windows leave the list once the pump after the loop handles those
    // requests.
    for (const auto& w : WindowManager::instance().windows()) {
        kstv_text_document_clear_dirty(w->editor->doc);  // nothing to ask about
        kstv_ui_test_close(w->window);
    }
    kstv_ui_test_pump(20);
    // Takes away the quit message these closes have just posted. Some tests call run_writer
    // several times in one process, and a leftover message would reach the next run.
    drain();
    // The loop hooks return this value, so it ends up as the exit code of run_writer.
    return 0;
}

// Runs run_writer inside the test process with its hooks replaced. The event loop hook closes the
// windows itself, so a run ends without a user; a test that must look at an open window installs
// its own hook and does so before closing.
class ProgramTest : public kstv::test::ProgramFixture {
protected:
    // The base goes first because the lines after it use its temporary folder and hooks. The
    // language is fixed since the tests compare English titles and the logged language.
    void SetUp() override {
        ProgramFixture::SetUp();
        setenv("USERPROFILE", temp.str().c_str(), 1);
        setenv("KESTOVA_LANG", "en", 1);
        hooks.run_event_loop = [] {
            drain();
            kstv_ui_test_pump(10);
            return close_every_window();
        };
        // A document that cannot be opened shows a message; none may wait for an answer.
        DialogScript::cancel_every_dialog();
    }
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        ProgramFixture::TearDown();
        unsetenv("KESTOVA_LANG");
        // Tests install loaders that capture their local variables by reference. Resetting the
        // services keeps a later test from calling one after those locals are gone.
        document_services() = {};
    }
    std::string log() const { return kstv::test::read_finished_log(logs.log_file("writer")); }
};

// The stub checks that the runtime is already up when the UI starts, so the 0 read after the run
// shows that the failure path took it down again. The box must carry the stub's error text
// unchanged after the title.
TEST_F(ProgramTest, UiInitFailureExitsTwoAfterShuttingTheRuntimeDown) {
    hooks.init_ui = [](kstv_error* err) {
        err->code = KSTV_ERR_FAILURE;
        std::snprintf(err->message, sizeof err->message, "window system unavailable: test");
        EXPECT_EQ(kstv_is_initialized(), 1);
        return KSTV_ERR_FAILURE;
    };
    EXPECT_EQ(run_writer({"Kestova-Writer"}, hooks), kExitUiFailed);
    EXPECT_EQ(kstv_is_initialized(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Kestova Writer - UI init failed|window system unavailable: test"});
}

// Two comparisons and the last-tag check together fix the whole order: start, language, exit, UI
// shutdown.
TEST_F(ProgramTest, CleanRunLogsInOrder) {
    EXPECT_EQ(run_writer({"Kestova-Writer"}, hooks), 0);
    const std::string text = log();
    const size_t starting = text.find("[writer] Kestova Writer starting");
    const size_t language = text.find("[writer] language=en");
    const size_t exiting = text.find("[writer] Kestova Writer exiting cleanly");
    const size_t shutdown = text.find("kstv_ui shutdown");
    ASSERT_NE(starting, std::string::npos) << text;
    ASSERT_NE(language, std::string::npos) << text;
    ASSERT_NE(exiting, std::string::npos) << text;
    ASSERT_NE(shutdown, std::string::npos) << text;
    EXPECT_LT(starting, language);
    EXPECT_LT(exiting, shutdown);
    EXPECT_EQ(text.find("could not open"), std::string::npos);  // no argument, no open attempt
    // The last writer tag in the log is the one on the exit line, so the writer logs nothing after
    // it, and the language line must come before it.
    EXPECT_EQ(text.rfind("[writer]"), text.find("[writer] Kestova Writer exiting cleanly"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(WindowManager::instance().windows().empty());
}

TEST_F(ProgramTest, MissingDocumentShowsTheOpenMessageAndTheWindowStays) {
    const DialogScript dialogs({});
    int loops = 0;
    hooks.run_event_loop = [&] {
        ++loops;
        // Checked inside the loop, because after the run no window is left to count. A failed open
        // must leave the empty editor usable, not end the program.
        EXPECT_EQ(WindowManager::instance().windows().size(), 1u);
        return close_every_window();
    };
    EXPECT_EQ(run_writer({"Kestova-Writer", "nothere.docx"}, hooks), 0);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(dialogs.seen(), std::vector<std::string>{"KestovaPromptWindow|Open"});
    EXPECT_NE(log().find("[writer] could not open nothere.docx"), std::string::npos);
}

// The first argument is taken as the document name whatever it looks like. With the switch given
// twice, the first copy fails to open as a file, and the self-test then runs a single time, not
// once per copy.
TEST_F(ProgramTest, ASwitchGivenFirstIsTriedAsADocumentThenRunsOnce) {
    EXPECT_EQ(run_writer({"Kestova-Writer", "--selftest-save", "--selftest-save"}, hooks), 0);
    const std::string text = log();
    const size_t open = text.find("could not open --selftest-save");
    const size_t save = text.find("selftest-save ok " + temp.str() + "/kstv-rt.docx");
    ASSERT_NE(open, std::string::npos) << text;
    ASSERT_NE(save, std::string::npos) << text;
    EXPECT_LT(open, save);
    // Starts one character past the match, since the match itself begins with the text searched
    // for.
    EXPECT_EQ(text.find("selftest-save", save + 1), std::string::npos);  // once
}

TEST_F(ProgramTest, SwitchesMatchWholeArgumentsOnly) {
    // Each near miss breaks one rule: upper case, an extra letter at the end, a single dash.
    EXPECT_EQ(run_writer({"Kestova-Writer", "a.docx", "--SELFTEST-LOAD", "--selftest-loadx", "-selftest-load"}, hooks), 0);
    EXPECT_FALSE(kstv::test::path_exists(temp.str() + "/kstv-loadfmt.txt"));
    EXPECT_EQ(log().find("selftest-load"), std::string::npos);
    EXPECT_TRUE(has_switch({"x", "a", "--selftest-load"}, "--selftest-load"));
    // Element 0 is the program's own name, so it is skipped even when it equals the switch.
    EXPECT_FALSE(has_switch({"--selftest-load"}, "--selftest-load"));
}

// The load report lies at a fixed name in the shared temporary folder: a link planted there is
// replaced, its target untouched.
TEST_F(ProgramTest, LoadReportReplacesAPlantedLink) {
    kstv::test::TempDir elsewhere;
    const std::string victim = (elsewhere / "victim.txt").string();
    std::ofstream(victim) << "precious";
    const std::string report = temp.str() + "/kstv-loadfmt.txt";
    std::filesystem::create_symlink(victim, report);
    // Stands in for the .rtf reader: five characters, with bold set on the first two only.
    document_services().load_by_extension = [](TextEditor& e, const std::string&) {
        e.insert_text("abcde");
        e.sync_char_fmts();
        edit_fmt(e, 0, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
        edit_fmt(e, 0, 1, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
        return true;
    };
    EXPECT_EQ(run_writer({"Kestova-Writer", "bold.rtf", "--selftest-load"}, hooks), 0);
    // Asks about the name itself without following it; reading the text alone would give the same
    // result through a link.
    EXPECT_FALSE(std::filesystem::is_symlink(report));
    // One sign per character: B for the bold a and b, a dot for each of c, d and e.
    EXPECT_EQ(kstv::test::read_text(report), "BB...");
    EXPECT_EQ(kstv::test::read_text(victim), "precious");
    EXPECT_NE(log().find("[writer] selftest-load fmt0=BB..."), std::string::npos);
}

// .rtf, .odt and .doc go to their readers; everything else is read as .docx. The path of what
// opened is kept (saving asks for a .docx name for the other formats).
TEST_F(ProgramTest, DocumentsGoToTheReaderOfTheirExtension) {
    std::vector<std::string> calls;
    document_services().load_by_extension = [&](TextEditor& e, const std::string& path) {
        calls.push_back("ext " + path);
        e.insert_text("rich text");
        return true;
    };
    // Refuses the document, so y.txt must leave an empty first paragraph and an empty path in the
    // lists below.
    document_services().load_docx = [&](TextEditor&, const std::string& path) {
        calls.push_back("docx " + path);
        return false;
    };
    std::vector<std::string> texts;
    std::vector<std::string> paths;
    hooks.run_event_loop = [&] {
        const auto& w = WindowManager::instance().windows().at(0);
        texts.push_back(w->editor->read_paragraph(0));
        paths.push_back(w->editor->path.string());
        return close_every_window();
    };
    EXPECT_EQ(run_writer({"Kestova-Writer", "a b/notes.rtf"}, hooks), 0);
    // The upper-case extension shows that the choice of reader ignores case.
    EXPECT_EQ(run_writer({"Kestova-Writer", "x.ODT"}, hooks), 0);
    EXPECT_EQ(run_writer({"Kestova-Writer", "y.txt"}, hooks), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"ext a b/notes.rtf", "ext x.ODT", "docx y.txt"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"rich text", "rich text", ""}));
    EXPECT_EQ(paths, (std::vector<std::string>{"a b/notes.rtf", "x.ODT", ""}));
}

// Closing one of two windows posts the quit message; the loop runs again for the other.
TEST_F(ProgramTest, TheLoopRunsOnWhileWindowsRemain) {
    int loops = 0;
    hooks.run_event_loop = [&] {
        ++loops;
        auto& manager = WindowManager::instance();
        // The first pass opens a second window, closes it and returns 0 with one window left,
        // which must bring a second call. That call closes the last window and ends the run.
        if (loops == 1) {
            EXPECT_NE(manager.new_window("en", source_resources()), nullptr);
            drain();
            kstv_ui_test_close(manager.windows()[1]->window);
            kstv_ui_test_pump(20);
            EXPECT_EQ(manager.windows().size(), 1u);
            return 0;
        }
        return close_every_window();
    };
    EXPECT_EQ(run_writer({"Kestova-Writer"}, hooks), 0);
    EXPECT_EQ(loops, 2);
}

TEST_F(ProgramTest, TheEventLoopsResultIsTheExitCode) {
    // Closes nothing, so a window is still open when 7 comes back: a non-zero result ends the run
    // at once, while 0 with a window open would call the loop again.
    hooks.run_event_loop = [] { return 7; };
    EXPECT_EQ(run_writer({"Kestova-Writer"}, hooks), 7);
}

TEST(ProgramText, NumbersAsPercentF) {
    EXPECT_EQ(double_to_text(1.0), "1.000000");
    EXPECT_EQ(double_to_text(0.0), "0.000000");
    EXPECT_EQ(double_to_text(-2.5), "-2.500000");
    // No exponent appears for large values: 21 digits, the point and six decimals make 28
    // characters, which the conversion must have room for. 1e20 is exact as a double, so the
    // digits are too.
    EXPECT_EQ(double_to_text(1e20), "100000000000000000000.000000");
}

#ifdef KSTV_WRITER_PROGRAM
int run_process(const std::string& env, const std::string& args) {
    return kstv::test::program_exit_code(env, KSTV_WRITER_PROGRAM, args);
}

// Starts the built program itself, so the codes are those a shell would see.
TEST_F(ProgramTest, ProcessExitCodesOfFailingSteps) {
    const std::string base = process_env();
    EXPECT_EQ(run_process(base + " SDL_VIDEODRIVER=no-such-driver", ""), kExitUiFailed);
    const std::string err = temp.str() + "/stderr.txt";
    // Runs the same failure again through the shell, because run_process gives back only the exit
    // code and the message on stderr is needed too.
    std::system((base + " SDL_VIDEODRIVER=no-such-driver '" + std::string(KSTV_WRITER_PROGRAM) + "' 2>'" + err + "' >/dev/null").c_str());
    EXPECT_NE(kstv::test::read_text(err).find("Kestova Writer - UI init failed: window system unavailable"),
              std::string::npos)
        << kstv::test::read_text(err);
    // /dev/null is not a directory, so no folder can be made beneath it and the runtime's start
    // fails.
    EXPECT_EQ(run_process("LOCALAPPDATA=/dev/null/not-a-folder", ""), kExitRuntimeFailed);
}
#endif

}  // namespace
}  // namespace kestova::writer::test
