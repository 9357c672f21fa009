// The first sheet, the demonstration sheet, switching sheets with their state, copying a sheet
// (with the host service of a new sheet), and the learn store reached through the seam.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "calc_support.hpp"
#include "kstv_task.h"
#include "service_cache.hpp"
#include "support/poll.hpp"

namespace kestova::calc::test {
namespace {

using Sheets = GridTest;

// Arguments go column first, then row, both counted from zero, so display(grid, 0, 3) reads A4.
std::string display(const CellGrid& g, int32_t c, int32_t r) { return g.cell_display_text(c, r); }

// init(true) must give one sheet whose A4 holds a live formula over A2:A3, so the check covers
// both the formula's text and its computed result. init(false) must leave the used rectangle
// empty, which the other tests here rely on when they start from a blank grid.
TEST(SheetsDemo, DemoSheetSumsItsColumn) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(true));
    ASSERT_EQ(grid.sheets.size(), 1u);
    EXPECT_EQ(grid.sheets[0]->name, "Sheet1");
    EXPECT_EQ(display(grid, 0, 0), "Ingresos");
    EXPECT_EQ(grid.cell_input(0, 3), "=SUM(A2:A3)");
    EXPECT_EQ(display(grid, 0, 3), "200");
    CellGrid plain;
    ASSERT_TRUE(plain.init(false));
    EXPECT_TRUE(plain.used_rect().empty());
}

// Makes a round trip: state is set on sheet 0, sheet 1 must show defaults, and the return to sheet
// 0 must bring everything back. A last switch to sheet 1 shows that its own change was kept as
// well, so state is stored on leaving a sheet and loaded on entering it, in both directions.
TEST_F(Sheets, SwitchingKeepsEachSheetsState) {
    auto second = grid.make_sheet("Sheet2", false);
    ASSERT_TRUE(second);
    grid.sheets.push_back(std::move(second));
    grid.store_column_width(3, 150);
    grid.merges[cell_key(1, 1)] = {1, 1, 2, 3};
    grid.hidden_rows.insert(7);
    grid.frozen_cols = 1;
    go("E9");
    // E9 is column 4, row 8 from zero. Extending leaves the anchor there and moves the cursor to
    // column 6, row 10, which is G11, so both ends of the selection have to survive the switch,
    // not just one cell.
    grid.extend_selection_to(6, 10);
    set("A1", "first");

    grid.switch_sheet(1);
    EXPECT_EQ(grid.active_sheet, 1);
    // 84 is the width reported for a column with no stored width, so this shows that the 150 set
    // on the first sheet did not come along.
    EXPECT_EQ(grid.col_width(3), 84);
    EXPECT_TRUE(grid.merges.empty());
    EXPECT_TRUE(grid.hidden_rows.empty());
    EXPECT_EQ(at(), "A1");
    EXPECT_EQ(grid.cell_input(0, 0), "");
    // Column 0 gets a width on the second sheet only. Back on the first sheet it must still read
    // 84, and on the second visit here it must read 30.
    grid.store_column_width(0, 30);

    grid.switch_sheet(0);
    EXPECT_EQ(grid.col_width(3), 150);
    EXPECT_EQ(grid.col_width(0), 84);
    // The key is asserted before the next line uses operator[], which would insert a default range
    // if the merge had been lost.
    ASSERT_EQ(grid.merges.count(cell_key(1, 1)), 1u);
    EXPECT_EQ(grid.merges[cell_key(1, 1)], (MergeRange{1, 1, 2, 3}));
    EXPECT_EQ(grid.hidden_rows.count(7), 1u);
    EXPECT_EQ(grid.frozen_cols, 1);
    EXPECT_EQ(at(), "G11");
    EXPECT_EQ(grid.anchor_col, 4);
    EXPECT_EQ(grid.anchor_row, 8);
    EXPECT_EQ(grid.cell_input(0, 0), "first");

    grid.switch_sheet(1);
    EXPECT_EQ(grid.col_width(0), 30);
}

