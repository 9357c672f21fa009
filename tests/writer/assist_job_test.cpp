// The assistant's background job: no scheduler, a streamed answer, a request that replaces a
// running one (its entry closed), clearing the chat during an answer, and the texts of a job that no tier answered or that answered with nothing. The
// assistant front is a stand-in that streams scripted pieces.
#include <atomic>
#include <thread>

#include "editor_support.hpp"
#include "kstv_task.h"
#include "output_system.hpp"
#include "support/poll.hpp"

namespace kestova::writer::test {
namespace {

std::atomic<bool> g_release{false};

int32_t scripted_ask(const kstv_agent_registry*, const kstv_learn*, const char* question, const char*, int32_t,
                     int32_t* tier, char*, size_t, kstv_text_fn on_text, void* user, char* err, size_t err_len) {
    const std::string q = question;
    if (q == "slow") {
        while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        on_text("first", user);
        *tier = 3;
        return 0;
    }
    if (q == "none") {
        std::snprintf(err, err_len, "kstv_assist: no tier could serve the request");
        return 1;
    }
    if (q == "silent") return 1;  // no tier and no reason
    if (q == "empty") {
        *tier = 4;
        return 0;
    }
    on_text("hello ", user);
    on_text("world", user);
    *tier = 3;
    return 0;
}

class AssistJobTest : public UiEditorTest {
protected:
    void SetUp() override {
        UiEditorTest::SetUp();
        editor.language_mode = 2;
        saved_ask_ = output_system().assist_ask;
        output_system().assist_ask = &scripted_ask;
    }
    void TearDown() override {
        g_release = true;
        kstv_task_scheduler_shutdown();  // waits for a job still running
        output_system().assist_ask = saved_ask_;
        UiEditorTest::TearDown();
    }
    AssistAskFn saved_ask_ = nullptr;
    void start_scheduler() {
        kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, 2, 30000};
        ASSERT_EQ(kstv_task_scheduler_init(&options, nullptr), KSTV_OK);
    }
    // The user's message and the placeholder that receives the answer.
    void ask(const std::string& prompt) {
        editor.ai_messages.push_back({true, prompt});
        editor.ai_messages.push_back({false, "Thinking..."});
        editor.answer_index = static_cast<int64_t>(editor.ai_messages.size()) - 1;
        editor.ai_busy = true;
        editor.start_assist_job(prompt, "context", false);
    }
    std::string answered() {
        EXPECT_TRUE(kstv::test::poll_until([&] {
            editor.drain_assist_job();
            return !editor.ai_busy;
        }));
        return editor.ai_messages[static_cast<size_t>(editor.answer_index)].text;
    }
};

TEST_F(AssistJobTest, WithoutASchedulerNothingIsSubmitted) {
    ask("hi");
    EXPECT_FALSE(editor.ai_busy);
    EXPECT_EQ(editor.ai_messages[1].text, "(Cannot generate: no task scheduler.)");
    EXPECT_EQ(editor.assist_job, nullptr);
    EXPECT_EQ(editor.assist_task, nullptr);
}

TEST_F(AssistJobTest, AnswersStreamIntoThePendingMessage) {
    start_scheduler();
    const struct {
        const char* prompt;
        const char* answer;
    } cases[] = {
        {"hi", "hello world"},
        {"none", "kstv_assist: no tier could serve the request"},
        {"silent", "No AI service available. Enable a local model (KSTV_LLM_MODEL) or the Cloud with a configured key."},
        {"empty", "(No answer.)"},
    };
    for (const auto& c : cases) {
        ask(c.prompt);
        EXPECT_EQ(answered(), c.answer) << c.prompt;
        EXPECT_EQ(editor.assist_job, nullptr);
        EXPECT_EQ(editor.assist_task, nullptr);
    }
}

TEST_F(AssistJobTest, ANewRequestDropsTheRunningOne) {
    start_scheduler();
    g_release = false;
    ask("slow");
    const std::shared_ptr<TextEditor::AssistJob> first = editor.assist_job;
    ask("hi");
    EXPECT_NE(editor.assist_job, first);
    EXPECT_EQ(answered(), "hello world");
    // The first job, cancelled while queued or running, ends into a record nobody shows.
    g_release = true;
    kstv::test::poll_until([&] {
        std::lock_guard lock(first->lock);
        return first->done;
    }, std::chrono::milliseconds(500));
    editor.drain_assist_job();
    // Its entry was closed when it was superseded: nothing had arrived.
    EXPECT_EQ(editor.ai_messages[1].text, "(No answer.)");
    EXPECT_EQ(editor.ai_messages[3].text, "hello world");
}

TEST_F(AssistJobTest, ClearingTheChatDuringAnAnswerLeavesLaterEntriesAlone) {
    start_scheduler();
    g_release = false;
    ask("slow");
    const std::shared_ptr<TextEditor::AssistJob> first = editor.assist_job;
    editor.run_text_op(6);  // "ai.clear"
    EXPECT_TRUE(editor.ai_messages.empty());
    EXPECT_FALSE(editor.ai_busy);
    EXPECT_EQ(editor.answer_index, -1);
    EXPECT_EQ(editor.assist_job, nullptr);
    EXPECT_EQ(editor.assist_task, nullptr);
    // New entries take the old indices; the old answer, arriving late, goes nowhere.
    editor.ai_messages.push_back({true, "later question"});
    editor.ai_messages.push_back({false, "later answer"});
    // The old job, cancelled while queued (it never runs) or running (it ends into its record).
    g_release = true;
    kstv::test::poll_until([&] {
        std::lock_guard lock(first->lock);
        return first->done;
    }, std::chrono::milliseconds(500));
    for (int i = 0; i < 5; ++i) editor.drain_assist_job();
    EXPECT_EQ(editor.ai_messages[1].text, "later answer");
}

}  // namespace
}  // namespace kestova::writer::test
