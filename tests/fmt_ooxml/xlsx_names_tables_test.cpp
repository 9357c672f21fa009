// A workbook's defined names and table parts: read from a package, written beside an export's
// cells, and read back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// A sheet of -1 marks a name that belongs to the whole workbook; otherwise it is a zero-based
// sheet index.
struct ReadName {
    std::string name, definition;
    int32_t sheet = 0, hidden = 0;
};

// Bounds are zero-based and inclusive, header and totals rows included. The member order matters,
// because read_names fills this struct by position.
struct ReadTable {
    std::string name, style;
    int32_t sheet = 0, first_col = 0, first_row = 0, last_col = 0, last_row = 0, header_rows = 0, totals_rows = 0;
    int32_t stripes = 0, autofilter = 0;
    std::vector<std::string> columns;  // name|function|label
};

// Everything one import reports. Its address travels through the library as the user pointer, and
// the callbacks append to it.
struct NamesRead {
    kstv_result result = KSTV_OK;
    std::string message;
    std::vector<ReadName> names;
    std::vector<ReadTable> tables;
};

// Runs the names import and gathers its callbacks into one value. The lambdas capture nothing,
// since they must convert to plain function pointers; the result is reached through the user
// pointer instead.
NamesRead read_names(const std::string& path) {
    NamesRead out;
    kstv_error error{};
    out.result = kstv_fmt_import_xlsx_names(
        path.c_str(),
        [](const kstv_xlsx_defined_name* n, void* user) {
            // The strings are copied into std::string here, so the result does not hold on to
            // pointers received in the callback.
            static_cast<NamesRead*>(user)->names.push_back({n->name, n->definition, n->sheet, n->hidden});
        },
        [](const kstv_xlsx_table* t, void* user) {
            // Positional initialisation: many neighbours are int32_t, so swapping two members of
            // ReadTable without changing this list would compile and mix up the values.
            ReadTable r{t->name, t->style, t->sheet, t->first_col, t->first_row, t->last_col, t->last_row,
                        t->header_rows, t->totals_rows, t->show_row_stripes, t->autofilter, {}};
            // Each column becomes one string with bars between its parts, so "Qty|sum|" is a
            // column with a function and no label.
            for (int32_t i = 0; i < t->column_count; ++i)
                r.columns.push_back(std::string(t->columns[i].name) + "|" + t->columns[i].totals_function + "|" +
                                    t->columns[i].totals_label);
            static_cast<NamesRead*>(user)->tables.push_back(std::move(r));
        },
        &out, &error);
    // Kept on success too, because a partial import returns KSTV_OK and tells what it left out
    // only in the message.
    out.message = error.message;
    return out;
}

// Builds a table part around the given attributes and columns. The extra markup goes ahead of the
// columns because the format places autoFilter there.
std::string table_part(const std::string& attributes, const std::string& columns, const std::string& extra = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" )" +
           attributes + ">" + extra + "<tableColumns>" + columns + "</tableColumns></table>";
}

// Builds a relationships part with ids rId1, rId2 and so on in the order given. Targets are
// inserted as they are, so a test can mix relative, absolute and dangling ones.
std::string sheet_rels(const std::vector<std::string>& targets) {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < targets.size(); ++i)
        x += "<Relationship Id=\"rId" + std::to_string(i + 1) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" Target=\"" +
             targets[i] + "\"/>";
    return x + "</Relationships>";
}

}  // namespace

