// Walking the used cells of a rectangle in row order with kstv_sheet_next_cell.
#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_cell_walk_cases {

using Cells = std::vector<std::pair<int32_t, int32_t>>;  // (column, row)

constexpr int32_t kLastCol = 16383, kLastRow = 1048575;

Cells walk(kstv_sheet* s, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    Cells out;
    int32_t col = -1, row = -1;
    while (kstv_sheet_next_cell(s, c1, r1, c2, r2, &col, &row) == 1) {
        out.emplace_back(col, row);
        if (out.size() > 100000) break;  // a walk that does not end
    }
    return out;
}

Cells walk_all(kstv_sheet* s) { return walk(s, 0, 0, kLastCol, kLastRow); }

bool in_row_order(const Cells& cells) {
    return std::is_sorted(cells.begin(), cells.end(),
                          [](const auto& a, const auto& b) { return std::make_pair(a.second, a.first) <
                                                                    std::make_pair(b.second, b.first); });
}

// What the walk of the whole grid must agree with: kstv_sheet_used_bounds and the cell kinds.
void expect_matches_used_bounds(kstv_sheet* s, const Cells& walked) {
    int32_t max_col = -2, max_row = -2, count = -2;
    kstv_sheet_used_bounds(s, &max_col, &max_row, &count);
    EXPECT_EQ(static_cast<int32_t>(walked.size()), count);
    int32_t seen_col = -1, seen_row = -1;
    for (const auto& [c, r] : walked) {
        EXPECT_NE(kstv_sheet_cell_kind(s, c, r), 0) << c << "," << r;
        seen_col = std::max(seen_col, c);
        seen_row = std::max(seen_row, r);
    }
    EXPECT_EQ(seen_col, max_col);
    EXPECT_EQ(seen_row, max_row);
    EXPECT_TRUE(in_row_order(walked));
}

struct WalkCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> inputs;  // cell, input
    std::vector<const char*> formats;                         // cells given only a number format
    Cells expected;                                           // the whole grid's walk
};

TEST(SheetCellWalk, WalksWhatUsedBoundsCountsInRowOrder) {
    const std::vector<WalkCase> cases = {
        {"empty sheet", {}, {}, {}},
        {"the grid's corners", {{"XFD1048576", "last"}, {"A1", "first"}}, {}, {{0, 0}, {kLastCol, kLastRow}}},
        {"a spill, row by row", {{"A1", "={1,2;3,4}"}}, {}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"a spill beside a value", {{"B2", "=SEQUENCE(3)"}, {"A3", "x"}}, {}, {{1, 1}, {0, 2}, {1, 2}, {1, 3}}},
        {"a number format only", {}, {"B2", "C7"}, {}},
        {"formats between values", {{"A1", "1"}, {"C1", "3"}}, {"B1", "A2"}, {{0, 0}, {2, 0}}},
        {"a cleared cell", {{"A1", "1"}, {"A2", "2"}, {"A2", ""}}, {}, {{0, 0}}},
        {"an error counts", {{"D4", "=1/0"}}, {}, {{3, 3}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSheet s;
        for (const auto& [cell, input] : c.inputs) s.set(cell, input);
        for (const char* cell : c.formats) s.format(cell, "0.00");
        const Cells walked = walk_all(s.h);
        EXPECT_EQ(walked, c.expected);
        expect_matches_used_bounds(s.h, walked);
    }
}

TEST(SheetCellWalk, RectangleCuttingABlock) {
    TestSheet s;
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t r = 0; r < 6; ++r) kstv_sheet_set_cell(s.h, c, r, std::to_string(c * 10 + r).c_str(), nullptr);
    const struct {
        int32_t c1, r1, c2, r2;
        Cells expected;
    } rects[] = {
        {1, 2, 2, 3, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}},      // B3:C4 inside
        {4, 5, 9, 9, {{4, 5}, {5, 5}}},                      // E6:J10 over the block's corner
        {5, 0, 5, 2, {{5, 0}, {5, 1}, {5, 2}}},              // one column
        {-5, -5, 0, 0, {{0, 0}}},                            // clipped to the grid
        {6, 0, kLastCol, kLastRow, {}},                      // beside the block
        {3, 3, 2, 2, {}},                                    // inverted
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(::testing::Message() << r.c1 << "," << r.r1 << ":" << r.c2 << "," << r.r2);
        EXPECT_EQ(walk(s.h, r.c1, r.r1, r.c2, r.r2), r.expected);
    }
}

