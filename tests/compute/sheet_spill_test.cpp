// Spilled areas read through every getter, walk and reader formula exactly as the same values
// typed as constants, through blocking, re-spilling and row and column edits.
#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_spill_cases {

struct Area {
    int32_t c1, r1, c2, r2;
};

// One step on the spilling sheet: "set A1 =SEQUENCE(3)", "format B1 0.00", "rows+ 2 1" (insert
// one row at index 2), "rows- 2 1", "cols+ 1 1", "cols- 1 1", "recalc".
void run_step(kstv_sheet* s, const std::string& step) {
    std::istringstream in(step);
    std::string op;
    in >> op;
    if (op == "set" || op == "format") {
        std::string cell, text;
        in >> cell;
        std::getline(in >> std::ws, text);
        int32_t c = 0, r = 0;
        at(cell, c, r);
        if (op == "set") kstv_sheet_set_cell(s, c, r, text.c_str(), nullptr);
        else kstv_sheet_set_cell_format(s, c, r, text.c_str(), nullptr);
        return;
    }
    if (op == "recalc") {
        kstv_sheet_recalc_all(s);
        return;
    }
    int32_t where = 0, count = 0;
    in >> where >> count;
    if (op == "rows+") kstv_sheet_insert_rows(s, where, count);
    else if (op == "rows-") kstv_sheet_delete_rows(s, where, count);
    else if (op == "cols+") kstv_sheet_insert_cols(s, where, count);
    else if (op == "cols-") kstv_sheet_delete_cols(s, where, count);
    else ADD_FAILURE() << "no step " << step;
}

struct SpillCase {
    const char* what;
    std::vector<std::string> steps;  // on the spilling sheet
    // The anchor and what it should show, and its area (none: it shows an error and spills nothing).
    const char* anchor;
    const char* anchor_shows;
    bool spills;
    Area area;
    // The constants sheet: each element's input by its place in the area (row, column), and the
    // other cells it holds (its number formats are the steps' own).
    std::function<std::string(int32_t, int32_t)> element;
    std::vector<std::pair<const char*, const char*>> others;
    Area window;  // the cells compared one by one
};

std::string seq(int32_t i, int32_t j, int32_t cols) { return std::to_string(i * cols + j + 1); }

// Formulas reading the areas through single cells, the compiled path, ranges, whole columns and
// rows, lookups and filters; `%` stands for the sheet they read ("" on their own sheet). Each
// sheet holds them in ZZ100:ZZ113, written after the steps; a sheet of readers holds them over the
// spilling sheet from the start, so that they follow every step.
const std::vector<const char*> kReaders = {
    "=SUM(%A1:J20)",      "=COUNT(%A1:J20)",      "=COUNTA(%A1:J20)",  "=%B2",
    "=%B2*2+%A3",         "=SUM(%B:B)",           "=MAX(%2:2)",        "=CONCAT(%A1:D4)",
    "=INDEX(%A1:J20,3,2)", "=MATCH(3,%A1:A20,0)", "=ISERROR(%C2)",     "=SUMPRODUCT((%A1:D9>2)*1)",
    "=ROWS(FILTER(%A1:A20,%A1:A20<>\"\"))",      "=%A4&\"|\"&%B1",
};

// The first cell of the readers, ZZ100, beside and below every area.
constexpr int32_t kReaderCol = 701, kReaderRow = 99;

std::string reader(const char* text, const std::string& sheet) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '%') out += sheet.empty() ? "" : sheet + "!";
        else out += *p;
    }
    return out;
}

void add_readers(kstv_sheet* s, const std::string& of = "") {
    for (size_t i = 0; i < kReaders.size(); ++i)
        kstv_sheet_set_cell(s, kReaderCol, kReaderRow + static_cast<int32_t>(i), reader(kReaders[i], of).c_str(), nullptr);
}