// An open edit serves as the probe: a real switch commits it, so editing staying true proves that
// the call returned before touching anything. The second half adds sheets and makes one real
// switch to show the contrast.
TEST_F(Sheets, SwitchToActiveOrOutsideChangesNothing) {
    grid.begin_edit("typed");
    grid.switch_sheet(0);  // the active sheet: the edit stays open
    EXPECT_TRUE(grid.editing);
    // Index 0 is the only sheet at this point, so 5 lies past the end and must be ignored rather
    // than clamped, unlike the steps taken by switch_sheet_by.
    grid.switch_sheet(5);
    grid.switch_sheet_by(1);  // a single sheet
    EXPECT_TRUE(grid.editing);
    EXPECT_EQ(grid.active_sheet, 0);

    // The sheets are appended straight to the vector while the edit is still open; neither the
    // active index nor the edit may be affected by that.
    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    grid.sheets.push_back(grid.make_sheet("Sheet3", false));
    grid.switch_sheet_by(-1);
    EXPECT_EQ(grid.active_sheet, 0);
    EXPECT_TRUE(grid.editing);  // the step stayed on the active sheet, so nothing was committed
    grid.switch_sheet_by(1);
    EXPECT_EQ(grid.active_sheet, 1);
    EXPECT_FALSE(grid.editing);
    // The sheet that was left must still hold its engine handle, otherwise switching back would
    // have nothing to show.
    EXPECT_EQ(grid.sheets[0]->sheet != nullptr, true);
}

// The target is the active index plus the step, held within 0 and 2: 0+5 gives 2, 2+1 stays at 2,
// 2-1 gives 1 and 1-9 gives 0.
TEST_F(Sheets, SwitchByClampsToEnds) {
    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    grid.sheets.push_back(grid.make_sheet("Sheet3", false));
    grid.switch_sheet_by(5);
    EXPECT_EQ(grid.active_sheet, 2);
    grid.switch_sheet_by(1);
    EXPECT_EQ(grid.active_sheet, 2);
    grid.switch_sheet_by(-1);
    EXPECT_EQ(grid.active_sheet, 1);
    grid.switch_sheet_by(-9);
    EXPECT_EQ(grid.active_sheet, 0);
    EXPECT_TRUE(grid.name_in_use("Sheet3", 0));
    // The second argument is the index of a sheet to leave out of the search. Sheet3 sits at index
    // 2, so leaving that one out makes its name free, as a sheet keeping its own name needs.
    EXPECT_FALSE(grid.name_in_use("Sheet3", 2));
    // With -1 no sheet is left out, and the name is still free because the comparison is
    // case-sensitive.
    EXPECT_FALSE(grid.name_in_use("sheet3", -1));
}

// A stand-in host service that answers TRANSLATE with "hello" and notes which sheet asked.
std::vector<void*> g_host_users;
// Answers in two passes. With a null buffer it reports the size needed including the terminator, 6
// for "hello"; with a buffer it copies those 6 bytes and sets the length to 5, without the
// terminator. Any other service or text returns 1, which stands for failure.
int32_t stand_in_host(void* user, const char* service, const char* arg, const char*, char* out, uint64_t* io_len) {
    if (std::strcmp(service, "translate") != 0 || std::strcmp(arg, "hola") != 0) return 1;
    // Both passes record the caller, so one evaluation can add two entries. The tests therefore
    // look at the last entry and never at the count.
    g_host_users.push_back(user);
    static const char kAnswer[] = "hello";
    if (out == nullptr) {
        *io_len = sizeof kAnswer;
        return 0;
    }
    if (*io_len < sizeof kAnswer) return 1;
    std::memcpy(out, kAnswer, sizeof kAnswer);
    *io_len = sizeof kAnswer - 1;
    return 0;
}

class HostSeam : public ::testing::Test {
protected:
    void SetUp() override {
        saved = assistant_services();
        assistant_services().host_service = &stand_in_host;
        g_host_users.clear();
    }
    void TearDown() override { assistant_services() = saved; }
    AssistantServices saved;
};

