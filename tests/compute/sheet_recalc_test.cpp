// Cells, spills and recalculation through the public interface.
#include <cstring>
#include <map>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_recalc_cases {

TEST(SheetRecalc, ChainFollowsAnEdit) {
    TestSheet s;
    s.set("A1", "1");
    s.set("B1", "=A1*2");
    s.set("C1", "=B1+1");
    s.set("D1", "=7");
    s.set("A1", "5");
    EXPECT_EQ(s.display("C1"), "11");
    EXPECT_EQ(s.kind("C1"), 3);
    EXPECT_EQ(s.input("C1"), "=B1+1");
    EXPECT_EQ(s.display("D1"), "7");
}

TEST(SheetRecalc, CyclesAndTheirDownstreamCellsShowCycle) {
    TestSheet s;
    s.set("A1", "=B1+1");
    s.set("B1", "=A1+1");
    s.set("C1", "=A1*2");
    s.set("D1", "=D1+1");
    for (const char* a1 : {"A1", "B1", "C1", "D1"}) {
        EXPECT_EQ(s.display(a1), "#CYCLE!") << a1;
        EXPECT_EQ(s.kind(a1), 4) << a1;
    }
    s.set("B1", "5");
    EXPECT_EQ(s.display("A1"), "6");
    EXPECT_EQ(s.display("C1"), "12");
}

TEST(SheetRecalc, SpillWritesMembersOrRefusesWholly) {
    TestSheet s;
    s.set("A5", "={1,2;3,4}");
    EXPECT_EQ(s.role("A5"), 1);
    EXPECT_EQ(s.role("B6"), 2);
    EXPECT_EQ(s.display("B6"), "4");
    EXPECT_EQ(s.input("A6"), "");
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    EXPECT_EQ(kstv_sheet_cell_spill_range(s.h, 1, 5, &c1, &r1, &c2, &r2), KSTV_OK);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(r1, 4);
    EXPECT_EQ(c2, 1);
    EXPECT_EQ(r2, 5);
    s.set("A5", "");
    EXPECT_EQ(s.kind("B6"), 0);

    TestSheet t;
    t.set("B6", "x");
    t.set("A5", "={1,2;3,4}");
    EXPECT_EQ(t.display("A5"), "#SPILL!");
    EXPECT_EQ(t.kind("A6"), 0);
    EXPECT_EQ(t.kind("B5"), 0);
    EXPECT_EQ(t.display("B6"), "x");
    EXPECT_EQ(kstv_sheet_cell_spill_range(t.h, 0, 4, nullptr, nullptr, nullptr, nullptr), KSTV_ERR_NOT_FOUND);
}

TEST(SheetRecalc, SpilledElementsKeepKindsAndFormats) {
    TestSheet s;
    s.format("B1", "0.00");
    s.set("A1", "={TRUE,1.5,\"t\"}");
    EXPECT_EQ(s.display("A1"), "TRUE");  // the anchor keeps a logical
    EXPECT_EQ(s.display("B1"), "1.50");
    EXPECT_EQ(s.kind("C1"), 2);
    s.set("E1", "={1,TRUE}");
    EXPECT_EQ(s.display("F1"), "1");  // a member holds TRUE as the number 1
    EXPECT_EQ(s.kind("F1"), 1);
    s.set("A1", "5");
    EXPECT_EQ(s.kind("B1"), 0);
    EXPECT_EQ(s.num_fmt("B1"), "0.00");
    s.set("A3", "={1}");  // one element shows itself, no spill
    EXPECT_EQ(s.role("A3"), 0);
    EXPECT_EQ(s.display("A3"), "1");
}

TEST(SheetRecalc, ReadersOfASpillFollowIt) {
    TestSheet s;
    s.set("C1", "=SUM(A2:B2)");
    s.set("A1", "={1,2;3,4}");
    EXPECT_EQ(s.display("C1"), "7");
    s.set("A1", "={1,2}");
    EXPECT_EQ(s.display("C1"), "0");
    s.set("B2", "8");
    s.set("A1", "={1,2;3,4}");
    EXPECT_EQ(s.display("A1"), "#SPILL!");
}