TEST(SheetCellWalk, ContinuesFromAnyPosition) {
    TestSheet s;
    for (const char* cell : {"B2", "D2", "A3", "C3"}) s.set(cell, "1");
    const struct {
        int32_t col, row;
        int32_t found_col, found_row;  // -9 for none
    } steps[] = {
        {-1, -1, 1, 1},  // start
        {1, 1, 3, 1},    // after B2
        {3, 1, 0, 2},    // after D2: the next row
        {9, 1, 0, 2},    // past the last column of the rectangle
        {-1, 2, 0, 2},   // a negative column starts the row
        {2, 2, -9, -9},  // after C3: nothing left
        {0, 0, 1, 1},    // before the first cell
    };
    for (const auto& step : steps) {
        int32_t col = step.col, row = step.row;
        const int32_t found = kstv_sheet_next_cell(s.h, 0, 0, 3, 2, &col, &row);
        SCOPED_TRACE(::testing::Message() << "from " << step.col << "," << step.row);
        if (step.found_col == -9) {
            EXPECT_EQ(found, 0);
            EXPECT_EQ(std::make_pair(col, row), std::make_pair(step.col, step.row));  // untouched
        } else {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(std::make_pair(col, row), std::make_pair(step.found_col, step.found_row));
        }
    }
}

TEST(SheetCellWalk, UnknownSheetAndNullPositions) {
    kstv_sheet* gone = kstv_sheet_create();
    kstv_sheet_set_cell(gone, 0, 0, "1", nullptr);
    kstv_sheet_destroy(gone);
    int32_t col = -1, row = -1;
    EXPECT_EQ(kstv_sheet_next_cell(gone, 0, 0, 10, 10, &col, &row), 0);
    EXPECT_EQ(kstv_sheet_next_cell(nullptr, 0, 0, 10, 10, &col, &row), 0);
    EXPECT_EQ(col, -1);
    TestSheet s;
    s.set("A1", "1");
    EXPECT_EQ(kstv_sheet_next_cell(s.h, 0, 0, 10, 10, nullptr, &row), 0);
    EXPECT_EQ(kstv_sheet_next_cell(s.h, 0, 0, 10, 10, &col, nullptr), 0);
}

