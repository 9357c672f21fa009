// Row and column insertion and deletion: the span rule, a randomized run of edits on both axes
// against a model that keeps the lines as runs of identities, the commands' counts over merges, the
// whole-line style layers with undo, and the refusal at the end of the sheet.
#include <algorithm>
#include <map>
#include <random>

#include "calc_support.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// A "greater than" rule over the block from (c0, r0) to (c1, r1).
CfRule greater_rule(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    CfRule rule;
    rule.kind = 3;
    rule.first_col = c0;
    rule.first_row = r0;
    rule.last_col = c1;
    rule.last_row = r1;
    return rule;
}

class RowsColumns : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
};

TEST(ShiftSpan, PointAndSpanRules) {
    struct Case {
        int32_t first, last, index, count;
        bool kept;
        int32_t new_first, new_last;
    };
    const Case cases[] = {
        {5, 9, 5, 2, true, 7, 11},    // insertion at the first line moves it whole
        {5, 9, 6, 2, true, 5, 11},    // straddled: stretched
        {5, 9, 10, 2, true, 5, 9},    // insertion after it
        {5, 9, 0, -2, true, 3, 7},    // deletion above
        {5, 9, 5, -5, false, 0, 0},   // wholly deleted
        {5, 9, 4, -3, true, 4, 6},    // first inside the band, last after it
        {5, 9, 8, -4, true, 5, 7},    // last inside the band
        {5, 9, 6, -2, true, 5, 7},    // band inside the span
        {5, 9, 10, -3, true, 5, 9},   // deletion below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " at " << c.index << " by " << c.count);
        int32_t first = c.first, last = c.last;
        ASSERT_EQ(shift_span(first, last, c.index, c.count), c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(first, c.new_first);
        EXPECT_EQ(last, c.new_last);
    }
    int32_t moved = 0;
    EXPECT_FALSE(shift_point(1048575, 3, 1, 1048576, &moved));  // pushed off the grid
    EXPECT_FALSE(shift_point(4, 3, -2, 1048576, &moved));       // deleted
    ASSERT_TRUE(shift_point(7, 3, -2, 1048576, &moved));
    EXPECT_EQ(moved, 5);
}

// Every line carries an identity (the original line number + 1, fresh ones for inserted lines);
// an edit inserts or erases lines and the axis is cut back to its length. The lines are kept as
// runs of consecutive identities, so an edit costs the number of runs, not the axis length. A span
// is the set of identities it covers: lines inserted strictly inside it join it. The grid must
// match.
struct LineModel {
    struct Run {
        uint32_t first_id;
        int32_t length;
    };
    explicit LineModel(int32_t limit) : limit(limit), runs{{1, limit}}, next_id(static_cast<uint32_t>(limit) + 1) {
        index_runs();
    }
    size_t add_span(int32_t first, int32_t last) {
        std::vector<uint32_t>& members = spans.emplace_back();
        for (int32_t l = first; l <= last; ++l) members.push_back(static_cast<uint32_t>(l) + 1);
        return spans.size() - 1;
    }
    void insert(int32_t at, int32_t count) {
        for (std::vector<uint32_t>& members : spans) {
            int32_t first = 0, last = 0;
            if (extent(members, &first, &last) && first < at && at <= last)
                for (int32_t k = 0; k < count; ++k) members.push_back(next_id + static_cast<uint32_t>(k));
        }
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(split_at(at)), Run{next_id, count});
        next_id += static_cast<uint32_t>(count);
        runs.resize(split_at(limit));
        index_runs();
    }
    void erase(int32_t at, int32_t count) {
        const size_t from = split_at(at);
        const size_t to = split_at(at + count);
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(from), runs.begin() + static_cast<std::ptrdiff_t>(to));
        runs.push_back({next_id, count});
        next_id += static_cast<uint32_t>(count);
        index_runs();
    }
    // Where the original line is now, -1 when it is gone.
    int32_t where(int32_t original) const { return position(static_cast<uint32_t>(original) + 1); }
    // The extent of a span's surviving lines; false when none survives.
    bool extent(const std::vector<uint32_t>& members, int32_t* out_first, int32_t* out_last) const {
        int32_t lo = -1, hi = -1;
        for (uint32_t id : members) {
            const int32_t at = position(id);
            if (at < 0) continue;
            if (lo < 0 || at < lo) lo = at;
            hi = std::max(hi, at);
        }
        if (lo < 0) return false;
        *out_first = lo;
        *out_last = hi;
        return true;
    }
    bool span(size_t index, int32_t* first, int32_t* last) const { return extent(spans[index], first, last); }

    // Splits the run holding `line` so that one starts there; returns that run's index (the
    // number of runs when `line` is the end of the axis).
    size_t split_at(int32_t line) {
        int32_t start = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (start == line) return i;
            if (line < start + runs[i].length) {
                const Run tail{runs[i].first_id + static_cast<uint32_t>(line - start), start + runs[i].length - line};
                runs[i].length = line - start;
                runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
                return i + 1;
            }
            start += runs[i].length;
        }
        return runs.size();
    }
    // The runs by identity with the line each starts at, for position().
    void index_runs() {
        by_id.clear();
        int32_t start = 0;
        for (const Run& run : runs) {
            by_id.push_back({run.first_id, run.length, start});
            start += run.length;
        }
        std::sort(by_id.begin(), by_id.end(), [](const Placed& a, const Placed& b) { return a.first_id < b.first_id; });
    }
    // The line of an identity, -1 when it is gone.
    int32_t position(uint32_t id) const {
        auto it = std::upper_bound(by_id.begin(), by_id.end(), id, [](uint32_t v, const Placed& p) { return v < p.first_id; });
        if (it == by_id.begin()) return -1;
        --it;
        if (id - it->first_id >= static_cast<uint32_t>(it->length)) return -1;
        return it->start + static_cast<int32_t>(id - it->first_id);
    }
    struct Placed {
        uint32_t first_id;
        int32_t length;
        int32_t start;
    };
    int32_t limit;
    std::vector<Run> runs;
    uint32_t next_id;
    std::vector<Placed> by_id;
    std::vector<std::vector<uint32_t>> spans;
};

