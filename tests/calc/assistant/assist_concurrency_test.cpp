// The assistant's jobs against the UI thread, for the thread sanitizer: host-service answers
// streamed by workers while the grid paints and recalculates, assistant requests replaced while
// they stream, and grids destroyed with their jobs still running.
#include "assist_fixture.hpp"

namespace kestova::calc::test {
namespace {

class AssistConcurrency : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        use_stand_in_front();
        StandInFront::instance().pieces = std::vector<std::string>(20, "ab");
    }
    void TearDown() override { StandInFront::instance().hold = false; }
};

TEST_F(AssistConcurrency, ManyCellsAnsweredOneJobAtATime) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    constexpr int kCells = 60;
    kstv_sheet_begin_bulk(grid.sheet);
    for (int i = 0; i < kCells; ++i)
        kstv_sheet_set_cell(grid.sheet, 0, i, ("=TRANSLATE(\"w" + std::to_string(i) + "\",\"es\",\"en\")").c_str(), nullptr);
    kstv_sheet_end_bulk(grid.sheet);
    std::string answer;
    for (int k = 0; k < 20; ++k) answer += "ab";
    ASSERT_TRUE(paint_until(
        grid,
        [&] {
            for (int i = 0; i < kCells; ++i)
                if (grid.cell_display_text(0, i) != answer) return false;
            return true;
        },
        std::chrono::milliseconds(60000)));
    EXPECT_EQ(StandInFront::instance().recorded().size(), static_cast<size_t>(kCells));
}

TEST_F(AssistConcurrency, RequestsReplacedWhileTheyStream) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    grid.spanish = false;
    StandInFront::instance().hold = true;
    for (int i = 0; i < 30; ++i) {
        grid.start_assist("request " + std::to_string(i));
        for (int k = 0; k < 3; ++k) grid.paint(nullptr, 0, 0, 800, 600, 1.0f);
    }
    StandInFront::instance().hold = false;
    ASSERT_TRUE(paint_until(grid, [&] {
        std::lock_guard lock(grid.assist_job->mutex);
        return grid.assist_job->done;
    }));
    grid.paint(nullptr, 0, 0, 800, 600, 1.0f);
    EXPECT_EQ(grid.assist_text.rfind("abab", 0), 0u);
}

TEST_F(AssistConcurrency, GridsGoWhileTheirJobsRun) {
    StandInFront::instance().hold = true;
    for (int round = 0; round < 5; ++round) {
        CellGrid grid;
        ASSERT_TRUE(grid.init(false));
        set(grid, "A1", "=COPILOT(\"round " + std::to_string(round) + "\",\"\")");
        grid.start_assist("and a request");
        grid.paint(nullptr, 0, 0, 800, 600, 1.0f);
    }  // each destructor cancels both jobs and waits for them
    StandInFront::instance().hold = false;
    ServiceRegistry& registry = service_registry();
    std::lock_guard lock(registry.mutex);
    EXPECT_FALSE(registry.host_job);
    EXPECT_TRUE(registry.cache.empty());  // cancelled answers are never cached
}

}  // namespace
}  // namespace kestova::calc::test