TEST(SheetRecalc, TypingIntoAMemberReevaluatesTheAnchor) {
    TestSheet s;
    s.set("A1", "={1;2}");
    s.set("A2", "9");
    EXPECT_EQ(s.display("A1"), "#SPILL!");
    s.set("A2", "");
    EXPECT_EQ(s.display("A1"), "#SPILL!");  // no longer its member
    EXPECT_EQ(kstv_sheet_recalc_all(s.h), KSTV_OK);
    EXPECT_EQ(s.display("A2"), "2");
}

TEST(SheetRecalc, CrossSheetValuesFollowEveryReevaluatedCell) {
    TestSheet one("Sheet1"), two("Sheet2"), three("Sheet3");
    two.set("A1", "=Sheet1!B1");
    three.set("A1", "=Sheet2!A1+100");
    one.set("B1", "=A1*2");
    one.set("A1", "3");
    EXPECT_EQ(two.display("A1"), "6");
    EXPECT_EQ(three.display("A1"), "106");
    two.set("B2", "=SUM(Sheet1!A1:A3)");
    one.set("A2", "4");
    EXPECT_EQ(two.display("B2"), "7");
    one.set("C1", "=Sheet1!A1+1");  // own sheet through its name
    one.set("A1", "10");
    EXPECT_EQ(one.display("C1"), "11");
}

TEST(SheetRecalc, DestroyedSheetReadsRefAtNextEvaluation) {
    TestSheet user;
    kstv_sheet* gone = kstv_sheet_create();
    kstv_sheet_set_name(gone, "Gone");
    kstv_sheet_set_cell(gone, 0, 0, "4", nullptr);
    user.set("A1", "=Gone!A1");
    EXPECT_EQ(user.display("A1"), "4");
    kstv_sheet_destroy(gone);
    EXPECT_EQ(user.display("A1"), "4");
    kstv_sheet_recalc_all(user.h);
    EXPECT_EQ(user.display("A1"), "#REF!");
}

TEST(SheetRecalc, ErrorsAndResultsOfFormulas) {
    TestSheet s;
    struct Case { const char* input; int32_t kind; const char* display; double number; };
    const Case cases[] = {
        {"=1=1", 3, "TRUE", 1},
        {"=1/0", 4, "#DIV/0!", 0},
        {"=\"a\"&\"b\"", 3, "ab", 0},
        {"=UndefinedName", 4, "#NAME?", 0},
        {"=1+", 4, "#ERROR!", 0},
    };
    for (const Case& c : cases) {
        s.set("A1", c.input);
        EXPECT_EQ(s.kind("A1"), c.kind) << c.input;
        EXPECT_EQ(s.display("A1"), c.display) << c.input;
        EXPECT_EQ(s.number("A1"), c.number) << c.input;
    }
}

TEST(SheetRecalc, AggregatesOverWholeRangesReadOccupiedCells) {
    TestSheet data("Wide"), user;
    data.set("A1", "3");
    data.set("Z900000", "4");
    data.set("XFD1048576", "5");
    user.set("A1", "=SUM(Wide!A1:XFD1048576)");
    EXPECT_EQ(user.display("A1"), "12");
    user.set("A2", "=Wide!A1:XFD1048576+1");  // must become an array: above the cap
    EXPECT_EQ(user.display("A2"), "#NUM!");
    user.set("B1", "=SUM(C:C)");
    user.set("C5", "2");
    user.set("C1048576", "3");
    EXPECT_EQ(user.display("B1"), "5");
    data.set("Z900000", "40");
    EXPECT_EQ(user.display("A1"), "48");
}

