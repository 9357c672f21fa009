// Defined names, tables and structured references, measures, relationships and conditional
// formats.
#include <cstdint>
#include <string>
#include <vector>

#include "sheet.hpp"
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_model_cases {

namespace ci = kestova::compute::internal;

// Drives the kstv_sheet calls for names, tables, measures, relationships and conditional formats,
// and checks what formulas and listings show afterwards. Formulas are entered first, then a
// definition or a cell they depend on changes, and the display is read again without re-entering
// them, so a missed dependency shows up as an old value. The listings of names, tables, measures
// and relationships take no sheet and are shared by the tests, which therefore count from an
// earlier total or search by name, and remove what they defined. Rows and columns passed as
// numbers are zero-based, while A1 text counts from one.
std::string listed_name(int32_t i, std::string* ref = nullptr) {
    size_t nl = 0, rl = 0;
    // Null buffers with zero lengths only ask for the sizes; the second call then fills buffers of
    // exactly that size. The sizes include the terminating zero, which is why the buffers can be
    // read as C strings.
    if (kstv_sheet_name_at(i, nullptr, &nl, nullptr, nullptr, &rl) != 0) return "<none>";
    std::vector<char> n(nl), r(rl);
    kstv_sheet_name_at(i, n.data(), &nl, nullptr, r.data(), &rl);
    if (ref) *ref = r.data();
    return n.data();
}

TEST(SheetNames, DefineListLookUpAndRemove) {
    TestSheet s;
    s.set("A2", "1");
    s.set("B10", "2");
    s.set("D1", "=SUM(Sales)");
    EXPECT_EQ(s.display("D1"), "#NAME?");
    // Other names may already be listed, so the total is taken first. The new name is appended,
    // which makes this total its index.
    const int32_t before = kstv_sheet_name_count();
    // The corners are given in the wrong order and with dollar signs. They are stored sorted:
    // columns 0 to 1 and rows 1 to 9, listed as A2:B10, so D1 adds 1 and 2.
    kstv_sheet_define_name(s.h, "Sales", "Sheet2!$B$2:$A$10");
    EXPECT_EQ(s.display("D1"), "3");
    kstv_sheet* sheet = nullptr;
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    ASSERT_EQ(kstv_sheet_lookup_name("SALES", &sheet, &c1, &r1, &c2, &r2), 0);
    EXPECT_EQ(sheet, s.h);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(c2, 1);
    EXPECT_EQ(r2, 9);
    // Lookup ignores case, and every output may be null when only the existence of the name
    // matters. An empty name gives 2, an unknown one 5.
    EXPECT_EQ(kstv_sheet_lookup_name("sales", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(kstv_sheet_lookup_name("", nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(kstv_sheet_lookup_name("absent", nullptr, nullptr, nullptr, nullptr, nullptr), 5);
    ASSERT_EQ(kstv_sheet_name_count(), before + 1);
    std::string ref;
    EXPECT_EQ(listed_name(before, &ref), "sales");
    EXPECT_EQ(ref, "A2:B10");
    // B5 was empty when D1 was last computed, so this only works if D1 depends on the whole block
    // and not just on its filled cells: 1 + 2 + 4 = 7.
    s.set("B5", "4");  // edges cover the named block
    EXPECT_EQ(s.display("D1"), "7");
    kstv_sheet_define_name(s.h, "SALES", "C1");  // same entry, replaced
    EXPECT_EQ(kstv_sheet_name_count(), before + 1);
    EXPECT_EQ(listed_name(before, &ref), "sales");
    EXPECT_EQ(ref, "C1");
    EXPECT_EQ(s.display("D1"), "0");
    // A definition that is not one cell or one two-corner block is ignored, not treated as a
    // removal: the entry must still read C1 after each attempt. XFE is one column past the last
    // one, XFD.
    for (const char* bad : {"A:A", "$1:$3", "A1:B2:C3", "A1,B2", "R1C1", "XFE1"}) {
        kstv_sheet_define_name(s.h, "sales", bad);
        EXPECT_EQ(listed_name(before, &ref), "sales");
        EXPECT_EQ(ref, "C1") << bad;
    }
    // One byte too short for "sales" and its terminator. The length comes back as the size needed,
    // 6, and not as the size that was offered.
    char small[5];
    size_t len = sizeof small;
    kstv_sheet_name_at(before, small, &len, nullptr, nullptr, nullptr);
    EXPECT_EQ(len, 6u);
    EXPECT_EQ(kstv_sheet_name_at(-1, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    // An empty definition removes the name, and the formula using it falls back to the
    // unknown-name error.
    kstv_sheet_define_name(s.h, "Sales", "");
    EXPECT_EQ(kstv_sheet_name_count(), before);
    EXPECT_EQ(s.display("D1"), "#NAME?");
}

TEST(SheetNames, WholeColumnNameHasRangeShapedEdges) {
    TestSheet s, user;
    kstv_sheet_define_name(s.h, "TallColumn", "A1:A1048576");
    // The formula is entered on another sheet and before A1048576 has a value, so the later edit
    // must reach it through the name, across sheets and at the very last row.
    user.set("A1", "=SUM(TallColumn)");
    s.set("A1048576", "5");
    EXPECT_EQ(user.display("A1"), "5");
    kstv_sheet_define_name(s.h, "TallColumn", "");
}

// A workbook's own names: workbook and sheet scopes, constants, references, formulas and names
// within names, as a file's definedNames hold them.
TEST(SheetNames, WorkbookAndSheetScopes) {
    TestSheet data("NmData"), calc("NmCalc"), other("NmOther");
    // B2 to B4 hold 20, 30 and 40, which add up to the 90 expected of Qtys.
    for (int r = 2; r <= 4; ++r) data.set("B" + std::to_string(r), std::to_string(r * 10));
    struct Definition {
        kstv_sheet* scope;
        const char* name;
        const char* definition;
        int32_t hidden;
    };
    // A null scope means the workbook. "local" exists in both scopes to show which one wins,
    // "tax_amount" is built on another name, and a leading "=" is optional in a definition.
    const Definition names[] = {
        {nullptr, "tax_rate", "0.2", 0},
        {nullptr, "Qtys", "NmData!$B$2:$B$4", 0},
        {nullptr, "Sales.2024", "=21", 0},
        {nullptr, "double_qty", "SUM(NmData!B:B)*2", 0},
        {nullptr, "tax_amount", "tax_rate*100", 0},
        {nullptr, "local", "1", 0},
        {data.h, "local", "5", 0},
        {nullptr, "secret", "42", 1},
        {nullptr, "areas", "NmData!$B$2,NmData!$B$4", 0},
    };
    for (const Definition& d : names)
        ASSERT_EQ(kstv_sheet_define_name_v2(d.scope, d.name, d.definition, d.hidden), KSTV_OK) << d.name;
    // A sheet's own name wins over the workbook's, both on that sheet and when qualified with it.
    // NmOther has no "local" of its own, so NmOther!local falls back to the workbook's 1. A hidden
    // name still works in formulas, and one with two areas gives an error in a single cell.
    const struct {
        TestSheet* sheet;
        const char* formula;
        const char* shown;
    } cases[] = {
        {&calc, "=tax_rate*100", "20"},   {&calc, "=SUM(Qtys)", "90"},        {&calc, "=Sales.2024*2", "42"},
        {&calc, "=double_qty", "180"},    {&calc, "=TAX_AMOUNT", "20"},       {&calc, "=local", "1"},
        {&data, "=local", "5"},           {&calc, "=NmData!local", "5"},      {&calc, "=NmOther!local", "1"},
        {&calc, "=secret", "42"},         {&calc, "=areas", "#VALUE!"},       {&calc, "=nothing", "#NAME?"},
    };
    // Each case takes the next cell of column H on its own sheet. The checks further down refer to
    // these cells by number, H7 on the data sheet being its "=local", so a case inserted in the
    // middle shifts them.
    int32_t row = 0;
    for (const auto& c : cases) {
        const std::string at = "H" + std::to_string(++row);
        c.sheet->set(at, c.formula);
        EXPECT_EQ(c.sheet->display(at), c.shown) << c.formula;
    }
    // Users follow the cells their names read, and redefinitions.
    data.set("B3", "100");
    // With B3 at 100 the sum is 20 + 100 + 40 = 160, and double_qty shows twice that.
    EXPECT_EQ(calc.display("H2"), "160");
    EXPECT_EQ(calc.display("H4"), "320");
    ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, "TAX_RATE", "0.5", 0), KSTV_OK);
    EXPECT_EQ(calc.display("H1"), "50");
    // H5 names only tax_amount, so the change to tax_rate has to pass through a name within a
    // name.
    EXPECT_EQ(calc.display("H5"), "50");

    // Listed as defined, scope and hidden mark included; the block of a reference name.
    bool saw_local = false, saw_secret = false;
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        char name[64], definition[64];
        size_t nl = sizeof name, dl = sizeof definition;
        kstv_sheet* scope = nullptr;
        int32_t hidden = -1;
        ASSERT_EQ(kstv_sheet_name_at_v2(i, name, &nl, &scope, definition, &dl, &hidden), 0);
        // Two entries are spelled "local"; only the scope tells the sheet's 5 from the workbook's
        // 1.
        if (std::string(name) == "local" && scope == data.h) {
            saw_local = std::string(definition) == "5";
        }
        if (std::string(name) == "secret") saw_secret = hidden == 1 && scope == nullptr;
    }
    EXPECT_TRUE(saw_local);
    EXPECT_TRUE(saw_secret);
    kstv_sheet* sheet = nullptr;
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    ASSERT_EQ(kstv_sheet_lookup_name("qtys", &sheet, &c1, &r1, &c2, &r2), 0);
    EXPECT_EQ(sheet, data.h);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(r2, 3);
    // A constant has no block of cells, so this lookup reports 5, the same as for an unknown name,
    // although formulas can use it.
    EXPECT_EQ(kstv_sheet_lookup_name("tax_rate", nullptr, nullptr, nullptr, nullptr, nullptr), 5);

    // Names formulas cannot use, and unknown scopes, are refused.
    for (const char* bad : {"A1", "r1c1", "RC", "my name", "1x", "TRUE", "a-b", "", "Sheet1!x"})
        EXPECT_EQ(kstv_sheet_define_name_v2(nullptr, bad, "1", 0), KSTV_ERR_INVALID_ARG) << bad;
    // A made-up pointer that belongs to no sheet has to come back as an argument error, so a scope
    // must be checked against the known sheets before it is used.
    EXPECT_EQ(kstv_sheet_define_name_v2(reinterpret_cast<kstv_sheet*>(uintptr_t{1} << 40), "ok_name", "1", 0),
              KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_compute_is_valid_name("Sales.2024"), 1);
    EXPECT_EQ(kstv_compute_is_valid_name("\\net"), 1);
    // The two escaped bytes are one UTF-8 letter. The second escape ends at "o" because that is no
    // hex digit; a letter from a to f there would be read as part of it.
    EXPECT_EQ(kstv_compute_is_valid_name("A\xC3\xB1o"), 1);
    EXPECT_EQ(kstv_compute_is_valid_name(nullptr), 0);

    // Removing one scope's name leaves the other's; users show "#NAME?" once both are gone.
    ASSERT_EQ(kstv_sheet_define_name_v2(data.h, "local", "", 0), KSTV_OK);
    EXPECT_EQ(data.display("H7"), "1");
    // A null definition removes a name just as an empty one does. The result is not checked
    // because the data sheet's "local" is already gone by now.
    for (const Definition& d : names) kstv_sheet_define_name_v2(d.scope, d.name, nullptr, 0);
    EXPECT_EQ(calc.display("H1"), "#NAME?");
    EXPECT_EQ(data.display("H7"), "#NAME?");
}

// A destroyed sheet's own names are no longer listed; the workbook's name of the same spelling is.
TEST(SheetNames, ADestroyedSheetsNamesLeaveTheListing) {
    const int32_t before = kstv_sheet_name_count();
    ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, "kept_rate", "1", 0), KSTV_OK);
    {
        TestSheet gone("GoneSheet");
        ASSERT_EQ(kstv_sheet_define_name_v2(gone.h, "kept_rate", "3", 0), KSTV_OK);
        ASSERT_EQ(kstv_sheet_define_name_v2(gone.h, "gone_only", "4", 1), KSTV_OK);
        // The same spelling in two scopes makes two entries, so three were added. When the block
        // ends, the sheet takes its two with it and one remains.
        EXPECT_EQ(kstv_sheet_name_count(), before + 3);
    }
    ASSERT_EQ(kstv_sheet_name_count(), before + 1);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        char name[64], definition[64];
        size_t nl = sizeof name, dl = sizeof definition;
        // Starts as a non-null value so that a null read afterwards proves the call wrote the
        // workbook scope, rather than leaving the variable alone.
        kstv_sheet* scope = reinterpret_cast<kstv_sheet*>(1);
        ASSERT_EQ(kstv_sheet_name_at_v2(i, name, &nl, &scope, definition, &dl, nullptr), 0);
        if (std::string(name) == "kept_rate" || std::string(name) == "gone_only")
            listed.push_back(std::string(name) + (scope ? "@sheet" : "") + " = " + definition);
    }
    EXPECT_EQ(listed, std::vector<std::string>{"kept_rate = 1"});
    EXPECT_EQ(kstv_sheet_name_at_v2(kstv_sheet_name_count(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              KSTV_ERR_INVALID_ARG);
    kstv_sheet_define_name_v2(nullptr, "kept_rate", nullptr, 0);
}

// Gives each test a new sheet with the table Sales on C5:E10, every data row holding 1, 10 and
// 100. The table is defined before its cells are filled, and TearDown removes it while the sheet
// still exists, since the sheet member is destroyed only afterwards.
class SheetTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Region, Amount, Units in columns C to E; header row 5, data rows 6 to 10.
        kstv_sheet_define_table(s.h, "Sales", 2, 4, 5, 9, " Region, Amount ,Units");
        for (int r = 5; r <= 9; ++r) {
            kstv_sheet_set_cell(s.h, 2, r, "1", nullptr);
            kstv_sheet_set_cell(s.h, 3, r, "10", nullptr);
            kstv_sheet_set_cell(s.h, 4, r, "100", nullptr);
        }
    }
    // Zero bounds with an empty column list remove the table.
    void TearDown() override { kstv_sheet_define_table(s.h, "Sales", 0, 0, 0, 0, ""); }
    TestSheet s;
};

TEST_F(SheetTables, StructuredReferencesResolve) {
    // The row is that of the formula holding the reference, zero-based: 6 is a data row, 4 the
    // header row and 11 below the table. A reference without a table name finds its table by this
    // row, so "[Units]" works from the header row but not from 11, and "@" needs a data row.
    // Columns named in reverse order give the same block as in order.
    struct Case { const char* ref; int32_t row; bool found; int32_t c1, r1, c2, r2; };
    const Case cases[] = {
        {"Sales[Amount]", 6, true, 3, 5, 3, 9},
        {"sales[ amount ]", 6, true, 3, 5, 3, 9},
        {"Sales[]", 6, true, 2, 5, 4, 9},
        {"Sales[#All]", 6, true, 2, 4, 4, 9},
        {"Sales[[#Headers],[Units]]", 6, true, 4, 4, 4, 4},
        {"Sales[[#Headers],[#Data]]", 6, true, 2, 4, 4, 9},  // both sections, as one block
        {"Sales[@Units]", 6, true, 4, 6, 4, 6},
        {"[@Units]", 6, true, 4, 6, 4, 6},
        {"Sales[[#This Row],[Region]]", 6, true, 2, 6, 2, 6},
        {"Sales[[Region]:[Units]]", 6, true, 2, 5, 4, 9},
        {"Sales[[Units]:[Amount]]", 6, true, 3, 5, 4, 9},
        {"Sales[Price]", 6, false, 0, 0, 0, 0},
        {"Sales[Amount", 6, false, 0, 0, 0, 0},
        {"[@Units]", 4, false, 0, 0, 0, 0},
        {"[Units]", 4, true, 4, 5, 4, 9},
        {"[Units]", 11, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ci::ResolvedRange r = ci::resolve_structured_ref(c.ref, ci::handle_id(s.h), c.row);
        EXPECT_EQ(r.found, c.found) << c.ref;
        // The rectangle means something only when the reference was found, and a mismatch in that
        // has been reported already.
        if (!r.found || !c.found) continue;
        EXPECT_EQ(r.rect.c1, c.c1) << c.ref;
        EXPECT_EQ(r.rect.r1, c.r1) << c.ref;
        EXPECT_EQ(r.rect.c2, c.c2) << c.ref;
        EXPECT_EQ(r.rect.r2, c.r2) << c.ref;
    }
}

TEST_F(SheetTables, FormulasFollowTablesAndTheirCells) {
    // Five rows of 1 + 10 + 100 make 555; raising one Amount from 10 to 20 makes 565.
    s.set("H1", "=SUM(Sales[[Region]:[Units]])");
    EXPECT_EQ(s.display("H1"), "555");
    s.set("D6", "20");
    EXPECT_EQ(s.display("H1"), "565");
    // F7 lies beside the table, not in it, yet shares a data row with it, which is enough for
    // "[@Units]" to read the 100 in E7.
    s.set("F7", "=[@Units]*2");
    EXPECT_EQ(s.display("F7"), "200");
    kstv_sheet_define_table(s.h, "Sales", 2, 4, 5, 9, "Region,Amount,a,,b");  // empty piece kept
    EXPECT_EQ(s.display("H1"), "#NAME?");  // Units is gone
    kstv_sheet_define_table(s.h, "Sales", 2, 4, 5, 9, "Region,Amount,Units");
    EXPECT_EQ(s.display("H1"), "565");
    kstv_sheet_define_table(s.h, "Sales", 0, 0, 0, 0, "");
    EXPECT_EQ(s.display("H1"), "#NAME?");
}

// A table as a file keeps it: header, data and totals rows. #Data leaves the totals row out,
// #All takes it in; a formula in the totals row names its table's columns.
TEST(SheetTablesWithTotals, SectionsAndTheTotalsRow) {
    TestSheet s("TotalsSheet");
    const char* columns[] = {"Item", "Qty", "Amount"};
    // A1:C5: header row 1, data rows 2 to 4, totals row 5.
    ASSERT_EQ(kstv_sheet_define_table_v2(s.h, "Table1", 0, 0, 4, 1, 1, columns, 3), KSTV_OK);
    const char* rows[][3] = {{"Item", "Qty", "Amount"}, {"x", "2", "10"}, {"y", "3", "20"}, {"z", "5", "30"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) kstv_sheet_set_cell(s.h, c, r, rows[r][c], nullptr);
    s.set("A5", "Total");
    // The reference covers the data rows only, 2 + 3 + 5 = 10. If it took in the totals row, this
    // cell would read itself.
    s.set("B5", "=SUBTOTAL(109,[Qty])");
    s.set("C5", "=SUM(Table1[Amount])");
    // The counts are rows times three columns: 9 for the data, 12 with the header, 15 with the
    // totals as well. Data and totals together sum to 140, because the numbers add up to 70 and
    // the totals row repeats them as 10 + 60.
    const struct {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=SUM(Table1[Amount])", "60"},
        {"=COUNTA(Table1[#Data])", "9"},
        {"=COUNTA(Table1[#All])", "15"},  // the totals row's three cells too
        {"=COUNTA(Table1[[#Headers],[#Data]])", "12"},
        {"=SUM(Table1[[#Data],[#Totals]])", "140"},
        {"=Table1[[#Totals],[Qty]]", "10"},
        {"=COUNTA(Table1[[#Headers],[Item]])", "1"},
        {"=Table1[[#Headers],[#Totals]]", "#NAME?"},  // not one block
    };
    int32_t row = 0;
    for (const auto& c : cases) {
        const std::string at = "H" + std::to_string(++row);
        s.set(at, c.formula);
        EXPECT_EQ(s.display(at), c.shown) << c.formula;
    }
    EXPECT_EQ(s.display("B5"), "10");
    EXPECT_EQ(s.display("C5"), "60");
    s.set("D3", "=Table1[@Qty]*10");
    EXPECT_EQ(s.display("D3"), "30");

    // Listed with its whole range and the columns as defined.
    int32_t index = -1;
    // Tables of other sheets may be listed too, so the index is found by name.
    for (int32_t i = 0; i < kstv_sheet_table_count(); ++i) {
        char name[32];
        size_t len = sizeof name;
        if (kstv_sheet_table_at(i, name, &len, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 &&
            std::string(name) == "Table1")
            index = i;
    }
    ASSERT_GE(index, 0);
    kstv_sheet* sheet = nullptr;
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1, headers = -1, totals = -1;
    ASSERT_EQ(kstv_sheet_table_at(index, nullptr, nullptr, &sheet, &c1, &r1, &c2, &r2, &headers, &totals), 0);
    EXPECT_EQ(sheet, s.h);
    EXPECT_EQ(c2, 2);
    EXPECT_EQ(r2, 4);
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(totals, 1);
    char column[16];
    size_t len = sizeof column;
    ASSERT_EQ(kstv_sheet_table_column_at(index, 2, column, &len), 0);
    EXPECT_STREQ(column, "Amount");
    EXPECT_EQ(kstv_sheet_table_column_at(index, 3, column, &len), KSTV_ERR_INVALID_ARG);

    // Without a header row: #Headers names nothing, the data start at the range's first row.
    const char* one[] = {"Column1"};
    // Column 9 is J and the rows are 0 to 2. With no header or totals row all three cells count as
    // data, hence the sum of 3.
    ASSERT_EQ(kstv_sheet_define_table_v2(s.h, "Bare", 9, 0, 2, 0, 0, one, 1), KSTV_OK);
    for (const char* cell : {"J1", "J2", "J3"}) s.set(cell, "1");
    s.set("H1", "=SUM(Bare[Column1])");
    s.set("H2", "=Bare[#Headers]");
    EXPECT_EQ(s.display("H1"), "3");
    EXPECT_EQ(s.display("H2"), "#NAME?");
    // Refused: a name formulas cannot use, more header and totals rows than the range, a range
    // off the grid.
    EXPECT_EQ(kstv_sheet_define_table_v2(s.h, "A1", 0, 0, 4, 1, 0, columns, 3), KSTV_ERR_INVALID_ARG);
    // A range of one row cannot hold both a header and a totals row. In the next call the first
    // column is the last on the grid, so three columns run off it.
    EXPECT_EQ(kstv_sheet_define_table_v2(s.h, "T", 0, 0, 0, 1, 1, columns, 3), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_sheet_define_table_v2(s.h, "T", 16383, 0, 4, 1, 0, columns, 3), KSTV_ERR_INVALID_ARG);
    kstv_sheet_define_table_v2(s.h, "Table1", 0, 0, 0, 0, 0, nullptr, 0);
    kstv_sheet_define_table_v2(s.h, "Bare", 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(s.display("C5"), "#NAME?");
}

TEST(SheetModel, MeasuresAndRelationships) {
    TestSheet s;
    kstv_sheet_define_measure("TotalSales", "2+3");
    // The measure is computed as a unit before it is doubled, (2+3)*2 = 10; pasting its text in
    // would give 2+3*2 = 8.
    s.set("A2", "=TotalSales*2");
    EXPECT_EQ(s.display("A2"), "10");
    kstv_sheet_define_measure("TOTALSALES", "4");
    EXPECT_EQ(s.display("A2"), "8");
    size_t nl = 0, el = 0;
    ASSERT_GE(kstv_sheet_measure_count(), 1);
    char name[32], expr[32];
    nl = sizeof name;
    el = sizeof expr;
    EXPECT_EQ(kstv_sheet_measure_at(kstv_sheet_measure_count() - 1, name, &nl, expr, &el), 0);
    EXPECT_STREQ(name, "totalsales");
    EXPECT_STREQ(expr, "4");
    kstv_sheet_define_measure("totalsales", "");
    EXPECT_EQ(s.display("A2"), "#NAME?");
    EXPECT_EQ(kstv_sheet_measure_at(-1, nullptr, nullptr, nullptr, nullptr), 2);

    // Relationships belong to no sheet, so any left from before are cleared to make the count
    // below exact.
    kstv_sheet_clear_relationships();
    kstv_sheet_add_relationship("Orders", "CustID", "Customers", "ID");
    // The same table and column on the "from" side, ignoring case, replaces the earlier target, so
    // Clients takes the place of Customers and the count stays at 1.
    kstv_sheet_add_relationship("orders", "custid", "Clients", "Key");
    kstv_sheet_add_relationship("Other", "X", "", "Y");  // ignored
    ASSERT_EQ(kstv_sheet_relationship_count(), 1);
    char ft[16], fc[16], tt[16], tc[16];
    size_t a = sizeof ft, b = sizeof fc, c = sizeof tt, d = sizeof tc;
    EXPECT_EQ(kstv_sheet_relationship_at(0, ft, &a, fc, &b, tt, &c, tc, &d), 0);
    EXPECT_STREQ(tt, "clients");
    EXPECT_STREQ(tc, "key");
    EXPECT_EQ(kstv_sheet_relationship_at(1, ft, &a, fc, &b, tt, &c, tc, &d), 2);
    const ci::ModelResolver m = ci::build_model_resolver();
    std::string ca, cb;
    EXPECT_TRUE(m.related_columns("ORDERS", "clients", ca, cb));
    EXPECT_EQ(ca, "custid");
    // A relationship is followed only from orders to clients, not back.
    EXPECT_FALSE(m.related_columns("clients", "orders", ca, cb));
    EXPECT_EQ(m.table_rows("absent"), -1);
    kstv_sheet_clear_relationships();
    EXPECT_EQ(kstv_sheet_relationship_count(), 0);
}

TEST(SheetConditionalFormats, RulesMatchInOrder) {
    TestSheet s;
    s.set("A1", "9");
    s.set("A2", "7");
    s.set("A3", "7");
    s.set("A4", "5");
    s.set("B1", "Abc");
    s.set("B2", "ABC");
    s.set("B3", "=1/0");
    s.set("C1", "1");
    s.set("C2", "=1=1");
    s.set("C3", "=0.1+0.2");
    s.set("C4", "0.3");
    s.set("D1", "1234");
    s.format("D1", "#,##0.00");
    struct Case { uint32_t op; double x, y; const char* text; const char* block; const char* cell; bool hit; };
    // Block A1:A4 holds 9, 7, 7, 5. Op 6 takes its limits in either order, and op 7 misses 5
    // because it equals a limit. Op 8 with 2 hits A3, which ties for second place, and with 0.4
    // hits nothing. Op 10 pairs Abc with ABC, 1 with TRUE, and 0.1+0.2 with 0.3. Op 12 searches
    // the displayed text, ignoring case: "1,2" is found in 1,234.00, while an empty text never
    // matches.
    const Case cases[] = {
        {6, 10, 5, nullptr, "A1:A4", "A2", true},
        {6, 10, 5, nullptr, "A1:A4", "A1", true},
        {7, 10, 5, nullptr, "A1:A4", "A4", false},
        {8, 2, 0, nullptr, "A1:A4", "A3", true},
        {8, 2, 0, nullptr, "A1:A4", "A4", false},
        {8, 0.4, 0, nullptr, "A1:A4", "A1", false},
        {9, 1, 0, nullptr, "A1:A4", "A4", true},
        {10, 0, 0, nullptr, "B1:B2", "B1", true},
        {10, 0, 0, nullptr, "C1:C2", "C1", true},
        {10, 0, 0, nullptr, "C3:C4", "C3", true},
        {11, 0, 0, nullptr, "A1:A4", "A1", true},
        {11, 0, 0, nullptr, "B3:B3", "B3", false},
        {12, 0, 0, "#div", "B3:B3", "B3", true},
        {12, 0, 0, "1,2", "D1:D1", "D1", true},
        {12, 0, 0, "", "D1:D1", "D1", false},
        {0, 5, 0, nullptr, "A1:A4", "B1", false},
    };
    for (const Case& c : cases) {
        // Rules add up on a sheet, so the previous case's rule must go or it could answer for this
        // one.
        kstv_sheet_clear_cf_rules(s.h);
        int32_t c1, r1, c2, r2, col, row;
        const std::string block = c.block;
        at(block.substr(0, block.find(':')), c1, r1);
        at(block.substr(block.find(':') + 1), c2, r2);
        at(c.cell, col, row);
        // The corners are passed bottom right first, so every case also shows that a rule's block
        // is put in order. The last argument, 3, is what a match returns; 0 means no rule matched.
        ASSERT_EQ(kstv_sheet_add_cf_rule(s.h, c2, r2, c1, r1, c.op, c.x, c.y, c.text, 3), 0);
        EXPECT_EQ(kstv_sheet_cf_match(s.h, col, row), c.hit ? 3 : 0) << c.op << " " << c.cell;
    }
    kstv_sheet_clear_cf_rules(s.h);
    // A1 is 9 and both rules hold for it; the one added first decides, so the answer is 4.
    kstv_sheet_add_cf_rule(s.h, 0, 0, 0, 3, 0, 0, 0, nullptr, 4);
    kstv_sheet_add_cf_rule(s.h, 0, 0, 0, 3, 0, 6, 0, nullptr, 5);  // also holds, but later
    EXPECT_EQ(kstv_sheet_cf_match(s.h, 0, 0), 4);
    EXPECT_EQ(kstv_sheet_cf_rule_count(s.h), 2);
    EXPECT_EQ(kstv_sheet_cf_match(s.h, -1, 0), 0);
    EXPECT_EQ(kstv_sheet_add_cf_rule(s.h, 0, 0, 0, 0, 13, 0, 0, nullptr, 1), 2);
    // An id of 0 is refused, as it could not be told from "no match". The call before it fails on
    // its op, 13, one past the highest used above.
    EXPECT_EQ(kstv_sheet_add_cf_rule(s.h, 0, 0, 0, 0, 0, 0, 0, nullptr, 0), 2);
    EXPECT_EQ(kstv_sheet_add_cf_rule(nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 1), 2);
}

}  // namespace sheet_model_cases
}  // namespace kestova::compute::testing