TEST_F(HostSeam, CopiedSheetReachesTheHostServiceWithItsOwnHandle) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    kstv_sheet_set_cell(grid.sheet, 0, 0, "=TRANSLATE(\"hola\",\"es\",\"en\")", nullptr);
    EXPECT_EQ(grid.cell_display_text(0, 0), "hello");
    ASSERT_FALSE(g_host_users.empty());
    // The user pointer given to the host is the engine sheet's handle, which is how the two sheets
    // are told apart below.
    EXPECT_EQ(g_host_users.back(), grid.sheet);

    grid.store_column_width(1, 200);
    grid.frozen_rows = 2;
    // The cursor is moved away from A1 so that the zeros checked on the copy mean something:
    // widths and frozen rows are copied, the cursor position is not.
    grid.set_active_cell(4, 40);
    auto copy = grid.clone_sheet(0, "Copy");
    ASSERT_TRUE(copy);
    // The raw handle is kept because copy is moved into grid.sheets further down and can't be read
    // after that.
    kstv_sheet* copied = copy->sheet;
    EXPECT_NE(copied, grid.sheet);
    EXPECT_EQ(copy->name, "Copy");
    EXPECT_EQ(copy->col_widths.at(1), 200);
    EXPECT_EQ(copy->frozen_rows, 2);
    EXPECT_EQ(copy->cursor_col, 0);
    EXPECT_EQ(copy->cursor_row, 0);
    EXPECT_EQ(grid.col_width(1), 200);  // the grid still shows its own sheet
    EXPECT_EQ(grid.cursor_row, 40);

    grid.sheets.push_back(std::move(copy));
    // Clearing the log here makes sure that the last entry comes from the switch or the
    // recalculation, not from the source sheet's earlier evaluation.
    g_host_users.clear();
    grid.switch_sheet(1);
    // Evaluates the copied formula again. The host must now see the copy's handle; a copy still
    // bound to its source would log the first sheet instead.
    kstv_sheet_recalc_all(grid.sheet);
    EXPECT_EQ(grid.cell_input(0, 0), "=TRANSLATE(\"hola\",\"es\",\"en\")");
    EXPECT_EQ(grid.cell_display_text(0, 0), "hello");
    ASSERT_FALSE(g_host_users.empty());
    EXPECT_EQ(g_host_users.back(), copied);
}

TEST(HostServiceDefault, WithoutAnAssistantTheCellFails) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    kstv_sheet_set_cell(grid.sheet, 0, 0, "=TRANSLATE(\"hola\",\"es\",\"en\")", nullptr);
    EXPECT_EQ(grid.cell_display_text(0, 0), "#VALUE!");
}

// A grid that has just been set up has index 0 only, so 1 is the first index past the end and -1
// the first below the start.
TEST(CloneSheet, OutOfRangeIsNull) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    EXPECT_EQ(grid.clone_sheet(1, "x"), nullptr);
    EXPECT_EQ(grid.clone_sheet(-1, "x"), nullptr);
}

// A stand-in learn store that counts what it is taught and when it is saved.
struct LearnLog {
    std::string path;
    // Phrase first, command second, in the order they were taught.
    std::vector<std::pair<std::string, std::string>> taught;
    int loads = 0, saves = 0, destroys = 0;
} g_learn;

// The lambdas capture nothing and write to g_learn at namespace scope. The log is reset first so
// that counts from an earlier run in the same process don't add up.
TEST(LearnSeam, EveryStartTeachesTheProfessionalPhrasesAndSaves) {
    kstv::test::LogRoot data;  // the store's folder is made in a local data folder of the test's own
    const AssistantServices saved = assistant_services();
    g_learn = LearnLog{};
    AssistantServices& s = assistant_services();
    s.learn_create = [](const char* path) -> LearnStoreHandle {
        g_learn.path = path;
        // The log's own address serves as the store handle, so the test can compare it with
        // grid.learn.
        return &g_learn;
    };
    s.learn_load = [](LearnStoreHandle) { ++g_learn.loads; };
    s.learn_teach_command = [](LearnStoreHandle, const char* phrase, const char* command) {
        g_learn.taught.emplace_back(phrase, command);
    };
    s.learn_save = [](LearnStoreHandle) { ++g_learn.saves; };
    s.learn_destroy = [](LearnStoreHandle) { ++g_learn.destroys; };
    {
        CellGrid grid;
        ASSERT_TRUE(grid.init(false));
        EXPECT_EQ(grid.learn, &g_learn);
        EXPECT_EQ(g_learn.loads, 1);
        ASSERT_EQ(g_learn.taught.size(), 18u);
        EXPECT_EQ(g_learn.taught.front().first, "hoja profesional");
        EXPECT_EQ(g_learn.taught.back().first, "mise en forme professionnelle");
        for (const auto& [phrase, command] : g_learn.taught) EXPECT_EQ(command, "format.professional");
        // One save covers the whole batch of 18 phrases, not one save per phrase.
        EXPECT_EQ(g_learn.saves, 1);
    }
    EXPECT_EQ(g_learn.saves, 2);  // the grid saves its store before destroying it
    EXPECT_EQ(g_learn.destroys, 1);
    EXPECT_NE(g_learn.path.find("/Kestova/kestova_calc.learn"), std::string::npos);
    assistant_services() = saved;
}