// A block about the size of the sheet is read along the sorted cells: the sums follow new cells,
// emptied cells, inserted and deleted rows and a reader on another sheet, in the order of a
// cell-by-cell read.
TEST(SheetRecalc, LargeBlocksReadAlongTheSortedCells) {
    TestSheet data("Dense"), other;
    kstv_sheet_begin_bulk(data.h);
    for (int r = 1; r <= 6000; ++r) data.set("A" + std::to_string(r), std::to_string(r) + ".1");
    for (int r = 1; r <= 3000; ++r) data.set("B" + std::to_string(r), r % 7 == 0 ? "x" : "0.3");
    data.set("D1", "=SUM(A1:B6000)");
    data.set("D2", "=COUNT(A1:C7000)");
    kstv_sheet_end_bulk(data.h);
    other.set("A1", "=SUM(Dense!A1:B6000)");
    auto expected = [](int rows_a, int skip_row) {
        double s = 0;
        for (int r = 1; r <= rows_a; ++r)
            if (r != skip_row) s += std::stod(std::to_string(r) + ".1");
        for (int r = 1; r <= 3000; ++r)
            if (r % 7 != 0) s += 0.3;
        return s;
    };
    EXPECT_NEAR(data.number("D1"), expected(6000, 0), 1e-6);
    EXPECT_EQ(data.number("D2"), 6000 + 3000 - 3000 / 7);
    EXPECT_EQ(other.number("A1"), data.number("D1"));
    data.set("A17", "");
    EXPECT_NEAR(data.number("D1"), expected(6000, 17), 1e-6);
    EXPECT_EQ(other.number("A1"), data.number("D1"));
    data.set("A17", "17.1");
    data.set("C6500", "2");  // a new cell inside D2's block only
    EXPECT_EQ(data.number("D2"), 6000 + 3000 - 3000 / 7 + 1);
    EXPECT_NEAR(data.number("D1"), expected(6000, 0), 1e-6);
    kstv_sheet_insert_rows(data.h, 0, 1);  // everything moves down a row, D1 and its block too
    EXPECT_NEAR(data.number("D2"), expected(6000, 0), 1e-6);
    data.set("A3", "");
    EXPECT_NEAR(data.number("D2"), expected(6000, 2), 1e-6);
    kstv_sheet_delete_rows(data.h, 0, 1);
    EXPECT_NEAR(data.number("D1"), expected(6000, 2), 1e-6);
}

// Aggregates over blocks above the sparse-read size read numbers in place; texts, logical and
// text results, spilled members and errors count as they do when the block is read in parts
// small enough to be read cell by cell.
TEST(SheetRecalc, AggregatesReadLargeBlocksInPlaceAsCellByCell) {
    TestSheet data("Mixed"), other;
    kstv_sheet_begin_bulk(data.h);
    for (int r = 1; r <= 4998; ++r) {
        const std::string a = "A" + std::to_string(r);
        switch (r % 10) {
            case 0: data.set(a, "word"); break;
            case 1: data.set(a, "=TRUE"); break;
            case 2: data.set(a, "=\"t\""); break;
            case 3: break;
            case 4: data.set(a, "=" + std::to_string(r) + "/2"); break;
            default: data.set(a, std::to_string(r * 0.5)); break;
        }
    }
    data.set("A4999", "={0.5;\"s\"}");  // spills a number and a text into A4999:A5000
    kstv_sheet_end_bulk(data.h);
    struct Case { const char* whole; const char* parts; };
    const Case cases[] = {
        {"=SUM(A1:A5000)", "=SUM(A1:A2500)+SUM(A2501:A5000)"},
        {"=COUNT(A1:A5000)", "=COUNT(A1:A2500)+COUNT(A2501:A5000)"},
        {"=MAX(A1:A5000)", "=MAX(MAX(A1:A2500),MAX(A2501:A5000))"},
        {"=MINA(A1:A5000)", "=MIN(MINA(A1:A2500),MINA(A2501:A5000))"},
        {"=AVERAGEA(A1:A5000)*COUNTA(A1:A5000)",
         "=AVERAGEA(A1:A2500)*COUNTA(A1:A2500)+AVERAGEA(A2501:A5000)*COUNTA(A2501:A5000)"},
        {"=SUM(Mixed!A1:A5000)", "=SUM(Mixed!A1:A2500)+SUM(Mixed!A2501:A5000)"},
    };
    for (const Case& c : cases) {
        data.set("C1", c.whole);
        data.set("C2", c.parts);
        EXPECT_EQ(data.display("C1"), data.display("C2")) << c.whole;
        EXPECT_NEAR(data.number("C1"), data.number("C2"), 1e-9) << c.whole;
        other.set("A1", std::string("=") + (c.whole + 1));
        if (std::string(c.whole).find('!') != std::string::npos) {
            EXPECT_NEAR(other.number("A1"), data.number("C1"), 1e-9) << c.whole;
        }
    }
    data.set("A3000", "=1/0");
    other.set("A1", "=SUM(Mixed!A1:A5000)");
    data.set("C1", "=SUM(A1:A5000)");
    data.set("C2", "=AVERAGEA(A1:A5000)");
    EXPECT_EQ(data.display("C1"), "#DIV/0!");
    EXPECT_EQ(data.display("C2"), "#DIV/0!");
    EXPECT_EQ(other.display("A1"), "#DIV/0!");
}