void expect_same_readers(kstv_sheet* s, kstv_sheet* t, const std::string& what) {
    for (size_t i = 0; i < kReaders.size(); ++i) {
        const auto row = kReaderRow + static_cast<int32_t>(i);
        EXPECT_EQ(text_via(kstv_sheet_cell_display, s, kReaderCol, row), text_via(kstv_sheet_cell_display, t, kReaderCol, row))
            << what << ": " << kReaders[i];
    }
}

void fill_constants(kstv_sheet* t, const SpillCase& k) {
    for (const std::string& step : k.steps)
        if (step.rfind("format ", 0) == 0) run_step(t, step);
    kstv_sheet_begin_bulk(t);
    if (k.spills)
        for (int32_t r = k.area.r1; r <= k.area.r2; ++r)
            for (int32_t c = k.area.c1; c <= k.area.c2; ++c)
                kstv_sheet_set_cell(t, c, r, k.element(r - k.area.r1, c - k.area.c1).c_str(), nullptr);
    for (const auto& [cell, input] : k.others) {
        int32_t c = 0, r = 0;
        at(cell, c, r);
        kstv_sheet_set_cell(t, c, r, input, nullptr);
    }
    kstv_sheet_end_bulk(t);
    // A refused anchor stands as its formula refused by a value typed below it and emptied again,
    // which leaves it refused until it is evaluated again.
    if (!k.spills && *k.anchor_shows) {
        std::string formula;
        for (const std::string& step : k.steps)
            if (step.rfind(std::string("set ") + k.anchor + " ", 0) == 0) formula = step.substr(5 + strlen(k.anchor));
        int32_t c = 0, r = 0;
        at(k.anchor, c, r);
        kstv_sheet_set_cell(t, c, r + 1, "x", nullptr);
        kstv_sheet_set_cell(t, c, r, formula.c_str(), nullptr);
        kstv_sheet_set_cell(t, c, r + 1, "", nullptr);
    }
}

// The cells of the rectangle in row order, with their kinds and numbers, through next_cells.
std::vector<kstv_sheet_cell_entry> entries(kstv_sheet* s, const Area& a) {
    std::vector<kstv_sheet_cell_entry> out;
    kstv_sheet_cell_entry buf[7];
    int32_t col = -1, row = -1;
    for (int32_t n; (n = kstv_sheet_next_cells(s, a.c1, a.r1, a.c2, a.r2, &col, &row, buf, 7)) > 0;)
        out.insert(out.end(), buf, buf + n);
    return out;
}

bool holds_formula(kstv_sheet* s, int32_t c, int32_t r) { return text_via(kstv_sheet_cell_input, s, c, r)[0] == '='; }

// Display, number format, number and kind (but of a formula of the spilling sheet, an anchor).
void expect_same_cell(kstv_sheet* s, kstv_sheet* t, int32_t c, int32_t r, const std::string& where) {
    EXPECT_EQ(text_via(kstv_sheet_cell_display, s, c, r), text_via(kstv_sheet_cell_display, t, c, r)) << where;
    EXPECT_EQ(text_via(kstv_sheet_cell_num_fmt, s, c, r), text_via(kstv_sheet_cell_num_fmt, t, c, r)) << where;
    EXPECT_EQ(kstv_sheet_cell_number(s, c, r), kstv_sheet_cell_number(t, c, r)) << where;
    if (!holds_formula(s, c, r)) {
        EXPECT_EQ(kstv_sheet_cell_kind(s, c, r), kstv_sheet_cell_kind(t, c, r)) << where;
    }
}

