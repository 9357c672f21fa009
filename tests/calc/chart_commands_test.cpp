// Chart commands: insertion from the selection (cascade, labels column, merged blocks, titles, no
// numbers), deletion with one undo step, the command ids and the Delete key; then on the main
// window the kind menu and the Select Data and Customize Chart dialogs answered through the test
// seam.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calc_support.hpp"
#include "calc_window.hpp"
#include "driver_support.hpp"
#include "chart_render.hpp"
#include "main_window.hpp"

namespace kestova::calc::test {
namespace {

// These tests drive chart commands at three levels: on a bare grid, in the main window with
// prepared dialog answers, and through the driver process. Each one fills cells, selects a block,
// runs an insert or edit command, then checks the chart list, the selected index and the undo
// stack together. Undo depth is checked on refusals too, because a command that changes nothing
// must not leave an empty step. The select helper gives the grid tests their range, and cell and
// chart indices count from zero.
class Charts : public GridTest {
protected:
    void select(const char* from, const char* to) {
        go(to);
        int32_t c = 0, r = 0;
        // The anchor is written after go has placed the active cell, so the selection runs from
        // this corner to the other one.
        ref(from, &c, &r);
        grid.anchor_col = c;
        grid.anchor_row = r;
    }
};

TEST_F(Charts, InsertedChartsCascadeAndAreSelected) {
    set("A1", "Norte");
    set("B1", "4");
    set("A2", "Sur");
    set("B2", "6");
    select("A1", "B2");
    // Positions repeat in threes: x advances by 220 within a row, and each new row shifts by 28
    // across and 40 down. The fourth chart has index 3, so it lands at 60 + 28 = 88 and 70 + 40 =
    // 110.
    const struct { int32_t kind; float x, y; } expected[] = {
        {kChartColumn, 60, 70}, {kChartPie, 280, 70}, {kChartRadar, 500, 70}, {kChartBar, 88, 110}, {kChartLine, 308, 110},
    };
    for (const auto& e : expected) {
        grid.insert_chart(static_cast<ChartKind>(e.kind));
        const Chart& c = grid.charts.back();
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_FLOAT_EQ(c.x, e.x) << grid.charts.size();
        EXPECT_FLOAT_EQ(c.y, e.y) << grid.charts.size();
        EXPECT_FLOAT_EQ(c.width, 360);
        EXPECT_FLOAT_EQ(c.height, 240);
        EXPECT_TRUE(c.show_legend);
        EXPECT_EQ(grid.selected_chart, static_cast<int32_t>(grid.charts.size()) - 1);
    }
    EXPECT_EQ(grid.undo_stack.size(), 5u) << "one undo step each";
    EXPECT_EQ(grid.charts[0].title, "Columnas  (A1:B2)");
    // The language is read when the chart is inserted, and the automatic title is the kind's name,
    // two spaces and the range.
    grid.spanish = false;
    grid.insert_chart(kChartDoughnut);
    EXPECT_EQ(grid.charts.back().title, "Doughnut  (A1:B2)");
}

TEST_F(Charts, LabelsColumnOnlyForTwoColumnsWithATextCorner) {
    set("A1", "Norte");
    set("B1", "4");
    set("C1", "=B1*2");
    set("D1", "3");
    set("E1", "5");
    // An empty title marks a case where no chart may appear. Labels need both a typed text in the
    // top left cell and a range exactly two columns wide.
    const struct { const char* from; const char* to; int32_t labels; const char* title; } cases[] = {
        {"A1", "B1", 1, "Columnas  (A1:B1)"},  // text corner, two columns
        {"A1", "A1", 0, ""},                   // one text cell: no numbers, no chart
        {"C1", "D1", 0, "Columnas  (C1:D1)"},  // a formula corner is data
        {"D1", "E1", 0, "Columnas  (D1:E1)"},  // a number corner is data
        {"D1", "D1", 0, "Columnas  (D1:D1)"},  // one cell is written twice
        {"B1", "B1", 0, "Columnas  (B1:B1)"},
    };
    for (const auto& c : cases) {
        // Emptying the list first means a size of one can only come from this case's insertion.
        grid.charts.clear();
        select(c.from, c.to);
        grid.insert_chart(kChartColumn);
        if (c.title[0] == '\0') {
            EXPECT_TRUE(grid.charts.empty()) << c.from;
            continue;
        }
        ASSERT_EQ(grid.charts.size(), 1u) << c.from;
        EXPECT_EQ(grid.charts[0].first_col_labels, c.labels) << c.from << ":" << c.to;
        EXPECT_EQ(grid.charts[0].title, c.title);
    }
    // A single column starting with a text cell never takes labels.
    set("G1", "Mes");
    set("G2", "8");
    grid.charts.clear();
    select("G1", "G2");
    grid.insert_chart(kChartLine);
    ASSERT_EQ(grid.charts.size(), 1u);
    // G2 supplies the number that allows the chart. Using G as labels would leave no column to
    // plot.
    EXPECT_EQ(grid.charts[0].first_col_labels, 0);
}

TEST_F(Charts, SelectionWithoutNumbersMakesNoChartAndNoUndoStep) {
    set("A1", "uno");
    set("B2", "dos");
    select("A1", "B3");
    grid.insert_chart(kChartPie);
    EXPECT_TRUE(grid.charts.empty());
    EXPECT_EQ(grid.selected_chart, -1);
    EXPECT_TRUE(grid.undo_stack.empty());
    CellGrid bare;  // no sheet: nothing at all
    bare.insert_chart(kChartColumn);
    EXPECT_TRUE(bare.charts.empty());
}

TEST_F(Charts, RangeGrowsOverMergedBlocksReachedThroughGrowth) {
    set("C2", "1");
    grid.merges[cell_key(2, 1)] = MergeRange{2, 1, 3, 2};  // C2:D3, partly under the selection
    grid.merges[cell_key(1, 2)] = MergeRange{1, 2, 1, 3};  // B3:B4, reached only once C2:D3 is in
    grid.merges[cell_key(5, 5)] = MergeRange{5, 5, 6, 6};  // F6:G7, never touched
    // B2:C2 touches C2:D3 and becomes B2:D3, which now touches B3:B4 and becomes B2:D4. Checking
    // each merge once is not enough when B3:B4 is looked at first, so growth must repeat until
    // nothing changes.
    select("B2", "C2");
    grid.insert_chart(kChartColumn);
    ASSERT_EQ(grid.charts.size(), 1u);
    const Chart& c = grid.charts[0];
    EXPECT_EQ(CellGrid::chart_range_text(c), "B2:D4");
    EXPECT_EQ(c.title, "Columnas  (B2:D4)");
}

TEST_F(Charts, DeleteIsOneUndoStepAndIgnoresABadIndex) {
    set("A1", "5");
    select("A1", "A1");
    grid.insert_chart(kChartColumn);
    grid.insert_chart(kChartBar);
    grid.insert_chart(kChartPie);
    // The middle chart is chosen so that the test sees both the removal and the shift of the chart
    // behind it.
    grid.selected_chart = 1;
    // A drag in progress must end with the deletion, or it would go on with an index that no
    // longer names the same chart.
    grid.chart_moving = true;
    const size_t steps = grid.undo_stack.size();
    grid.delete_selected_chart();
    ASSERT_EQ(grid.charts.size(), 2u);
    EXPECT_EQ(grid.charts[1].kind, kChartPie) << "later charts move down";
    EXPECT_EQ(grid.selected_chart, -1);
    EXPECT_FALSE(grid.chart_moving);
    EXPECT_EQ(grid.undo_stack.size(), steps + 1);
    // With two charts left, -1 means no selection, 2 is the first index past the end and 99 is far
    // beyond it.
    for (int32_t bad : {-1, 2, 99}) {
        grid.selected_chart = bad;
        grid.delete_selected_chart();
        EXPECT_EQ(grid.charts.size(), 2u) << bad;
    }
    EXPECT_EQ(grid.undo_stack.size(), steps + 1);
    grid.undo();
    ASSERT_EQ(grid.charts.size(), 3u);
    // Undo puts the bar chart back at its old index, not at the end of the list.
    EXPECT_EQ(grid.charts[1].kind, kChartBar);
}

TEST_F(Charts, CommandIdsAndTheDeleteKey) {
    set("A1", "Norte");
    set("B1", "4");
    set("B5", "kept");
    select("A1", "B1");
    // The kinds are written as plain numbers, so reordering the enumeration makes this test fail.
    const struct { const char* id; int32_t kind; } ids[] = {
        {"ins.chart.col", 0}, {"ins.chart.line", 1}, {"ins.chart.pie", 2}, {"ins.chart.bar", 3}, {"ins.chart.area", 4},
        {"ins.chart.scatter", 5}, {"ins.chart.doughnut", 6}, {"ins.chart.bubble", 7}, {"ins.chart.radar", 8},
    };
    for (const auto& e : ids) {
        grid.dispatch(e.id);
        ASSERT_FALSE(grid.charts.empty()) << e.id;
        EXPECT_EQ(grid.charts.back().kind, e.kind) << e.id;
    }
    EXPECT_EQ(grid.charts.size(), 9u);
    // Without a window the menu and the dialogs do nothing.
    grid.status_text.clear();
    for (const char* id : {"ins.chart", "ins.chart.data", "ins.chart.customize"}) {
        grid.dispatch(id);
        EXPECT_EQ(grid.charts.size(), 9u) << id;
        EXPECT_EQ(grid.status_text, "") << id;
    }
    go("B5");
    // Both a filled cell and a chart are now candidates for the Delete key, and the chart has to
    // win.
    grid.selected_chart = 4;
    grid.on_key(46, false, false);  // Delete removes the chart, not the cell
    EXPECT_EQ(grid.charts.size(), 8u);
    EXPECT_EQ(grid.cell_input(1, 4), "kept");
    grid.on_key('Z', true, false);
    EXPECT_EQ(grid.charts.size(), 9u);
}

// ---- On the main window ----

class ChartWindow : public CalcWindow {
protected:
    void SetUp() override {
        // This goes straight to the UiTest setup and then opens the main window itself. A fatal
        // failure while opening ends the setup here.
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    void TearDown() override {
        // Drops a prepared answer that no dialog has used, so it cannot carry over into the next
        // test.
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        UiTest::TearDown();
    }
};

TEST_F(ChartWindow, KindMenuMapsItsItemsToKinds) {
    set("A1", "3");
    select("A1", "A1");
    // Items: Column, Bar, Line, Area, Scatter, Pie, Doughnut, Bubble, Radar.
    const int32_t kinds[9] = {0, 3, 1, 4, 5, 2, 6, 7, 8};
    for (int32_t item = 0; item < 9; ++item) {
        answer_menu(item + 1);  // the first Down highlights the first item
        g->dispatch("ins.chart");
        ASSERT_EQ(g->charts.size(), static_cast<size_t>(item + 1)) << item;
        EXPECT_EQ(g->charts.back().kind, kinds[item]) << item;
    }
    press(nullptr, 27);  // dismissed: nothing
    g->dispatch("ins.chart");
    EXPECT_EQ(g->charts.size(), 9u);
}

TEST_F(ChartWindow, SelectDataStoresANormalisedRangeOrRefusesABadOne) {
    set("A1", "Norte");
    set("B1", "4");
    set("C3", "7");
    select("A1", "B1");
    g->insert_chart(kChartColumn);
    ASSERT_EQ(g->charts.size(), 1u);
    g->selected_chart = -1;  // the dialog takes the last chart
    const size_t steps = g->undo_stack.size();

    // Six backspaces are one more than the five characters of A1:B1, so the field is empty before
    // the bad text is typed.
    answer("\b\b\b\b\b\bzz\n");
    g->dispatch("ins.chart.data");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Select Data"});
    EXPECT_EQ(g->status_text, "Invalid range");
    EXPECT_EQ(g->status_ticks, 120);
    EXPECT_EQ(CellGrid::chart_range_text(g->charts[0]), "A1:B1");
    EXPECT_EQ(g->undo_stack.size(), steps);
    // Even a refused range leaves the chart that the dialog picked selected.
    EXPECT_EQ(g->selected_chart, 0);

    // The corners are typed in reverse, and C3:A1 has to be stored as A1:C3. The labels flag was
    // on because A1 holds text and the first range had two columns.
    answer("\b\b\b\b\b\bC3:A1\t\x01\n");  // the labels box unticked
    g->dispatch("ins.chart.data");
    const Chart& c = g->charts[0];
    EXPECT_EQ(c.first_col, 0);
    EXPECT_EQ(c.first_row, 0);
    EXPECT_EQ(c.last_col, 2);
    EXPECT_EQ(c.last_row, 2);
    EXPECT_EQ(c.first_col_labels, 0);
    EXPECT_EQ(g->undo_stack.size(), steps + 1);

    // What is typed is a well-formed range, so only the Escape at the end explains why the chart
    // stays as it was.
    answer("\b\bB9\x1b");  // cancelled: no change, no undo step
    g->dispatch("ins.chart.data");
    EXPECT_EQ(CellGrid::chart_range_text(g->charts[0]), "A1:C3");
    EXPECT_EQ(g->undo_stack.size(), steps + 1);
}

TEST_F(ChartWindow, CustomizeChartSetsTitleAndFlagsOrInsertsFirst) {
    set("A1", "Norte");
    set("B1", "4");
    select("A1", "B1");
    // No chart yet: a column chart is inserted from the selection, then the dialog opens.
    answer("\t\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bVentas\t\x01\t\x01\n");
    // The keys skip one control, clear the title, type the new one and toggle both boxes. Labels
    // and legend were on after the insertion, so both end up off.
    g->dispatch("ins.chart.customize");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Customize Chart"});
    ASSERT_EQ(g->charts.size(), 1u);
    const Chart& c = g->charts[0];
    EXPECT_EQ(c.kind, kChartColumn);
    EXPECT_EQ(c.title, "Ventas");
    EXPECT_EQ(c.first_col_labels, 0);
    EXPECT_FALSE(c.show_legend);
    EXPECT_EQ(g->undo_stack.size(), 2u) << "the insertion and the change";
    // One undo takes back only the dialog's changes, so the inserted chart remains with its
    // automatic title.
    g->undo();
    EXPECT_EQ(g->charts[0].title, "Column  (A1:B1)");

    // A double click on the chart opens the dialog too.
    g->selected_chart = -1;
    answer("\x1b");
    // The first chart covers x 60 to 420 and y 70 to 310 in unscaled units, so the point 200, 150
    // falls inside it. The scale and the view's origin turn that point into window coordinates.
    g->on_mouse(3, static_cast<int32_t>(g->view_x + 200 * g->scale), static_cast<int32_t>(g->view_y + 150 * g->scale), 1);
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Customize Chart"});
    EXPECT_EQ(g->selected_chart, 0);
    EXPECT_EQ(g->undo_stack.size(), 1u) << "cancelled: no undo step";

    // A selection without numbers and no chart: no chart, no dialog.
    g->charts.clear();
    g->selected_chart = -1;
    select("A1", "A1");
    // This answer should stay unused, which is why the hook is cleared by hand at the end.
    answer("\n");
    g->dispatch("ins.chart.customize");
    EXPECT_TRUE(dialog_titles().empty());
    EXPECT_TRUE(g->charts.empty());
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
}

// ---- Through calc-driver ----

TEST(ChartDriver, InsertRefuseSelectDataDeleteAndUndo) {
    kstv::test::TempDir dir;
    const std::string png = (dir / "charts.png").string();
    const DriverAnswers out = run_driver(dir,
        "set A1 Norte\nset B1 4\nset A2 Sur\nset B2 7\nset A3 Este\nset B3 2\nset A4 Oeste\nset B4 5\n"
        "set A5 Centro\nset B5 3\nset D1 solo\nset D2 texto\n"
        "select A1:B5\ncmd ins.chart.col\ndump charts\n"
        "paint 900 600 1 --png " + png + "\n"
        "select D1:D2\ncmd ins.chart.col\ndump charts\n"
        "answer zz\ncmd ins.chart.data\ndump status\ndump charts\n"
        "key Delete\ndump charts\nkey ctrl+Z\ndump charts\n",
        "--lang en");
    ASSERT_EQ(out.exit_code, 0);
    // Only the dump and paint commands answer with a line. The order is charts, paint, charts
    // after the refused insertion, status, charts after the bad range, charts after Delete and
    // charts after undo.
    ASSERT_EQ(out.lines.size(), 7u);
    const nlohmann::json& first = out.lines[0]["charts"];
    ASSERT_EQ(first["list"].size(), 1u);
    EXPECT_EQ(first["list"][0]["kind"], 0);
    EXPECT_EQ(first["list"][0]["range"], "A1:B5");
    // The JSON library compares numbers by value across integer and floating types, so whole
    // numbers match here even if the frame is written with decimals.
    EXPECT_EQ(first["list"][0]["frame"], nlohmann::json({60, 70, 360, 240}));
    EXPECT_EQ(first["list"][0]["title"], "Column  (A1:B5)");
    EXPECT_TRUE(first["list"][0]["labels"]);
    EXPECT_EQ(first["selected"], 0);
    EXPECT_EQ(out.lines[1]["paint"]["png_result"], 0);
    EXPECT_EQ(out.lines[2]["charts"]["list"].size(), 1u) << "a text-only selection makes no chart";
    EXPECT_EQ(out.lines[3]["status"]["text"], "Invalid range");
    EXPECT_EQ(out.lines[4]["charts"]["list"][0]["range"], "A1:B5") << "the chart keeps its range";
    EXPECT_TRUE(out.lines[5]["charts"]["list"].empty()) << "Delete removes the selected chart";
    EXPECT_EQ(out.lines[5]["charts"]["selected"], -1);
    ASSERT_EQ(out.lines[6]["charts"]["list"].size(), 1u) << "Ctrl+Z brings it back";
    EXPECT_EQ(out.lines[6]["charts"]["list"][0]["frame"], nlohmann::json({60, 70, 360, 240}));

    std::string log;
    std::error_code ec;
    // With the error code, a missing log folder gives an empty loop instead of an exception, and
    // the search below then fails with an empty log. All files are joined because the test does
    // not depend on their names.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Kestova" / "calc" / "logs", ec)) {
        std::ifstream in(entry.path());
        log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The text-only selection D1:D2 is the insertion that produces this message.
    EXPECT_NE(log.find("Chart: selection has no numeric data"), std::string::npos) << log;
}

}  // namespace
}  // namespace kestova::calc::test
