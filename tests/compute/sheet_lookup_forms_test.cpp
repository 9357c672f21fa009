// Lookups over what formulas give them: each form over computed arrays, names, structured
// references and spills gives what it gives over the written ranges. A spill as tall as the grid.
#include <gtest/gtest.h>

#include <string>

#include "sheet_fixture.hpp"

namespace kestova::compute {
namespace sheet_lookup_forms_cases {

using testing::TestSheet;

// Replaces every {I}, {Q}, {A}, {T} and {W} of a form by the spelling of one way to write it.
struct Spelling {
    const char* label;
    const char* items;   // {I}: the Item column's data
    const char* qtys;    // {Q}: the Qty column's data
    const char* amounts; // {A}: the Amount column's data
    const char* data;    // {T}: the data rows, three columns
    const char* whole;   // {W}: header and data rows
};

std::string spelled(std::string form, const Spelling& s) {
    const std::pair<const char*, const char*> marks[] = {
        {"{I}", s.items}, {"{Q}", s.qtys}, {"{A}", s.amounts}, {"{T}", s.data}, {"{W}", s.whole}};
    for (const auto& [mark, text] : marks)
        for (size_t at = form.find(mark); at != std::string::npos; at = form.find(mark, at))
            form.replace(at, 3, text);
    return form;
}

TEST(LookupForms, EveryWayOfWritingTheRangesGivesTheSameRows) {
    TestSheet s("LookupForms");
    // A1:C6 the table Sales: Item, Qty, Amount over five rows, the items sorted.
    const char* rows[][3] = {{"Item", "Qty", "Amount"}, {"apple", "4", "10"}, {"kiwi", "2", "20"},
                             {"lime", "7", "30"},       {"pear", "3", "40"},  {"plum", "5", "50"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(kstv_sheet_set_cell(s.h, c, r, rows[r][c], nullptr), KSTV_OK);
    const char* columns[] = {"Item", "Qty", "Amount"};
    ASSERT_EQ(kstv_sheet_define_table_v2(s.h, "Sales", 0, 0, 5, 1, 0, columns, 3), KSTV_OK);
    const std::pair<const char*, const char*> names[] = {
        {"Items", "LookupForms!$A$2:$A$6"}, {"Qtys", "LookupForms!$B$2:$B$6"},
        {"Amounts", "LookupForms!$C$2:$C$6"}, {"Sales.Data", "LookupForms!$A$2:$C$6"},
        {"Sales.All", "LookupForms!$A$1:$C$6"}};
    for (const auto& [name, definition] : names)
        ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, name, definition, 0), KSTV_OK) << name;
    // Spills of the same cells: G2:G6, H2:H6, I2:I6, K2:M6 and O1:Q6.
    s.set("G2", "=A2:A6");
    s.set("H2", "=B2:B6");
    s.set("I2", "=C2:C6");
    s.set("K2", "=A2:C6");
    s.set("O1", "=A1:C6");

    const Spelling written = {"written", "A2:A6", "B2:B6", "C2:C6", "A2:C6", "A1:C6"};
    const Spelling others[] = {
        {"computed", "IF(1,A2:A6)", "(B2:B6*1)", "(C2:C6+0)", "IF(1,A2:C6)", "IF(1,A1:C6)"},
        {"names", "Items", "Qtys", "Amounts", "Sales.Data", "Sales.All"},
        {"structured", "Sales[Item]", "Sales[Qty]", "Sales[Amount]", "Sales[#Data]", "Sales[#All]"},
        {"spills", "G2#", "H2#", "I2#", "K2#", "O1#"},
    };
    // The criteria functions take what stands for cells (no computed array: "#REF!", as before).
    const struct {
        const char* form;
        const char* shown;
        bool cells_only = false;
    } forms[] = {
        {"=MATCH(\"pear\",{I},0)", "4"},
        {"=MATCH(1,({I}=\"lime\")*({Q}>5),0)", "3"},
        {"=INDEX({A},3)", "30"},
        {"=INDEX({T},2,3)", "20"},
        {"=INDEX({T},MATCH(\"plum\",{I},0),2)", "5"},
        {"=VLOOKUP(\"lime\",{T},3,FALSE)", "30"},
        {"=VLOOKUP(\"m\",{T},2)", "7"},
        {"=HLOOKUP(\"Qty\",{W},4,FALSE)", "7"},
        {"=LOOKUP(\"pear\",{I},{A})", "40"},
        {"=LOOKUP(\"pz\",{I})", "plum"},
        {"=XLOOKUP(\"kiwi\",{I},{A})", "20"},
        {"=XLOOKUP(3,{Q},{I},\"none\")", "pear"},
        {"=XLOOKUP(9,{Q},{I},\"none\")", "none"},
        {"=XMATCH(7,{Q})", "3"},
        {"=XMATCH(\"p*\",{I},2,-1)", "5"},
        {"=ROWS({T})", "5"},
        {"=COLUMNS({W})", "3"},
        {"=ROWS({I})*COLUMNS({I})", "5"},
        {"=COUNTIF({Q},\">3\")", "3", true},
        {"=SUMIF({I},\"p*\",{A})", "90", true},
        {"=COUNTIFS({I},\"p*\",{Q},\">3\")", "1", true},
        {"=SUMPRODUCT(({Q}>3)*{A})", "90"},
        {"=AGGREGATE(14,6,{A},2)", "40"},
        {"=AGGREGATE(15,6,{Q}/({Q}>3),1)", "4"},
    };
    int32_t row = 10;
    for (const auto& f : forms) {
        const std::string at = "E" + std::to_string(++row);
        s.set(at, spelled(f.form, written));
        EXPECT_EQ(s.display(at), f.shown) << spelled(f.form, written);
        for (const Spelling& other : others) {
            const std::string there = "F" + std::to_string(row);
            const std::string formula = spelled(f.form, other);
            s.set(there, formula);
            const bool refused = f.cells_only && std::string(other.label) == "computed";
            EXPECT_EQ(s.display(there), refused ? "#REF!" : f.shown) << other.label << ": " << formula;
        }
    }
    for (const auto& [name, definition] : names) kstv_sheet_define_name_v2(nullptr, name, nullptr, 0);
    kstv_sheet_define_table_v2(s.h, "Sales", 0, 0, 0, 0, 0, nullptr, 0);
}

// AGGREGATE's array forms take array constants and computed arrays; without k they are
// "#VALUE!".
TEST(LookupForms, AggregateArrayForms) {
    TestSheet s("AggregateForms");
    for (int r = 0; r < 4; ++r) kstv_sheet_set_cell(s.h, 0, r, std::to_string(r + 1).c_str(), nullptr);
    const struct {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=AGGREGATE(14,6,{1,2;3,4},1)", "4"},
        {"=AGGREGATE(15,6,{1,#N/A;3,4},1)", "1"},
        {"=AGGREGATE(16,6,A1:A4*2,0.5)", "5"},
        {"=AGGREGATE(19,6,SEQUENCE(9),1)", "2.5"},
        {"=AGGREGATE(14,6,A1:A4)", "#VALUE!"},
    };
    int32_t row = 0;
    for (const auto& c : cases) {
        const std::string at = "C" + std::to_string(++row);
        s.set(at, c.formula);
        EXPECT_EQ(s.display(at), c.shown) << c.formula;
    }
}

// A spill exactly as tall as the grid fills the column; one row more is "#NUM!".
TEST(LookupForms, ASpillAsTallAsTheGrid) {
    TestSheet s("TallSpill");
    ASSERT_EQ(s.set("A1", "=SEQUENCE(1048576)"), KSTV_OK);
    EXPECT_EQ(s.display("A1"), "1");
    EXPECT_EQ(s.display("A1048576"), "1048576");
    s.set("B1", "=ROWS(A1#)");
    EXPECT_EQ(s.display("B1"), "1048576");
    s.set("C1", "=SEQUENCE(1048577)");
    EXPECT_EQ(s.display("C1"), "#NUM!");
    s.set("A1", "");
    EXPECT_EQ(s.display("A1048576"), "");
}

}  // namespace sheet_lookup_forms_cases
}  // namespace kestova::compute