// The batch walk gives the cells of the single-step walk, in the same order, with their kinds and
// numbers, whatever the batch size.
TEST(SheetCellWalk, BatchesMatchTheSingleStepWalk) {
    TestSheet s;
    s.set("A1", "1.5");
    s.set("C1", "text");
    s.set("B2", "=A1*2");
    s.set("D2", "=1/0");
    s.set("XFD1048576", "7");
    s.set("A70000", "-3");
    for (int32_t r = 10; r < 400; ++r) s.set(("E" + std::to_string(r)).c_str(), std::to_string(r).c_str());
    const struct {
        int32_t c1, r1, c2, r2;
    } rects[] = {{0, 0, kLastCol, kLastRow}, {1, 0, 4, 300}, {5, 0, 9, 9}, {0, 69999, 0, 69999}};
    for (const auto& rect : rects) {
        const Cells single = walk(s.h, rect.c1, rect.r1, rect.c2, rect.r2);
        for (const int32_t capacity : {1, 2, 7, 256, 100000}) {
            SCOPED_TRACE(::testing::Message() << rect.c1 << "," << rect.r1 << " capacity " << capacity);
            std::vector<kstv_sheet_cell_entry> batch(static_cast<size_t>(capacity));
            Cells got;
            int32_t col = -1, row = -1, n = 0;
            while ((n = kstv_sheet_next_cells(s.h, rect.c1, rect.r1, rect.c2, rect.r2, &col, &row, batch.data(),
                                              capacity)) > 0) {
                ASSERT_LE(n, capacity);
                for (int32_t i = 0; i < n; ++i) {
                    const kstv_sheet_cell_entry& e = batch[static_cast<size_t>(i)];
                    got.emplace_back(e.col, e.row);
                    EXPECT_EQ(e.kind, kstv_sheet_cell_kind(s.h, e.col, e.row));
                    EXPECT_EQ(e.value_type, kstv_sheet_cell_value_type(s.h, e.col, e.row));
                    EXPECT_EQ(e.number, kstv_sheet_cell_number(s.h, e.col, e.row));
                }
                EXPECT_EQ(std::make_pair(col, row), got.back()) << "the position is the last cell given";
            }
            EXPECT_EQ(got, single);
        }
    }
    kstv_sheet_cell_entry one{};
    int32_t col = -1, row = -1;
    EXPECT_EQ(kstv_sheet_next_cells(s.h, 0, 0, 10, 10, &col, &row, &one, 0), 0);
    EXPECT_EQ(kstv_sheet_next_cells(s.h, 0, 0, 10, 10, &col, &row, nullptr, 4), 0);
    EXPECT_EQ(kstv_sheet_next_cells(nullptr, 0, 0, 10, 10, &col, &row, &one, 1), 0);
    EXPECT_EQ(kstv_sheet_next_cells(s.h, 5, 5, 4, 4, &col, &row, &one, 1), 0);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(-1, -1));
}

TEST(SheetCellWalk, TheSheetMayChangeBetweenSteps) {
    TestSheet s;
    for (const char* cell : {"A1", "A2", "A3", "B3", "A5"}) s.set(cell, "1");
    int32_t col = -1, row = -1;
    Cells seen;
    auto step = [&] {
        if (kstv_sheet_next_cell(s.h, 0, 0, kLastCol, kLastRow, &col, &row) != 1) return false;
        seen.emplace_back(col, row);
        return true;
    };
    ASSERT_TRUE(step());  // A1
    s.set("A2", "");      // cleared ahead: skipped
    s.set("C1", "new");   // made ahead in the same row: found
    s.set("A1", "");      // cleared behind: nothing changes
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    kstv_sheet_insert_rows(s.h, 3, 1);  // A5 moves to A6; the cell map is rebuilt
    s.set("Z4", "new");                 // made ahead after the rebuild: found
    while (step()) {
    }
    EXPECT_EQ(seen, (Cells{{0, 0}, {2, 0}, {0, 2}, {1, 2}, {25, 3}, {0, 5}}));
}