void random_edits(CellGrid& grid, uint8_t axis, uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "axis " << int(axis) << " seed " << seed);
    const int32_t limit = axis_limit(axis);
    std::mt19937 rng(seed);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const auto key = [axis](int32_t line, int32_t other) {
        return axis == 0 ? cell_key(other, line) : cell_key(line, other);
    };
    LineModel model(limit);

    // Per-cell entries, values and layers low on the axis (an insertion never pushes them off
    // while they stay there); spans, sizes and hidden lines also at the far end.
    std::vector<int32_t> notes, values, layers, sizes, hidden, breaks;
    std::vector<std::pair<int32_t, int32_t>> merges, rules;
    std::vector<size_t> merge_spans, rule_spans;
    for (int32_t i = 0; i < 14; ++i) notes.push_back(pick(0, 90));
    for (int32_t i = 0; i < 8; ++i) values.push_back(pick(0, 90));
    for (int32_t i = 0; i < 5; ++i) layers.push_back(pick(0, 90));
    for (int32_t i = 0; i < 10; ++i) sizes.push_back(i < 7 ? pick(0, 90) : pick(limit - 40, limit - 1));
    for (int32_t i = 0; i < 10; ++i) hidden.push_back(i < 7 ? pick(0, 90) : pick(limit - 40, limit - 1));
    for (int32_t i = 0; i < 6; ++i) breaks.push_back(pick(0, 90));
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t first = i < 8 ? pick(0, 80) : pick(limit - 40, limit - 10);
        merges.emplace_back(first, first + pick(0, 8));
    }
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t first = pick(0, 80);
        rules.emplace_back(first, first + pick(0, 12));
    }
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // Merges lie in other columns (rows) each, two wide, so they never meet or become one cell.
    for (size_t m = 0; m < merges.size(); ++m) {
        const auto [first, last] = merges[m];
        const int32_t other = 10 + 3 * static_cast<int32_t>(m);
        MergeRange range = axis == 0 ? MergeRange{other, first, other + 1, last} : MergeRange{first, other, last, other + 1};
        grid.merges[cell_key(range.first_col, range.first_row)] = range;
        merge_spans.push_back(model.add_span(first, last));
    }
    for (const auto& [first, last] : rules) {
        grid.cf_rules.push_back(axis == 0 ? greater_rule(0, first, 2, last) : greater_rule(first, 0, last, 2));
        rule_spans.push_back(model.add_span(first, last));
    }
    for (int32_t line : notes) {
        grid.notes[key(line, 3)] = "n" + std::to_string(line);
        grid.note_authors[key(line, 3)] = "a" + std::to_string(line);
        grid.cell_styles[key(line, 4)].bold = true;
    }
    for (int32_t line : values) {
        const std::string text = "v" + std::to_string(line);
        if (axis == 0) kstv_sheet_set_cell(grid.sheet, 0, line, text.c_str(), nullptr);
        else kstv_sheet_set_cell(grid.sheet, line, 0, text.c_str(), nullptr);
    }
    for (int32_t line : layers) (axis == 0 ? grid.style_layers.rows : grid.style_layers.cols)[line].italic = true;
    for (int32_t line : sizes) (axis == 0 ? grid.row_heights : grid.col_widths)[line] = 30.0f + static_cast<float>(line % 50);
    for (int32_t line : hidden) (axis == 0 ? grid.hidden_rows : grid.hidden_cols).insert(line);
    // A Standard Filter's rows move as hidden rows do.
    if (axis == 0) grid.filtered_rows = grid.hidden_rows;
    std::vector<int32_t>& grid_breaks = axis == 0 ? grid.row_breaks : grid.col_breaks;
    grid_breaks.assign(breaks.begin(), breaks.end());
    std::sort(grid_breaks.begin(), grid_breaks.end());
    grid_breaks.erase(std::unique(grid_breaks.begin(), grid_breaks.end()), grid_breaks.end());
    // One note near the far end blocks insertions that would push it off, until deletions move it.
    const int32_t blocker = limit - 3;
    grid.notes[key(blocker, 7)] = "end";

    for (int32_t step = 0; step < 120; ++step) {
        const bool insert = pick(0, 1) == 0;
        const int32_t at = pick(0, 9) < 8 ? pick(0, 100) : pick(limit - 60, limit - 1);
        int32_t count = pick(0, 5) == 0 ? pick(1, 120) : pick(1, 6);
        if (!insert) count = std::min(count, limit - at);
        SCOPED_TRACE(testing::Message() << "step " << step << (insert ? " insert " : " delete ") << count << " at " << at);
        if (insert) {
            const int32_t blocked_from = limit - count;
            bool expect = model.where(blocker) < blocked_from;
            for (const auto* list : {&notes, &values, &layers})
                for (int32_t original : *list)
                    if (model.where(original) >= blocked_from) expect = false;
            ASSERT_EQ(grid.insert_lines(axis, at, count), expect);
            if (expect) model.insert(at, count);
        } else {
            ASSERT_TRUE(grid.delete_lines(axis, at, count));
            model.erase(at, count);
        }

        // Per-cell maps: each entry where its line went, nothing else.
        size_t expected_notes = 0;
        for (int32_t line : notes) {
            const int32_t now = model.where(line);
            if (now < 0) continue;
            ++expected_notes;
            ASSERT_EQ(grid.notes.count(key(now, 3)), 1u) << "note of line " << line << " at " << now;
            EXPECT_EQ(grid.notes[key(now, 3)], "n" + std::to_string(line));
            EXPECT_EQ(grid.note_authors[key(now, 3)], "a" + std::to_string(line));
            EXPECT_TRUE(grid.cell_styles[key(now, 4)].bold);
        }
        if (model.where(blocker) >= 0) ++expected_notes;
        ASSERT_EQ(grid.notes.size(), expected_notes);
        ASSERT_EQ(grid.note_authors.size(), expected_notes - (model.where(blocker) >= 0 ? 1 : 0));
        ASSERT_EQ(grid.cell_styles.size(), expected_notes - (model.where(blocker) >= 0 ? 1 : 0));
        // Values moved by the engine agree with the maps.
        for (int32_t line : values) {
            const int32_t now = model.where(line);
            if (now < 0) continue;
            const std::string input = axis == 0 ? grid.cell_input(0, now) : grid.cell_input(now, 0);
            ASSERT_EQ(input, "v" + std::to_string(line));
        }
        const auto& grid_layers = axis == 0 ? grid.style_layers.rows : grid.style_layers.cols;
        std::set<int32_t> expected_layers, expected_sizes, expected_breaks;
        LineRuns expected_hidden;
        for (int32_t line : layers)
            if (model.where(line) >= 0) expected_layers.insert(model.where(line));
        for (int32_t line : sizes)
            if (model.where(line) >= 0) expected_sizes.insert(model.where(line));
        for (int32_t line : hidden)
            if (model.where(line) >= 0) expected_hidden.insert(model.where(line));
        for (int32_t line : breaks)
            if (model.where(line) >= 0) expected_breaks.insert(model.where(line));
        std::set<int32_t> got_layers, got_sizes;
        for (const auto& [line, style] : grid_layers) got_layers.insert(line);
        for (const auto& [line, px] : (axis == 0 ? grid.row_heights : grid.col_widths)) got_sizes.insert(line);
        ASSERT_EQ(got_layers, expected_layers);
        ASSERT_EQ(got_sizes, expected_sizes);
        ASSERT_EQ(axis == 0 ? grid.hidden_rows : grid.hidden_cols, expected_hidden);
        if (axis == 0) {
            ASSERT_EQ(grid.filtered_rows, expected_hidden);
        }
        ASSERT_EQ(std::set<int32_t>(grid_breaks.begin(), grid_breaks.end()), expected_breaks);
        ASSERT_TRUE(std::is_sorted(grid_breaks.begin(), grid_breaks.end()));

        // Spans: the surviving part of each, keyed by its new top-left cell.
        size_t expected_merges = 0;
        for (size_t m = 0; m < merges.size(); ++m) {
            int32_t first = 0, last = 0;
            if (!model.span(merge_spans[m], &first, &last)) continue;
            ++expected_merges;
            const int32_t other = 10 + 3 * static_cast<int32_t>(m);
            const MergeRange want = axis == 0 ? MergeRange{other, first, other + 1, last} : MergeRange{first, other, last, other + 1};
            const auto it = grid.merges.find(cell_key(want.first_col, want.first_row));
            ASSERT_NE(it, grid.merges.end()) << "merge " << m;
            ASSERT_EQ(it->second, want) << "merge " << m;
        }
        ASSERT_EQ(grid.merges.size(), expected_merges);
        std::vector<std::pair<int32_t, int32_t>> expected_rules, got_rules;
        for (size_t index : rule_spans) {
            int32_t first = 0, last = 0;
            if (model.span(index, &first, &last)) expected_rules.emplace_back(first, last);
        }
        for (const CfRule& rule : grid.cf_rules)
            got_rules.emplace_back(axis == 0 ? rule.first_row : rule.first_col, axis == 0 ? rule.last_row : rule.last_col);
        ASSERT_EQ(got_rules, expected_rules);
    }
}

