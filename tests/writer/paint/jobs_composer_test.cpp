// The assistant composer (keys, submit, the placeholder and its answer, the cloud flag, no
// scheduler), the drain of the assistant job at paint, and the plain-text save of Ctrl+S whose
// outcome comes back to the status line and the dirty flag.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "app_shell/child_processes.hpp"
#include "editor_support.hpp"
#include "file_commands.hpp"
#include "kstv_task.h"
#include "output_system.hpp"
#include "support/poll.hpp"

namespace kestova::writer::test {
namespace {

std::atomic<int32_t> g_flags{-1};
std::atomic<bool> g_release{false};
// Not atomic, unlike the two above: a test may change it only while no ask is running, as SetUp
// and the empty-answer case do.
std::string g_reply;

int32_t stand_in_ask(const kstv_agent_registry*, const kstv_learn*, const char* question, const char* context,
                     int32_t flags, int32_t* tier, char*, size_t, kstv_text_fn on_text, void* user, char*, size_t) {
    // Stored before the wait, so a test polling for g_flags >= 0 knows the ask has begun while the
    // answer is still held back.
    g_flags = flags;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    (void)question, (void)context;
    // An empty reply makes no callback at all but still returns 0, which is how the "(No answer.)"
    // case is reached.
    if (!g_reply.empty()) on_text(g_reply.c_str(), user);
    *tier = 4;
    return 0;
}

class JobsComposerTest : public UiEditorTest {
protected:
    // The globals outlive a test, so each one starts from fresh values. The scheduler is left to
    // the tests, because one of them needs an editor without it.
    void SetUp() override {
        UiEditorTest::SetUp();
        g_flags = -1;
        g_release = false;
        g_reply = "Hello there";
        saved_ask_ = output_system().assist_ask;
        output_system().assist_ask = &stand_in_ask;
    }
    void TearDown() override {
        g_release = true;
        editor.cancel_assist_job();
        kstv_task_scheduler_shutdown();
        output_system().assist_ask = saved_ask_;
        UiEditorTest::TearDown();
    }
    AssistAskFn saved_ask_ = nullptr;
    void start_scheduler() {
        const kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, 2, 30000};
        ASSERT_EQ(kstv_task_scheduler_init(&options, nullptr), KSTV_OK);
    }
    // Drains on the calling thread, as a paint would, until ai_busy clears. The result is false if
    // polling gives up first.
    bool wait_for_answer() {
        return kstv::test::poll_until([&] {
            editor.drain_assist_job();
            return !editor.ai_busy;
        });
    }
    // Marks user entries with "> " and answers with "< ", so that one comparison checks order,
    // sender and text.
    std::vector<std::string> chat() const {
        std::vector<std::string> out;
        for (const auto& m : editor.ai_messages) out.push_back((m.from_user ? "> " : "< ") + m.text);
        return out;
    }
};

TEST_F(JobsComposerTest, KeysGoToTheFocusedComposer) {
    set_text({"doc"});
    EXPECT_FALSE(editor.composer_on_char('x'));  // not focused: the document's
    editor.composer_set_text("ab");
    EXPECT_TRUE(editor.ai_panel_visible);
    // The accented letter is one typed character but two bytes of UTF-8 (C3 A9) in composer_text,
    // so the Backspace below has to take off both.
    type(editor, u"c\u00e9");
    EXPECT_EQ(editor.composer_text, "abc\xC3\xA9");
    editor.on_char(9);  // a control character is swallowed
    editor.on_key(kBack, false, false);
    EXPECT_EQ(editor.composer_text, "abc");  // both bytes of the accented letter
    editor.on_key(kLeft, false, false);      // other keys are swallowed too
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"doc"}));
    editor.on_key(kEsc, false, false);
    EXPECT_FALSE(editor.composer_focused);
    // Esc took the focus away, so it is set again by hand; otherwise Enter would go to the
    // document.
    editor.composer_focused = true;
    editor.composer_text = " \t\n  ";
    editor.on_key(kEnter, false, false);  // blank: nothing at all, and no paragraph split
    EXPECT_EQ(editor.composer_text, " \t\n  ");
    EXPECT_TRUE(editor.ai_messages.empty());
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"doc"}));
}