TEST(XlsxNamesTables, ReadFromAPackage) {
    TempDir dir;
    // Eight names go in and six come out: the one with an empty name and the one with an empty
    // definition are dropped.
    const std::string defined =
        R"(<definedName name="tax_rate">0.2</definedName>)"
        R"(<definedName name="Qtys">Data!$B$2:$B$4</definedName>)"
        R"(<definedName name="local" localSheetId="1" hidden="1">'My Sheet'!$A$1</definedName>)"
        R"(<definedName name="stray" localSheetId="7">1</definedName>)"
        R"(<definedName name="joined">_xlfn.CONCAT("a",_xlfn.ANCHORARRAY(Data!A1))</definedName>)"
        R"(<definedName name="_xlnm.Print_Titles" localSheetId="0">Data!$1:$1</definedName>)"
        R"(<definedName name="">1</definedName><definedName name="empty"></definedName>)";
    // Three columns, used by both table1 and table2: they fit A1:C5 but not E1:F3, which is only
    // two wide.
    const std::string columns = R"(<tableColumn id="1" name="Item" totalsRowLabel="Total"/>)"
                                R"(<tableColumn id="2" name="Qty" totalsRowFunction="sum"/>)"
                                R"(<tableColumn id="3" name="Amount" totalsRowFunction="sum"/>)";
    const std::string path = (dir / "names.xlsx").string();
    // Targets starting with ../ are resolved from xl/worksheets, so the first one leads to
    // xl/tables/table1.xml; the one with a leading slash counts from the package root. Both forms
    // have to be found.
    write_package(path, workbook_parts({{"Data", sheet_data("")}, {"My Sheet", sheet_data("")}},
                                       {{"xl/worksheets/_rels/sheet1.xml.rels",
                                         sheet_rels({"../tables/table1.xml", "../tables/table2.xml",
                                                     "../tables/missing.xml", "/xl/tables/table3.xml"})},
                                        {"xl/tables/table1.xml",
                                         table_part(R"(name="Table1" displayName="Sales" ref="A1:C5" totalsRowCount="1")",
                                                    columns, R"(<autoFilter ref="A1:C4"/>)") +
                                             ""},
                                        {"xl/tables/table2.xml",
                                         table_part(R"(name="T2" displayName="Short" ref="E1:F3")", columns)},
                                        {"xl/tables/table3.xml",
                                         table_part(R"(name="T3" displayName="Bare" ref="H2:H3" headerRowCount="0")",
                                                    R"(<tableColumn id="1" name="Column1"/>)")}},
                                       defined));
    const NamesRead r = read_names(path);
    ASSERT_EQ(r.result, KSTV_OK);
    // Fatal, because the loop below uses the same index for the table of six expected entries.
    ASSERT_EQ(r.names.size(), 6u);
    // Listed in file order. In "joined" both prefixes are gone and the ANCHORARRAY call has turned
    // into the # operator behind its reference.
    const struct {
        const char* name;
        int32_t sheet, hidden;
        const char* definition;
    } names[] = {
        {"tax_rate", -1, 0, "0.2"},
        {"Qtys", -1, 0, "Data!$B$2:$B$4"},
        {"local", 1, 1, "'My Sheet'!$A$1"},
        {"stray", -1, 0, "1"},  // its sheet does not exist: the workbook's
        {"joined", -1, 0, "CONCAT(\"a\",Data!A1#)"},
        {"_xlnm.Print_Titles", 0, 0, "Data!$1:$1"},
    };
    for (std::size_t i = 0; i < r.names.size(); ++i) {
        EXPECT_EQ(r.names[i].name, names[i].name);
        EXPECT_EQ(r.names[i].sheet, names[i].sheet) << names[i].name;
        EXPECT_EQ(r.names[i].hidden, names[i].hidden) << names[i].name;
        EXPECT_EQ(r.names[i].definition, names[i].definition) << names[i].name;
    }
    // The second table lists three columns over a range of two, the third target is missing.
    ASSERT_EQ(r.tables.size(), 2u);
    // The displayName is reported, not the name attribute, which is Table1.
    EXPECT_EQ(r.tables[0].name, "Sales");
    // A1:C5 ends at zero-based row 4, so the totals row is part of the range, while the filter
    // range A1:C4 leaves it out and only sets the flag.
    EXPECT_EQ(r.tables[0].last_row, 4);
    // The part gives no headerRowCount, which means one header row; the table "Bare" has to state
    // 0 to have none.
    EXPECT_EQ(r.tables[0].header_rows, 1);
    EXPECT_EQ(r.tables[0].totals_rows, 1);
    EXPECT_EQ(r.tables[0].autofilter, 1);
    EXPECT_EQ(r.tables[0].columns, (std::vector<std::string>{"Item||Total", "Qty|sum|", "Amount|sum|"}));
    EXPECT_EQ(r.tables[1].name, "Bare");
    EXPECT_EQ(r.tables[1].header_rows, 0);
    // H is the eighth column, index 7.
    EXPECT_EQ(r.tables[1].first_col, 7);
    // The dropped tables do not fail the call; they only leave a note in its message.
    EXPECT_NE(r.message.find("partial import:"), std::string::npos) << r.message;
}