TEST_F(RowsColumns, RandomEditsOnRowsMatchTheModel) {
    for (uint32_t seed : {1u, 2u}) {
        CellGrid fresh;
        ASSERT_TRUE(fresh.init(false));
        random_edits(fresh, 0, seed);
    }
}

TEST_F(RowsColumns, RandomEditsOnColumnsMatchTheModel) {
    for (uint32_t seed : {4u, 5u, 6u}) {
        CellGrid fresh;
        ASSERT_TRUE(fresh.init(false));
        random_edits(fresh, 1, seed);
    }
}

TEST_F(RowsColumns, InsertCountFollowsTheMergeWidenedBand) {
    grid.merges[cell_key(0, 1)] = {0, 1, 0, 5};  // A2:A6
    set("A7", "below");
    go("A3");
    grid.extend_selection_to(0, 3);  // A3:A4
    grid.dispatch("cells.insrow");
    EXPECT_EQ(grid.cell_input(0, 11), "below");  // five rows inserted at row 2
    ASSERT_EQ(grid.merges.size(), 1u);
    EXPECT_EQ(grid.merges.begin()->second, (MergeRange{0, 6, 0, 10}));
    EXPECT_EQ(at(), "A4");  // the selection keeps its numbers
    EXPECT_EQ(grid.undo_stack.size(), 1u);
}