TEST_F(JobsComposerTest, WithoutASchedulerTheReplySaysSo) {
    // Mode 2 expects the English texts and mode 1 the Spanish ones. The question is trimmed: "
    // word\n" is listed as "word".
    for (const int32_t mode : {2, 1}) {
        editor.ai_messages.clear();
        editor.language_mode = mode;
        editor.composer_ask("  word\n");
        EXPECT_EQ(editor.composer_text, "");
        EXPECT_EQ(editor.answer_index, 1);
        EXPECT_FALSE(editor.ai_busy);
        EXPECT_EQ(chat(), mode == 2 ? (std::vector<std::string>{"> word", "< (Cannot generate: no task scheduler.)"})
                                    : (std::vector<std::string>{"> word", "< (No se pudo generar: sin planificador de tareas.)"}));
    }
}

TEST_F(JobsComposerTest, TheAnswerReplacesThePlaceholderAtTheNextDrain) {
    start_scheduler();
    for (const int32_t mode : {2, 1}) {
        editor.ai_messages.clear();
        editor.language_mode = mode;
        g_release = false;
        editor.composer_ask("  word\n");
        EXPECT_EQ(chat(), (std::vector<std::string>{"> word", mode == 2 ? "< Thinking\xE2\x80\xA6" : "< Pensando\xE2\x80\xA6"}));
        EXPECT_TRUE(editor.ai_busy);
        ASSERT_TRUE(kstv::test::poll_until([] { return g_flags.load() >= 0; }));
        EXPECT_EQ(g_flags.load(), 3);  // "Nube (auto)": the cloud may answer first
        g_release = true;
        ASSERT_TRUE(wait_for_answer());
        EXPECT_EQ(chat()[1], "< Hello there");
        EXPECT_EQ(editor.assist_job, nullptr);
        EXPECT_EQ(editor.assist_task, nullptr);
        // Without this reset the next round's poll would pass at once on the 3 left from this one.
        g_flags = -1;
    }
    // Another model choice asks without the cloud tier; an empty answer says there was none.
    editor.language_mode = 2;
    editor.ai_model_choice = "Local";
    g_reply.clear();
    g_release = false;
    editor.composer_ask("again");
    ASSERT_TRUE(kstv::test::poll_until([] { return g_flags.load() >= 0; }));
    EXPECT_EQ(g_flags.load(), 0);
    g_release = true;
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(chat().back(), "< (No answer.)");
    // A drain whose entry is gone still finishes the job.
    g_release = false;
    editor.composer_ask("third");
    // The question and placeholder of "third" were entries 4 and 5, after the pairs of "word" and
    // "again". Emptying the list while the ask runs leaves answer_index pointing past its end, and
    // the drain has to cope with that.
    editor.ai_messages.clear();
    g_release = true;
    ASSERT_TRUE(wait_for_answer());
    EXPECT_TRUE(editor.ai_messages.empty());
    EXPECT_EQ(editor.assist_job, nullptr);
}

TEST_F(JobsComposerTest, ANewRequestCancelsTheOldOneWhichKeepsItsText) {
    start_scheduler();
    editor.language_mode = 2;
    editor.composer_ask("first");
    editor.composer_ask("second");
    // Each request adds two entries: "first" and its placeholder are 0 and 1, "second" and its
    // placeholder 2 and 3.
    EXPECT_EQ(editor.answer_index, 3);
    g_release = true;
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(chat(), (std::vector<std::string>{"> first", "< (No answer.)", "> second", "< Hello there"}));
    editor.cancel_assist_job();  // with nothing running: nothing changes
    EXPECT_EQ(editor.ai_messages.size(), 4u);
}