// Large blocks of a column holding only numbers are read from a copy of the column: every way a
// cell of it changes (input, re-evaluation, cycles, spills, text, row edits) must show at the
// next read exactly as reading the block in parts, below the size that takes the copy.
TEST(SheetRecalc, LargeNumberColumnsReadAfterEveryKindOfChange) {
    TestSheet s;
    kstv_sheet_begin_bulk(s.h);
    for (int r = 1; r <= 6000; ++r) {
        const std::string row = std::to_string(r);
        // Column A: numbers, with a chain of plain formulas from A200 down to A299.
        if (r >= 200 && r < 300) s.set("A" + row, "=A" + std::to_string(r - 1) + "+1");
        else s.set("A" + row, std::to_string(r % 97) + ".5");
    }
    kstv_sheet_end_bulk(s.h);
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"=SUM(A1:A6000)", "=SUM(A1:A3000)+SUM(A3001:A6000)"},
        {"=COUNT(A1:A6000)", "=COUNT(A1:A3000)+COUNT(A3001:A6000)"},
        {"=AVERAGE(A1:A6000)", "=(SUM(A1:A3000)+SUM(A3001:A6000))/(COUNT(A1:A3000)+COUNT(A3001:A6000))"},
        {"=MIN(A1:A6000)", "=MIN(MIN(A1:A3000),MIN(A3001:A6000))"},
        {"=MAX(A1:A6000)", "=MAX(MAX(A1:A3000),MAX(A3001:A6000))"},
        {"=SUMSQ(A1:A6000)", "=SUMSQ(A1:A3000)+SUMSQ(A3001:A6000)"},
        {"=SUM(A1:B6000)", "=SUM(A1:A3000)+SUM(A3001:A6000)+SUM(B1:B3000)+SUM(B3001:B6000)"},
    };
    auto check = [&](const std::string& step) {
        for (const auto& [whole, parts] : reads) {
            s.set("D1", whole);
            s.set("D2", parts);
            EXPECT_EQ(s.display("D1"), s.display("D2")) << step << ": " << whole;
            EXPECT_EQ(s.number("D1"), s.number("D2")) << step << ": " << whole;
        }
    };
    check("loaded");
    const struct {
        const char* cell;
        const char* input;
        const char* step;
        const char* shows = nullptr;  // what A150 shows afterwards, where it matters
    } edits[] = {
        {"A10", "1000.25", "a number typed"},
        {"A199", "-40", "a chain re-evaluated"},  // A200:A299 read it
        {"A150", "=A151+1", "a formula reading the next cell"},
        {"A151", "=A150", "a cycle", "#CYCLE!"},
        {"A151", "2", "the cycle broken", "3"},
        {"B5000", "=SEQUENCE(3)", "a spill into the next column"},
        {"B5000", "=SEQUENCE(5)", "the spill grown"},
        {"B5000", "=SEQUENCE(2)", "the spill shrunk"},
        {"A300", "=SEQUENCE(1,2)*0+{7,8}", "a spill from the column"},  // into B300
        {"A4000", "word", "a text in the column"},
        {"A4000", "=TRUE", "a logical in the column"},
        {"A4000", "4", "numbers again"},
    };
    for (const auto& e : edits) {
        s.set(e.cell, e.input);
        if (e.shows) {
            EXPECT_EQ(s.display("A150"), e.shows) << e.step;
        }
        check(e.step);
    }
    ASSERT_EQ(kstv_sheet_insert_rows(s.h, 0, 3), KSTV_OK);
    check("rows inserted");
    ASSERT_EQ(kstv_sheet_delete_rows(s.h, 100, 50), KSTV_OK);
    check("rows deleted");
    s.set("A5", "");
    check("a cell emptied");
}