// Everything a reader can learn of the spilling sheet `s` equals what it learns of the constants
// sheet `t`, but the inputs and roles of the area, which are checked against the area itself.
void expect_same_sheets(kstv_sheet* s, kstv_sheet* t, const SpillCase& k) {
    int32_t ac = 0, ar = 0;
    at(k.anchor, ac, ar);
    EXPECT_EQ(text_via(kstv_sheet_cell_display, s, ac, ar), k.anchor_shows) << k.what;
    const Area& w = k.window;
    for (int32_t r = w.r1; r <= w.r2; ++r)
        for (int32_t c = w.c1; c <= w.c2; ++c) {
            const std::string where = std::string(k.what) + " at " + std::to_string(c) + "," + std::to_string(r);
            const bool is_anchor = c == ac && r == ar;
            if (is_anchor && !k.spills) continue;
            expect_same_cell(s, t, c, r, where);
            const bool member = k.spills && !is_anchor && c >= k.area.c1 && c <= k.area.c2 && r >= k.area.r1 &&
                                r <= k.area.r2;
            // (The cases that spill hold no other spill.)
            if (k.spills) {
                EXPECT_EQ(kstv_sheet_cell_spill_role(s, c, r), member ? 2 : is_anchor ? 1 : 0) << where;
            }
            if (!member) continue;
            EXPECT_EQ(text_via(kstv_sheet_cell_input, s, c, r), "") << where;
            Area got{-1, -1, -1, -1};
            EXPECT_EQ(kstv_sheet_cell_spill_range(s, c, r, &got.c1, &got.r1, &got.c2, &got.r2), KSTV_OK) << where;
            EXPECT_EQ(std::vector<int32_t>({got.c1, got.r1, got.c2, got.r2}),
                      std::vector<int32_t>({k.area.c1, k.area.r1, k.area.c2, k.area.r2}))
                << where;
        }
    // Walks: the whole sheet and the window, and the used bounds.
    for (const Area& a : {Area{0, 0, 16383, 1048575}, w}) {
        const auto es = entries(s, a), et = entries(t, a);
        ASSERT_EQ(es.size(), et.size()) << k.what;
        for (size_t i = 0; i < es.size(); ++i) {
            EXPECT_EQ(es[i].col, et[i].col) << k.what << " entry " << i;
            EXPECT_EQ(es[i].row, et[i].row) << k.what << " entry " << i;
            EXPECT_EQ(es[i].number, et[i].number) << k.what << " entry " << i;
            if (!holds_formula(s, es[i].col, es[i].row)) {
                EXPECT_EQ(es[i].kind, et[i].kind) << k.what << " entry " << i;
            }
        }
    }
    int32_t bs[3], bt[3];
    kstv_sheet_used_bounds(s, &bs[0], &bs[1], &bs[2]);
    kstv_sheet_used_bounds(t, &bt[0], &bt[1], &bt[2]);
    EXPECT_EQ(std::vector<int32_t>(bs, bs + 3), std::vector<int32_t>(bt, bt + 3)) << k.what;
    // Conditional formats over the window: a top-2, a duplicate and a comparison rule.
    for (kstv_sheet* x : {s, t}) {
        kstv_sheet_clear_cf_rules(x);
        kstv_sheet_add_cf_rule(x, w.c1, w.r1, w.c2, w.r2, static_cast<kstv_cf_op>(8), 2, 0, nullptr, 1);
        kstv_sheet_add_cf_rule(x, w.c1, w.r1, w.c2, w.r2, static_cast<kstv_cf_op>(10), 0, 0, nullptr, 2);
        kstv_sheet_add_cf_rule(x, w.c1, w.r1, w.c2, w.r2, static_cast<kstv_cf_op>(0), 3, 0, nullptr, 3);
    }
    for (int32_t r = w.r1; r <= w.r2; ++r)
        for (int32_t c = w.c1; c <= w.c2; ++c)
            EXPECT_EQ(kstv_sheet_cf_match(s, c, r), kstv_sheet_cf_match(t, c, r)) << k.what << " cf " << c << "," << r;
    expect_same_readers(s, t, k.what);
}