// A program the editor started (the desktop's opener) is reaped by the next paint.
TEST_F(JobsComposerTest, APaintReapsEndedChildren) {
    const pid_t pid = app::start_program_on_path("true", {});
    ASSERT_GT(pid, 0);
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    ASSERT_TRUE(kstv::test::poll_until([&] {
        std::ifstream in(stat);
        std::string line;
        std::getline(in, line);
        // In this file the state letter follows the program name in parentheses, and Z marks a
        // zombie. Waiting for it ensures that the paint has an ended child to reap.
        return line.find(") Z ") != std::string::npos;  // ended, not yet waited for
    }));
    std::vector<uint32_t> pixels(200 * 200);
    ASSERT_EQ(kstv_ui_render_to_pixels(
                  [](kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* u) {
                      static_cast<TextEditor*>(u)->paint(c, x, y, w, h, s);
                  },
                  200, 200, 1, &editor, pixels.data()),
              KSTV_OK);
    // The /proc entry of a zombie disappears once its parent has waited for it.
    EXPECT_FALSE(std::ifstream(stat).good());
}

class TextSaveTest : public JobsComposerTest {
protected:
    void SetUp() override {
        JobsComposerTest::SetUp();
        start_scheduler();
        editor.language_mode = 2;
        set_text({"line one", "line two"});
        // The document must start dirty, or a later clean state would prove nothing about the
        // save.
        ASSERT_NE(kstv_text_document_is_dirty(editor.doc), 0);
    }
    // True means only that the job is finished and drained, not that the file was written; the
    // failure test expects it too.
    bool saved() {
        return kstv::test::poll_until([&] {
            editor.drain_text_save();
            return editor.text_save_job == nullptr;
        });
    }
};

TEST_F(TextSaveTest, AWrittenFileCleansTheDocumentUnlessItChangedMeanwhile) {
    const std::string path = home.str() + "/notes.txt";
    editor.path = path;
    ASSERT_TRUE(request_background_save(editor));
    EXPECT_NE(kstv_text_document_is_dirty(editor.doc), 0);  // dirty until the write is done
    ASSERT_TRUE(saved());
    EXPECT_EQ(kstv_text_document_is_dirty(editor.doc), 0);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_NE(editor.status_text().find("Saved: notes.txt"), std::string::npos);
    // An edit between the request and the outcome keeps the document unsaved.
    type(editor, "!");
    ASSERT_TRUE(request_background_save(editor));
    // Typed before the drain, so the outcome meets a changed document even if the write has
    // already ended.
    type(editor, "?");
    ASSERT_TRUE(saved());
    EXPECT_NE(kstv_text_document_is_dirty(editor.doc), 0);
}

TEST_F(TextSaveTest, AFailedWriteKeepsTheDocumentDirtyAndSaysSo) {
    // The folder is a regular file.
    const std::string not_a_folder = home.str() + "/plain";
    std::ofstream(not_a_folder) << "x";
    // A path below a regular file fails for root as well, so there is at least one target whoever
    // runs the test.
    std::vector<std::string> targets = {not_a_folder + "/notes.txt"};
    if (::geteuid() != 0) {  // root writes into a read-only folder anyway
        const std::string locked = home.str() + "/locked";
        ::mkdir(locked.c_str(), 0500);
        targets.push_back(locked + "/notes.txt");
    }
    for (const std::string& target : targets) {
        editor.path = target;
        // Cleared so that the message found below comes from this target and not from the one
        // before.
        editor.save_status.clear();
        ASSERT_TRUE(request_background_save(editor));
        ASSERT_TRUE(saved());
        EXPECT_NE(kstv_text_document_is_dirty(editor.doc), 0) << target;
        EXPECT_NE(editor.status_text().find("Could not save notes.txt: "), std::string::npos) << editor.status_text();
        EXPECT_FALSE(std::ifstream(target).good());
    }
    ::chmod((home.str() + "/locked").c_str(), 0700);
    // The same in Spanish.
    editor.language_mode = 1;
    editor.path = targets[0];
    ASSERT_TRUE(editor.start_text_save());
    ASSERT_TRUE(saved());
    EXPECT_NE(editor.status_text().find("No se pudo guardar notes.txt"), std::string::npos);
}

}  // namespace
}  // namespace kestova::writer::test