TEST_F(RowsColumns, DeleteRowShortensMergesAndErasesRules) {
    grid.merges[cell_key(0, 3)] = {0, 3, 1, 4};  // A4:B5
    grid.merges[cell_key(3, 3)] = {3, 3, 3, 4};  // D4:D5 becomes one cell
    grid.cf_rules.push_back(greater_rule(5, 4, 6, 4));  // F5:G5 only
    grid.cf_rules.push_back(greater_rule(5, 2, 6, 8));  // F3:G9
    Chart chart;
    chart.first_col = 0; chart.first_row = 4; chart.last_col = 1; chart.last_row = 4;
    grid.charts.push_back(chart);
    grid.autofilter_on = true;
    grid.autofilter_range = {0, 2, 1, 9};
    go("H5");
    grid.dispatch("cells.delrow");
    ASSERT_EQ(grid.merges.size(), 1u);
    EXPECT_EQ(grid.merges.at(cell_key(0, 3)), (MergeRange{0, 3, 1, 3}));
    ASSERT_EQ(grid.cf_rules.size(), 1u);
    EXPECT_EQ(grid.cf_rules[0].first_row, 2);
    EXPECT_EQ(grid.cf_rules[0].last_row, 7);
    EXPECT_EQ(grid.charts[0].first_row, 4);  // a chart keeps one row at the deletion
    EXPECT_EQ(grid.charts[0].last_row, 4);
    EXPECT_TRUE(grid.autofilter_on);
    EXPECT_EQ(grid.autofilter_range.last_row, 8);
    go("A1");
    grid.extend_selection_to(0, 8);  // the whole filter range
    grid.dispatch("cells.delrow");
    EXPECT_FALSE(grid.autofilter_on);
}