// Cells made and emptied at random between the steps of walks, against a scan of the same
// area: single new cells, batches and emptied cells all reach the walk alike.
TEST(SheetCellWalk, AgreesWithAScanWhileCellsComeAndGo) {
    TestSheet s;
    std::mt19937 rng(34);
    std::uniform_int_distribution<int32_t> coord(0, 79);
    std::set<std::pair<int32_t, int32_t>> used;  // (row, column): row order
    auto set_cell = [&](int32_t c, int32_t r, bool empty) {
        kstv_sheet_set_cell(s.h, c, r, empty ? "" : "7", nullptr);
        if (empty) used.erase({r, c});
        else used.insert({r, c});
    };
    auto set_random = [&](bool empty) { set_cell(coord(rng), coord(rng), empty); };
    // The used cells of the rectangle after (row, column) `after` in row order.
    auto scan = [&](int32_t c1, int32_t r1, int32_t c2, int32_t r2, std::pair<int32_t, int32_t> after) {
        Cells out;
        for (const auto& [r, c] : used)
            if (c >= c1 && c <= c2 && r >= r1 && r <= r2 && std::make_pair(r, c) > after) out.emplace_back(c, r);
        return out;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int batch = round % 5 == 0 ? 700 : round % 3;  // now many new cells, now a few
        for (int i = 0; i < batch; ++i) set_random(i % 4 == 3);
        const int32_t c1 = coord(rng) / 2, r1 = coord(rng) / 2;
        const int32_t c2 = c1 + coord(rng) / 2, r2 = r1 + coord(rng) / 2;
        const Cells expected = scan(c1, r1, c2, r2, {-1, -1});
        // Half the walk, then cells change behind and ahead, then the rest of it.
        Cells first_half;
        int32_t col = -1, row = -1;
        while (first_half.size() < expected.size() / 2 && kstv_sheet_next_cell(s.h, c1, r1, c2, r2, &col, &row) == 1)
            first_half.emplace_back(col, row);
        EXPECT_EQ(first_half, Cells(expected.begin(), expected.begin() + static_cast<long>(expected.size() / 2)));
        for (int i = 0; i < 4; ++i) set_random(i == 1);
        set_cell(c2, r2, false);  // always one ahead
        Cells rest;
        while (kstv_sheet_next_cell(s.h, c1, r1, c2, r2, &col, &row) == 1) rest.emplace_back(col, row);
        EXPECT_EQ(rest, scan(c1, r1, c2, r2, first_half.empty() ? std::make_pair(-1, -1)
                                                                : std::make_pair(first_half.back().second,
                                                                                 first_half.back().first)));
    }
    // More new cells than the index was built with, made without a walk between them.
    for (int32_t r = 100; r < 200; ++r)
        for (int32_t c = 0; c < 120; ++c) set_cell(c, r, false);
    const Cells all = scan(0, 0, kLastCol, kLastRow, {-1, -1});
    EXPECT_EQ(walk_all(s.h), all);
    expect_matches_used_bounds(s.h, all);
}

// What a cell's value is, which the kind of a formula cell does not say: a file writer stores a
// text, a logical and an error result each its own way.
TEST(SheetCellWalk, ValueTypesOfConstantsResultsAndSpillMembers) {
    TestSheet s;
    const struct {
        const char* a1;
        const char* input;
        int32_t type;
    } cases[] = {
        {"A1", "2.5", 1},           {"A2", "words", 2},         {"A3", "'TRUE", 2},
        {"A4", "=1>0", 3},          {"A5", "=\"TRUE\"", 2},     {"A6", "=IF(1,\"yes\",\"no\")", 2},
        {"A7", "=1/0", 4},          {"A8", "=A1*2", 1},         {"A9", "=NOT(1)", 3},
        {"B1", "=SEQUENCE(2)", 1},  {"C1", "={\"x\";1}", 2},
    };
    for (const auto& c : cases) ASSERT_EQ(s.set(c.a1, c.input), KSTV_OK) << c.a1;
    for (const auto& c : cases) {
        int32_t col = 0, row = 0;
        ASSERT_EQ(kstv_compute_parse_ref(c.a1, &col, &row), KSTV_OK);
        EXPECT_EQ(kstv_sheet_cell_value_type(s.h, col, row), c.type) << c.a1;
    }
    const struct {
        int32_t col, row, type;
    } members[] = {{1, 1, 1}, {2, 1, 1}, {0, 99, 0}};
    for (const auto& m : members) EXPECT_EQ(kstv_sheet_cell_value_type(s.h, m.col, m.row), m.type) << m.col << "," << m.row;
    EXPECT_EQ(kstv_sheet_cell_value_type(nullptr, 0, 0), 0);
    EXPECT_EQ(kstv_sheet_cell_value_type(s.h, -1, 0), 0);
}

}  // namespace sheet_cell_walk_cases
}  // namespace kestova::compute::testing