// The spilling sheet after the steps against the constants sheet, and the readers of each on
// sheets of their own, the spilling sheet's there from the start. A row or column edit moves the
// references of the readers that see it, which the constants' readers never do: with one, the
// readers come after the steps.
void check_case(const SpillCase& k) {
    TestSheet s("SpillS"), t("SpillT"), rs("SpillReadsS"), rt("SpillReadsT");
    const bool edits = std::any_of(k.steps.begin(), k.steps.end(), [](const std::string& step) {
        return step.rfind("rows", 0) == 0 || step.rfind("cols", 0) == 0;
    });
    if (!edits) add_readers(rs.h, "SpillS");
    for (const std::string& step : k.steps) run_step(s.h, step);
    if (edits) add_readers(rs.h, "SpillS");
    fill_constants(t.h, k);
    add_readers(rt.h, "SpillT");
    add_readers(s.h);
    add_readers(t.h);
    expect_same_sheets(s.h, t.h, k);
    expect_same_readers(rs.h, rt.h, std::string(k.what) + " on another sheet");
}

const Area kSmall{0, 0, 9, 19};  // A1:J20

TEST(SheetSpill, ReadsAsTheSameValuesTypedAsConstants) {
    const auto seq1 = [](int32_t i, int32_t j) { return seq(i, j, 1); };
    const auto seq3 = [](int32_t i, int32_t j) { return seq(i, j, 3); };
    const std::vector<SpillCase> cases = {
        {"two elements", {"set A1 ={1,2}"}, "A1", "1", true, {0, 0, 1, 0}, seq1, {}, kSmall},
        {"a column", {"set A1 =SEQUENCE(12)"}, "A1", "1", true, {0, 0, 0, 11}, seq1, {}, kSmall},
        {"a block", {"set B2 =SEQUENCE(4,3)"}, "B2", "1", true, {1, 1, 3, 4}, seq3, {}, kSmall},
        {"texts, logicals and empty texts", {"set A1 ={\"a\",TRUE;1,\"\"}"}, "A1", "a", true, {0, 0, 1, 1},
         [](int32_t i, int32_t j) {
             const char* v[2][2] = {{"a", "1"}, {"1", "'"}};
             return std::string(v[i][j]);
         },
         {}, kSmall},
        {"errors", {"set B1 =1/{1,0;2,4}"}, "B1", "1", true, {1, 0, 2, 1},
         [](int32_t i, int32_t j) {
             const char* v[2][2] = {{"1", "=1/0"}, {"0.5", "0.25"}};
             return std::string(v[i][j]);
         },
         {}, kSmall},
        {"a number format under a member", {"format A2 0.00", "set A1 =SEQUENCE(3)*1.5"}, "A1", "1.5", true,
         {0, 0, 0, 2}, [](int32_t i, int32_t) { return std::to_string(1.5 * (i + 1)); }, {}, kSmall},
        {"a formatted member emptied by a smaller spill", {"format A3 0.0", "set A1 =SEQUENCE(3)", "set A1 =SEQUENCE(2)"},
         "A1", "1", true, {0, 0, 0, 1}, seq1, {}, kSmall},
        {"blocked by a value", {"set A3 x", "set A1 =SEQUENCE(5)"}, "A1", "#SPILL!", false, {0, 0, 0, 0}, seq1,
         {{"A3", "x"}}, kSmall},
        {"blocked by another spill's members", {"set C1 =SEQUENCE(3)", "set A2 =SEQUENCE(2,3)"}, "A2", "#SPILL!",
         false, {0, 0, 0, 0}, seq1, {{"C1", "1"}, {"C2", "2"}, {"C3", "3"}}, kSmall},
        {"a value typed inside", {"set A1 =SEQUENCE(5)", "set A3 7"}, "A1", "#SPILL!", false, {0, 0, 0, 0}, seq1,
         {{"A3", "7"}}, kSmall},
        {"typed inside and emptied stays refused", {"set A1 =SEQUENCE(5)", "set A3 7", "set A3"}, "A1",
         "#SPILL!", false, {0, 0, 0, 0}, seq1, {}, kSmall},
        {"typed inside, emptied, recalculated", {"set A1 =SEQUENCE(5)", "set A3 7", "set A3", "recalc"}, "A1",
         "1", true, {0, 0, 0, 4}, seq1, {}, kSmall},
        {"an empty input on a member spills again", {"set A1 =SEQUENCE(5)", "set A3"}, "A1", "1", true,
         {0, 0, 0, 4}, seq1, {}, kSmall},
        {"re-spilled larger", {"set A1 =SEQUENCE(2)", "set A1 =SEQUENCE(6)"}, "A1", "1", true, {0, 0, 0, 5}, seq1,
         {}, kSmall},
        {"re-spilled smaller", {"set A1 =SEQUENCE(6)", "set A1 =SEQUENCE(2)"}, "A1", "1", true, {0, 0, 0, 1}, seq1,
         {}, kSmall},
        {"re-spilled by a precedent", {"set A1 =SEQUENCE(E1)", "set E1 3", "set E1 5"}, "A1", "1", true,
         {0, 0, 0, 4}, seq1, {{"E1", "5"}}, kSmall},
        {"the anchor emptied", {"set A1 =SEQUENCE(6)", "set A1"}, "A1", "", false, {0, 0, 0, 0}, seq1, {}, kSmall},
        {"a row inserted through it", {"set A1 =SEQUENCE(5)", "rows+ 2 1"}, "A1", "1", true, {0, 0, 0, 4}, seq1, {},
         kSmall},
        {"a row inserted above it", {"set A1 =SEQUENCE(5)", "rows+ 0 2"}, "A3", "1", true, {0, 2, 0, 6}, seq1, {},
         kSmall},
        {"a column inserted through it", {"set B2 =SEQUENCE(4,3)", "cols+ 2 1"}, "B2", "1", true, {1, 1, 3, 4},
         seq3, {}, kSmall},
        {"rows and columns deleted through it", {"set B2 =SEQUENCE(4,3)", "rows- 3 1", "cols- 2 1"}, "B2", "1",
         true, {1, 1, 3, 4}, seq3, {}, kSmall},
        {"random numbers between equal bounds", {"set A1 =RANDARRAY(3,2,5,5)"}, "A1", "5", true, {0, 0, 1, 2},
         [](int32_t, int32_t) { return std::string("5"); }, {}, kSmall},
        {"a falling sequence", {"set B2 =SEQUENCE(3,2,10,-1.5)"}, "B2", "10", true, {1, 1, 2, 3},
         [](int32_t i, int32_t j) { return std::to_string(10 - 1.5 * (i * 2 + j)); }, {}, kSmall},
        {"a sequence given by LET", {"set A1 =LET(n,3,SEQUENCE(n))"}, "A1", "1", true, {0, 0, 0, 2}, seq1, {},
         kSmall},
        {"a sequence in parentheses", {"set A1 =(SEQUENCE(2,2))"}, "A1", "1", true, {0, 0, 1, 1},
         [](int32_t i, int32_t j) { return seq(i, j, 2); }, {}, kSmall},
        {"a sequence blocked, then freed", {"set A3 x", "set A1 =SEQUENCE(4)", "set A3", "recalc"}, "A1", "1",
         true, {0, 0, 0, 3}, seq1, {}, kSmall},
        {"a moved blocker frees it", {"set A1 =SEQUENCE(3)", "set A4 x", "set A1 =SEQUENCE(4)", "rows+ 3 1"},
         "A1", "1", true, {0, 0, 0, 3}, seq1, {{"A5", "x"}}, kSmall},
    };
    for (const SpillCase& k : cases) check_case(k);
}