TEST(SheetRecalc, MemoizedFormulaLexesOnceOverManyCells) {
    TestSheet s;
    kstv_sheet_begin_bulk(s.h);
    for (int i = 0; i < 200; ++i)
        kstv_sheet_set_cell(s.h, 10, i, "=SUM(A1:A100)*2 + IF(B1>0, C1, D1) - 3.5E2 / E1", nullptr);
    s.set("A1", "1");
    s.set("E1", "7");
    kstv_sheet_end_bulk(s.h);
    EXPECT_EQ(s.display("K200"), "-48");
}

// A host that answers "busy" until told the answer, and records which cell asked each time.
struct WaitingHost {
    std::map<std::string, std::string> answers;  // arg -> answer
    std::vector<std::string> asked;              // "arg@col,row" of each first call
};

extern "C" int32_t waiting_host(void* user, const char*, const char* arg, const char*, char* out, uint64_t* io_len) {
    auto* host = static_cast<WaitingHost*>(user);
    if (out == nullptr) {
        int32_t col = -2, row = -2;
        kstv_sheet_host_asking_cell(&col, &row);
        host->asked.push_back(std::string(arg) + "@" + std::to_string(col) + "," + std::to_string(row));
    }
    const auto found = host->answers.find(arg);
    if (found == host->answers.end()) return 6;
    if (out != nullptr && *io_len > found->second.size()) {
        std::memcpy(out, found->second.c_str(), found->second.size() + 1);
        *io_len = found->second.size();
    } else {
        *io_len = found->second.size() + 1;
    }
    return 0;
}

TEST(SheetRecalc, OneCellAndItsReadersAgainWithTheAskingCellNamed) {
    TestSheet s("Sheet1"), other("Other");
    WaitingHost host;
    kstv_sheet_set_host_service(s.h, waiting_host, &host);
    s.set("A1", "=TRANSLATE(\"one\")");
    s.set("A2", "=TRANSLATE(\"two\")");
    s.set("B1", "=LEN(A1)");
    other.set("A1", "=Sheet1!B1");
    EXPECT_EQ(s.display("A1"), "#BUSY!");
    host.answers["one"] = "uno";
    host.asked.clear();
    ASSERT_EQ(kstv_sheet_recalc_cell(s.h, 0, 0), KSTV_OK);
    // Only A1 asked, named as its own cell; B1 and the other sheet's reader followed.
    EXPECT_EQ(host.asked, std::vector<std::string>{"one@0,0"});
    EXPECT_EQ(s.display("A1"), "uno");
    EXPECT_EQ(s.display("B1"), "3");
    EXPECT_EQ(other.display("A1"), "3");
    EXPECT_EQ(s.display("A2"), "#BUSY!");
    int32_t col = 7, row = 7;
    kstv_sheet_host_asking_cell(&col, &row);  // outside a host call
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    kstv_sheet_host_asking_cell(nullptr, nullptr);
    // No formula, a missing cell: nothing asks; bad handles and places fail.
    s.set("C1", "4");  // every volatile cell asks again
    host.asked.clear();
    EXPECT_EQ(kstv_sheet_recalc_cell(s.h, 5, 5), KSTV_OK);
    EXPECT_EQ(kstv_sheet_recalc_cell(s.h, 2, 0), KSTV_OK);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(kstv_sheet_recalc_cell(s.h, -1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_recalc_cell(nullptr, 0, 0), KSTV_ERR_INVALID_ARG);
    kstv_sheet_set_host_service(s.h, nullptr, nullptr);
}

}  // namespace sheet_recalc_cases
}  // namespace kestova::compute::testing