// A worker that runs until it is asked to stop, as a streaming assistant request does.
std::atomic<int> g_worker_state{0};
// g_worker_state goes from 0, not started, to 1, running, to 2, cancellation seen. The loop has no
// other way out, so a grid that waited for the task without cancelling it would hang here.
int32_t wait_for_cancel(kstv_cancel_token* token, void*) {
    g_worker_state = 1;
    while (kstv_cancel_token_is_cancelled(token) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_worker_state = 2;
    return 0;
}

TEST(GridLifetime, DestroyingTheGridCancelsTheAssistantTaskAndSavesTheStore) {
    kstv::test::LogRoot logs;
    kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
    // The scheduler belongs to the process and may already be running, so it is started only when
    // needed.
    if (kstv_task_scheduler_is_initialized() == 0) {
        kstv_task_scheduler_options task{KSTV_TASK_ABI_VERSION, 2, 30000};
        ASSERT_EQ(kstv_task_scheduler_init(&task, nullptr), KSTV_OK);
    }
    const AssistantServices saved = assistant_services();
    // Static, so the lambdas can use it without a capture. Its initializer runs only once, hence
    // the separate reset on the next line for repeated runs.
    static int saves = 0;
    saves = 0;
    assistant_services().learn_create = [](const char*) -> LearnStoreHandle { return &saves; };
    assistant_services().learn_save = [](LearnStoreHandle) { ++saves; };
    g_worker_state = 0;
    {
        CellGrid grid;
        ASSERT_TRUE(grid.init(false));
        // The task handle is written into the grid's own field, which is what lets its destructor
        // find the task.
        ASSERT_EQ(kstv_task_submit(&wait_for_cancel, nullptr, KSTV_TASK_PRIORITY_NORMAL, 0, &grid.assist_task, nullptr),
                  KSTV_OK);
        grid.assist_job = std::make_shared<AssistJob>();
        // The grid may go only once the worker is running. A task cancelled before it started
        // might never reach state 2, and the check after the scope would fail.
        ASSERT_TRUE(kstv::test::poll_until([] { return g_worker_state.load() == 1; }));
    }
    EXPECT_EQ(g_worker_state.load(), 2);  // the destructor waited for the worker to stop
    EXPECT_EQ(saves, 2);                  // once at start, once before the store is destroyed
    assistant_services() = saved;
    kstv_shutdown();
}

// The test holds registry.mutex throughout, covering the cache calls as well as its direct reads
// of the map.
TEST(ServiceCache, EmptiesWhenFullBeforeANewKey) {
    ServiceRegistry registry;
    std::lock_guard lock(registry.mutex);
    // Fills the cache exactly to its limit with k0, k1 and so on. The replacement below needs k7
    // among them, so the limit must be at least 8.
    for (size_t i = 0; i < kServiceCacheLimit; ++i) cache_service_result(registry, "k" + std::to_string(i), "v");
    EXPECT_EQ(registry.cache.size(), kServiceCacheLimit);
    cache_service_result(registry, "k7", "again");  // a known key replaces in place
    EXPECT_EQ(registry.cache.size(), kServiceCacheLimit);
    EXPECT_EQ(registry.cache["k7"], "again");
    // A new key on a full cache drops all the old entries before it is stored, which leaves a size
    // of 1 instead of limit + 1.
    cache_service_result(registry, "new", "x");
    EXPECT_EQ(registry.cache.size(), 1u);
    EXPECT_EQ(registry.cache["new"], "x");
}

}  // namespace
}  // namespace kestova::calc::test