// Large areas: every getter on sampled cells, the walks, the bounds and the readers, against the
// same values loaded as constants.
TEST(SheetSpill, LargeAreasReadAsConstants) {
    const Area w{0, 0, 9, 19};
    const std::vector<SpillCase> cases = {
        {"a million numbers", {"set A1 =SEQUENCE(1000000)"}, "A1", "1", true, {0, 0, 0, 999999},
         [](int32_t i, int32_t) { return std::to_string(i + 1); }, {}, w},
        {"whole rows typed into A1", {"set A1 =20:22"}, "A1", "0", true, {0, 0, 16383, 2},
         [](int32_t, int32_t) { return std::string("0"); }, {}, w},
        {"a negated percentage of an empty block", {"set A1 =-(DD60:B51)%"}, "A1", "0", true, {0, 0, 106, 9},
         [](int32_t, int32_t) { return std::string("0"); }, {}, w},
    };
    for (const SpillCase& k : cases) {
        TestSheet s, t;
        for (const std::string& step : k.steps) run_step(s.h, step);
        fill_constants(t.h, k);
        add_readers(s.h);
        add_readers(t.h);
        expect_same_sheets(s.h, t.h, k);
        for (const auto& [c, r] : std::vector<std::pair<int32_t, int32_t>>{
                 {k.area.c2, k.area.r2}, {k.area.c2, k.area.r1}, {k.area.c1, k.area.r2}, {k.area.c2 + 1, k.area.r2},
                 {k.area.c1, k.area.r2 + 1}, {k.area.c2 / 2, k.area.r2 / 2}})
            expect_same_cell(s.h, t.h, c, r, std::string(k.what) + " corner");
        // Readers added after the spill, over the whole area.
        for (kstv_sheet* x : {s.h, t.h}) {
            kstv_sheet_set_cell(x, 16383, 1048575, "=SUM(A:A)+COUNT(A1:XFC1048574)", nullptr);
            kstv_sheet_set_cell(x, 16382, 1048575, "=SUM(1:3)", nullptr);
        }
        for (int32_t c : {16382, 16383})
            EXPECT_EQ(text_via(kstv_sheet_cell_display, s.h, c, 1048575), text_via(kstv_sheet_cell_display, t.h, c, 1048575))
                << k.what;
    }
}