TEST_F(RowsColumns, WholeLineStylesMoveAndUndoRestoresThem) {
    grid.style_layers.rows[4].bold = true;             // row 5
    grid.style_layers.cols[2].fill_color = 0xFF00FF00;  // column C
    go("A3");
    grid.dispatch("cells.insrow");
    EXPECT_TRUE(grid.cell_style(3, 5).bold);   // row 6
    EXPECT_FALSE(grid.cell_style(3, 4).bold);
    go("B1");
    grid.dispatch("cells.delcol");
    EXPECT_EQ(grid.cell_style(1, 0).fill_color, 0xFF00FF00u);  // now column B
    EXPECT_EQ(grid.cell_style(2, 0).fill_color, 0u);
    grid.undo();
    EXPECT_EQ(grid.cell_style(2, 0).fill_color, 0xFF00FF00u);
    EXPECT_TRUE(grid.cell_style(3, 5).bold);
    grid.undo();
    EXPECT_TRUE(grid.cell_style(3, 4).bold);
    EXPECT_FALSE(grid.cell_style(3, 5).bold);
    // A deleted line's layer goes with it.
    go("A5");
    grid.dispatch("cells.delrow");
    EXPECT_TRUE(grid.style_layers.rows.empty());
}

TEST_F(RowsColumns, InsertRefusedWhileTheLastLinesHoldSomething) {
    struct Case {
        const char* what;
        void (*place)(CellGrid&);
    };
    const Case cases[] = {
        {"value", [](CellGrid& g) { kstv_sheet_set_cell(g.sheet, 2, kMaxRow, "kept", nullptr); }},
        {"note", [](CellGrid& g) { g.notes[cell_key(2, kMaxRow)] = "kept"; }},
        {"style", [](CellGrid& g) { g.cell_styles[cell_key(2, kMaxRow)].bold = true; }},
        {"row layer", [](CellGrid& g) { g.style_layers.rows[kMaxRow].italic = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellGrid g;
        ASSERT_TRUE(g.init(false));
        g.spanish = false;
        c.place(g);
        kstv_sheet_set_cell(g.sheet, 0, 0, "top", nullptr);
        g.set_active_cell(0, 0);
        g.dispatch("cells.insrow");
        EXPECT_EQ(g.status_text, "Cannot insert: cells at the end of the sheet are not empty");
        EXPECT_EQ(g.undo_stack.size(), 0u);
        EXPECT_EQ(g.cell_input(0, 0), "top");
        EXPECT_EQ(g.notes.size() + g.cell_styles.size() + g.style_layers.rows.size() +
                      (g.cell_input(2, kMaxRow) == "kept" ? 1u : 0u),
                  1u);
        EXPECT_FALSE(g.insert_row_at(0));
    }
    // Spanish, and columns.
    grid.spanish = true;
    grid.notes[cell_key(kMaxCol, 0)] = "end";
    go("C1");
    grid.dispatch("cells.inscol");
    EXPECT_EQ(grid.status_text, "No se puede insertar: las celdas del final de la hoja no est\xC3\xA1n vac\xC3\xAD" "as");
    EXPECT_EQ(grid.notes.count(cell_key(kMaxCol, 0)), 1u);
    // Hidden lines and sizes at the end are dropped, as before.
    grid.notes.clear();
    grid.hidden_cols.insert(kMaxCol);
    grid.dispatch("cells.inscol");
    EXPECT_TRUE(grid.hidden_cols.empty());
}

TEST_F(RowsColumns, WholeColumnSelectionAndProtection) {
    set("A1", "1");
    set("A2", "2");
    grid.set_active_cell(0, 0);
    grid.extend_selection_to(0, kMaxRow);  // the whole column A
    grid.dispatch("cells.insrow");
    EXPECT_EQ(grid.cell_input(0, 1), "1");  // exactly one row at the top
    grid.dispatch("cells.delrow");          // every row
    EXPECT_TRUE(grid.used_rect().empty());

    grid.sheet_protected = true;
    const size_t depth = grid.undo_stack.size();
    for (const char* id : {"cells.insrow", "cells.inscol", "cells.delrow", "cells.delcol"}) {
        grid.dispatch(id);
        EXPECT_EQ(grid.undo_stack.size(), depth) << id;
        EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
    }
}

TEST_F(RowsColumns, SingleRowCallsTakeNoUndoStep) {
    set("A2", "x");
    EXPECT_TRUE(grid.insert_row_at(0));
    EXPECT_EQ(grid.cell_input(0, 2), "x");
    EXPECT_TRUE(grid.delete_row_at(1));
    EXPECT_EQ(grid.cell_input(0, 1), "x");
    EXPECT_FALSE(grid.insert_row_at(-1));
    EXPECT_FALSE(grid.delete_row_at(kMaxRow + 1));
    EXPECT_TRUE(grid.undo_stack.empty());
}

TEST_F(RowsColumns, ObjectsFollowTheirAnchors) {
    grid.objects.resize(3);
    grid.objects[0].row = 4;  // on the deleted band
    grid.objects[1].row = 9;  // below it
    grid.objects[2].row = 1;  // above it
    go("A4");
    grid.extend_selection_to(0, 5);  // rows 3..5
    grid.dispatch("cells.delrow");
    EXPECT_EQ(grid.objects[0].row, 3);
    EXPECT_EQ(grid.objects[1].row, 6);
    EXPECT_EQ(grid.objects[2].row, 1);
}

}  // namespace
}  // namespace kestova::calc::test