TEST(XlsxNamesTables, WrittenBesideTheCellsAndReadBack) {
    TempDir dir;
    // Seven entries, of which four reach the file as given. Names are compared without regard to
    // case, so TAX_RATE repeats tax_rate and the first definition, 0.2, stays.
    const kstv_xlsx_defined_name names[] = {
        {"tax_rate", -1, "0.2", 0},
        {"TAX_RATE", -1, "0.3", 0},  // the same name again: written once
        {"local", 1, "'Other'!$A$1", 1},
        {"joined", -1, "TEXTJOIN(\",\",TRUE,Data!A1#)", 0},
        {"_xlnm.Print_Area", 0, "Data!$A$1:$B$2", 0},  // the print area record wins
        {"_xlnm._FilterDatabase", 0, "Data!$A$1:$C$5", 1},
        {"far", 5, "1", 0},  // no such sheet
    };
    // Shared by the three tables below, each taking as many leading entries as its column count
    // says; "Other1" uses just the first.
    const kstv_xlsx_table_column columns[] = {{"Item", "", "Total"}, {"Qty", "sum", ""}, {"Amount", "sum", ""}};
    // Each row gives the sheet, the name, then first column, first row, last column and last row:
    // 0, 0, 2, 4 is A1:C5. "Broken" ends at column 1 but lists three columns.
    const kstv_xlsx_table tables[] = {
        {0, "Sales", 0, 0, 2, 4, 1, 1, columns, 3, "TableStyleMedium9", 0, 0, 1, 0, 1},
        {1, "Other1", 0, 0, 0, 2, 1, 0, columns, 1, "", 0, 0, 1, 0, 0},
        {0, "Broken", 0, 0, 1, 2, 1, 0, columns, 3, "", 0, 0, 1, 0, 0},  // three columns over two
    };
    kstv_xlsx_cell_ms cell{};
    cell.type = 1;
    cell.number = 1;
    // Here rows come before columns, unlike in the tables: 0, 0, 9, 2 is A1:C10.
    const kstv_xlsx_range_ms area{0, 0, 0, 9, 2};
    const char* sheet_names[] = {"Data", "Other"};
    const std::string path = (dir / "out.xlsx").string();
    kstv_error error{};
    // The export call has no argument for names and tables, so they are handed over beforehand.
    // The counts must match the arrays.
    kstv_xlsx_export_names_arm(names, 7, tables, 3);
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v4(path.c_str(), sheet_names, 2, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, &area, 1, nullptr, 0, nullptr, 0, nullptr, 0, &error),
              KSTV_OK)
        << error.message;
    // Has to come before the second export below, which is expected to carry no names or tables.
    kstv_xlsx_export_names_disarm();
    const NamesRead r = read_names(path);
    ASSERT_EQ(r.result, KSTV_OK) << r.message;
    // Each name is flattened to one string, so a single comparison checks order, number, sheet,
    // visibility and definition together.
    std::vector<std::string> got;
    for (const ReadName& n : r.names)
        got.push_back(n.name + "@" + std::to_string(n.sheet) + (n.hidden ? " hidden" : "") + " = " + n.definition);
    // The print area comes first, with the range A1:C10 from the area record instead of the A1:B2
    // given among the names. "far" is missing because sheet 5 does not exist.
    EXPECT_EQ(got, (std::vector<std::string>{"_xlnm.Print_Area@0 = 'Data'!$A$1:$C$10", "tax_rate@-1 = 0.2",
                                             "local@1 hidden = 'Other'!$A$1",
                                             "joined@-1 = TEXTJOIN(\",\",TRUE,Data!A1#)",
                                             "_xlnm._FilterDatabase@0 hidden = Data!$A$1:$C$5"}));
    // "Broken" is left out, so "Other1", from the second sheet, follows "Sales" directly.
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[0].name, "Sales");
    EXPECT_EQ(r.tables[0].style, "TableStyleMedium9");
    EXPECT_EQ(r.tables[0].totals_rows, 1);
    EXPECT_EQ(r.tables[0].columns, (std::vector<std::string>{"Item||Total", "Qty|sum|", "Amount|sum|"}));
    EXPECT_EQ(r.tables[1].sheet, 1);
    EXPECT_EQ(r.tables[1].autofilter, 0);
    // Formulas in the file carry the format's prefixes.
    const std::string workbook = read_part(path, "xl/workbook.xml");
    // The raw part is inspected because the reader strips these prefixes: the comparison above
    // would pass even if they had never been written.
    EXPECT_NE(workbook.find("_xlfn.TEXTJOIN("), std::string::npos);
    EXPECT_NE(workbook.find("_xlfn.ANCHORARRAY(Data!A1)"), std::string::npos);
    // The second table sits on the second sheet, so part numbers run on through the workbook
    // instead of starting again for each sheet.
    EXPECT_NE(read_part(path, "[Content_Types].xml").find("/xl/tables/table2.xml"), std::string::npos);
    // One, not two: the count must cover the written table only and leave out "Broken" on the same
    // sheet.
    EXPECT_NE(read_part(path, "xl/worksheets/sheet1.xml").find("<tableParts count=\"1\">"), std::string::npos);

    // Disarmed, the next export writes none of them.
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), sheet_names, 2, &cell, 1, &error), KSTV_OK);
    // The export went to the same path, so this reads the replaced file.
    const NamesRead after = read_names(path);
    EXPECT_TRUE(after.names.empty());
    EXPECT_TRUE(after.tables.empty());
}