// A formula typed into a member spills over that member's area, whose anchor is then refused.
TEST(SheetSpill, AFormulaTypedIntoAMemberSpillsOverItsArea) {
    TestSheet s;
    s.set("B3", "={1,\"x\";TRUE,2}");
    EXPECT_EQ(s.display("C4"), "2");
    s.set("C4", "=TRANSPOSE(SEQUENCE(2))");
    EXPECT_EQ(s.display("B3"), "#SPILL!");
    EXPECT_EQ(s.display("C4"), "1");
    EXPECT_EQ(s.display("D4"), "2");
    EXPECT_EQ(s.role("C4"), 1);
    EXPECT_EQ(s.role("D4"), 2);
    for (const char* emptied : {"C3", "B4"}) {
        EXPECT_EQ(s.kind(emptied), 0) << emptied;
        EXPECT_EQ(s.role(emptied), 0) << emptied;
    }
    int32_t count = 0;
    kstv_sheet_used_bounds(s.h, nullptr, nullptr, &count);
    EXPECT_EQ(count, 3);

    // The same where both areas start on one row.
    TestSheet r;
    r.set("B3", "={1,2,3,4}");
    r.set("C3", "=SEQUENCE(3)");
    EXPECT_EQ(r.display("B3"), "#SPILL!");
    EXPECT_EQ(r.display("C3"), "1");
    EXPECT_EQ(r.display("C5"), "3");
    EXPECT_EQ(r.role("C5"), 2);
    EXPECT_EQ(r.kind("D3"), 0);

    // Refused by another member of the area, it stays refused when that area goes, read or not,
    // as a value typed there would leave it, until it is evaluated again.
    TestSheet t;
    t.set("I2", "=B1");
    t.set("A1", "={1,\"x\";TRUE,2}");
    t.set("B1", "=SEQUENCE(4)*2");
    EXPECT_EQ(t.display("A1"), "#SPILL!");
    EXPECT_EQ(t.display("B1"), "#SPILL!");
    EXPECT_EQ(t.display("I2"), "#SPILL!");
    EXPECT_EQ(t.kind("B2"), 0);
    kstv_sheet_recalc_all(t.h);
    EXPECT_EQ(t.display("B4"), "8");
    EXPECT_EQ(t.display("I2"), "2");
}

