// Assistant requests as jobs, with a stand-in request front: the streamed answer reaches the
// panel at paint, a command answer runs once at the next input event, failures show the front's
// text or the fallback, and a newer request replaces the older one.
#include "assist_fixture.hpp"

namespace kestova::calc::test {
namespace {

constexpr const char* kThinking = "Thinking\xE2\x80\xA6";

class AssistJobs : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        use_stand_in_front();
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
    }
    void TearDown() override { StandInFront::instance().hold = false; }
    bool job_done() {
        if (!grid.assist_job) return false;
        std::lock_guard lock(grid.assist_job->mutex);
        return grid.assist_job->done;
    }
    CellGrid grid;
};

TEST_F(AssistJobs, ACommandAnswerRunsOnceAtTheNextInput) {
    StandInFront& front = StandInFront::instance();
    front.tier = 1;
    front.command = "font.bold";
    set(grid, "A1", "hola");
    grid.start_assist("negrita");
    EXPECT_TRUE(grid.assist_panel_visible);
    EXPECT_EQ(grid.assist_text, kThinking);
    ASSERT_TRUE(paint_until(grid, [&] { return job_done(); }));
    EXPECT_EQ(grid.assist_text, kThinking);  // painting runs nothing
    EXPECT_FALSE(grid.cell_style(0, 0).bold);
    grid.on_key(0x10 /* Shift: no binding */, false, false);
    EXPECT_TRUE(grid.cell_style(0, 0).bold);
    EXPECT_EQ(grid.assist_text, "\xE2\x9C\x93 font.bold");
    grid.on_char('x');
    grid.on_mouse(1, 5, 5, 0);
    EXPECT_TRUE(grid.cell_style(0, 0).bold);  // not run a second time

    const auto calls = front.recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].question, "negrita");
    EXPECT_EQ(calls[0].context, "hola");
    EXPECT_EQ(calls[0].flags, 3);  // cloud allowed and first
    // The UI thread tried the agents and the learned commands itself and teaches the store
    // meanwhile: the job reads neither.
    EXPECT_FALSE(calls[0].registry);
    EXPECT_FALSE(calls[0].store);
}

TEST_F(AssistJobs, AGeneratedAnswerStreamsAndIsNeverRun) {
    StandInFront& front = StandInFront::instance();
    front.tier = 3;
    front.pieces = {"font", ".bold"};
    front.command = "font.bold";  // ignored for a generation tier
    set(grid, "A1", "hola");
    grid.start_assist("cu\xC3\xA9ntame algo");
    ASSERT_TRUE(paint_until(grid, [&] { return grid.assist_text == "font.bold"; }));
    grid.on_key(0x10, false, false);
    EXPECT_FALSE(grid.cell_style(0, 0).bold);
    EXPECT_EQ(grid.assist_text, "font.bold");
}

TEST_F(AssistJobs, NoTierShowsTheFrontsTextElseTheFallback) {
    StandInFront& front = StandInFront::instance();
    front.tier = 0;
    front.result = 1;
    front.error = "kstv_assist: no tier could serve the request";
    grid.start_assist("zzz");
    ASSERT_TRUE(paint_until(grid, [&] { return job_done() && grid.assist_text != kThinking; }));
    EXPECT_EQ(grid.assist_text, "kstv_assist: no tier could serve the request");

    front.error.clear();
    grid.start_assist("zzz");
    ASSERT_TRUE(paint_until(grid, [&] { return job_done() && grid.assist_text != kThinking; }));
    EXPECT_EQ(grid.assist_text, "I didn't understand. Try: \"currency format\", \"column chart\", \"go to B12\".");
    grid.spanish = true;
    grid.start_assist("zzz");
    ASSERT_TRUE(paint_until(grid, [&] { return job_done() && grid.assist_text != "Pensando\xE2\x80\xA6"; }));
    EXPECT_EQ(grid.assist_text,
              "No entend\xC3\xAD esa petici\xC3\xB3n. Prueba: \xC2\xAB" "formato de moneda\xC2\xBB, \xC2\xABgr\xC3\xA1"
              "fico de columnas\xC2\xBB, \xC2\xABir a B12\xC2\xBB.");
}

TEST_F(AssistJobs, ANewRequestReplacesTheOneStreaming) {
    StandInFront& front = StandInFront::instance();
    front.pieces = {"first"};
    front.hold = true;  // streams dots until cancelled
    grid.start_assist("one");
    ASSERT_TRUE(paint_until(grid, [&] { return grid.assist_text.rfind("first", 0) == 0; }));
    const std::shared_ptr<AssistJob> first = grid.assist_job;
    {
        std::lock_guard guard(front.lock);
        front.pieces = {"second"};
    }
    grid.start_assist("two");
    EXPECT_EQ(grid.assist_text, kThinking);
    EXPECT_NE(grid.assist_job, first);
    // The first task was cancelled without waiting: its front saw the stop and ended.
    ASSERT_TRUE(kstv::test::poll_until([&] {
        std::lock_guard lock(first->mutex);
        return first->done;
    }));
    front.hold = false;
    ASSERT_TRUE(paint_until(grid, [&] { return job_done(); }));
    grid.paint(nullptr, 0, 0, 800, 600, 1.0f);
    EXPECT_EQ(grid.assist_text.rfind("second", 0), 0u);  // nothing of the first job's text
}

TEST_F(AssistJobs, WithoutASchedulerTheFallbackShowsAtOnce) {
    kstv_task_scheduler_shutdown();
    grid.start_assist("hola");
    EXPECT_FALSE(grid.assist_job);
    EXPECT_EQ(grid.assist_task, nullptr);
    EXPECT_EQ(grid.assist_text, "I didn't understand. Try: \"currency format\", \"column chart\", \"go to B12\".");
    const kstv_task_scheduler_options usual{KSTV_TASK_ABI_VERSION, 2, 30000};
    ASSERT_EQ(kstv_task_scheduler_init(&usual, nullptr), KSTV_OK);
}

}  // namespace
}  // namespace kestova::calc::test