// A spill's readers and the readers on other sheets hear of every change of it.
TEST(SheetSpill, ReadersHereAndOnOtherSheetsFollowTheArea) {
    TestSheet one("SpillOne"), two("SpillTwo");
    one.set("D1", "=SUM(A1:A10)");
    one.set("D2", "=A5");
    two.set("A1", "=SpillOne!A4*10");
    two.set("A2", "=SUM(SpillOne!A1:A100)");
    one.set("A1", "=SEQUENCE(B1)");
    one.set("B1", "5");
    EXPECT_EQ(one.display("D1"), "15");
    EXPECT_EQ(one.display("D2"), "5");
    EXPECT_EQ(two.display("A1"), "40");
    EXPECT_EQ(two.display("A2"), "15");
    one.set("B1", "3");
    EXPECT_EQ(one.display("D1"), "6");
    EXPECT_EQ(one.display("D2"), "0");
    EXPECT_EQ(two.display("A1"), "0");
    EXPECT_EQ(two.display("A2"), "6");
    one.set("A3", "x");  // blocks it
    EXPECT_EQ(one.display("A1"), "#SPILL!");
    EXPECT_EQ(one.display("D1"), "#SPILL!");
    EXPECT_EQ(one.display("D2"), "0");
    EXPECT_EQ(two.display("A1"), "0");
    EXPECT_EQ(two.display("A2"), "#SPILL!");
    ASSERT_EQ(kstv_sheet_insert_rows(one.h, 0, 1), KSTV_OK);  // everything moves down one row
    one.set("A4", "");
    kstv_sheet_recalc_all(one.h);
    EXPECT_EQ(one.display("A2"), "1");
    EXPECT_EQ(one.display("D2"), "6");  // was D1: =SUM(A2:A11)
    EXPECT_EQ(one.display("D3"), "0");  // was D2: =A6
    EXPECT_EQ(two.input("A1"), "=SpillOne!A5*10");  // another sheet's references move too
    EXPECT_EQ(two.display("A1"), "0");
    EXPECT_EQ(two.input("A2"), "=SUM(SpillOne!A2:A101)");
    EXPECT_EQ(two.display("A2"), "6");
}

// A1# reads the whole spill anchored at A1, here and from other sheets, and follows it as it grows,
// shrinks, is blocked or stops.
TEST(SheetSpill, SpillReferenceReadsTheWholeArea) {
    TestSheet one("SpillRefOne"), two("SpillRefTwo");
    one.set("B1", "3");
    one.set("A1", "=SEQUENCE(B1)");
    one.set("D1", "=SUM(A1#)");
    one.set("D2", "=COUNT($A$1#)");
    one.set("D3", "=C1#");
    two.set("A1", "=SUM(SpillRefOne!A1#)*10");
    two.set("A2", "=SUM('SpillRefOne'!A1#)");
    EXPECT_EQ(one.display("D1"), "6");
    EXPECT_EQ(one.display("D2"), "3");
    EXPECT_EQ(one.display("D3"), "#REF!");  // C1 anchors nothing
    EXPECT_EQ(two.display("A1"), "60");
    one.set("B1", "5");
    EXPECT_EQ(one.display("D1"), "15");
    EXPECT_EQ(two.display("A2"), "15");
    one.set("A4", "x");  // blocks the spill
    EXPECT_EQ(one.display("D1"), "#REF!");
    one.set("A4", "");
    kstv_sheet_recalc_all(one.h);
    EXPECT_EQ(one.display("D2"), "5");
    one.set("A1", "=7");  // no array: nothing anchored
    EXPECT_EQ(one.display("D1"), "#REF!");
    EXPECT_EQ(two.display("A1"), "#REF!");
}

}  // namespace sheet_spill_cases
}  // namespace kestova::compute::testing
