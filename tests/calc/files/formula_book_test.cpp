// A workbook written by another program (openpyxl, make_formula_book.py): every case of its table
// shows the value worked out by hand once Calc opens it, and again after a save and a reopen; the
// saved file keeps the names, the table parts, the print titles and the formula text, with the
// function prefixes the format requires on formulas read and typed alike.
#include <nlohmann/json.hpp>

#include "files_fixture.hpp"

namespace kestova::calc::test {
namespace {

std::string scripts_dir() {
    const char* src = getenv("KSTV_SOURCE_DIR");
    return std::string(src != nullptr ? src : ".") + "/tests/calc/files/";
}

kstv_sheet* sheet_named(const CellGrid& g, const std::string& name) {
    for (const auto& s : g.sheets)
        if (s->name == name) return s->sheet;
    return nullptr;
}

std::string shown_at(kstv_sheet* sheet, const std::string& a1) {
    int32_t c = 0, r = 0;
    if (sheet == nullptr || kstv_compute_parse_ref(a1.c_str(), &c, &r) != KSTV_OK) return "<no cell>";
    return read_cell_text(sheet, c, r, true);
}

// Every case of the table on the sheet Calc of an opened workbook.
void expect_cases(const CellGrid& g, const nlohmann::json& cases, const char* when) {
    kstv_sheet* calc = sheet_named(g, "Calc");
    ASSERT_NE(calc, nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(shown_at(calc, c["cell"]), c["shown"].get<std::string>())
            << when << ", " << c["category"].get<std::string>() << ": =" << c["formula"].get<std::string>();
    }
}

nlohmann::json check_book(const std::string& book) {
    const std::string out = command_output("/usr/bin/python3 " + scripts_dir() + "check_formula_book.py " + book);
    return nlohmann::json::parse(out, nullptr, false);
}

// Every definedName as written, without the print titles (compared through openpyxl's reading).
nlohmann::json names_but_print_titles(const nlohmann::json& raw) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& n : raw)
        if (n["name"] != "_xlnm.Print_Titles") out.push_back(n);
    return out;
}

class FormulaBook : public FilesTest {};

TEST_F(FormulaBook, OpensWithTheValuesOfItsTableAndSavesWhatItRead) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string book = path("formulas.xlsx");
    const nlohmann::json made =
        nlohmann::json::parse(command_output("/usr/bin/python3 " + scripts_dir() + "make_formula_book.py " + book),
                              nullptr, false);
    ASSERT_TRUE(made.is_object() && made["cases"].size() > 60);
    const nlohmann::json& cases = made["cases"];

    ASSERT_TRUE(grid.open_path(book)) << grid.status_text;
    expect_cases(grid, cases, "opened");
    // The spill and the array formulas fill their cells; the table's row formula each row.
    EXPECT_EQ(shown_at(sheet_named(grid, "Spill"), "A4"), "4");
    EXPECT_EQ(shown_at(sheet_named(grid, "Spill"), "C3"), "2");
    EXPECT_EQ(shown_at(sheet_named(grid, "Spill"), "E2"), "6");
    EXPECT_EQ(shown_at(sheet_named(grid, "Data"), "D3"), "60");
    EXPECT_EQ(shown_at(sheet_named(grid, "Data"), "F3"), "23");

    // Typed in Calc: the prefixed functions and a spill reference as the edit line shows them.
    kstv_sheet* calc = sheet_named(grid, "Calc");
    const std::pair<const char*, const char*> typed[] = {
        {"D1", "=CONCAT(\"x\",\"y\")"}, {"D2", "=SORT({3;1;2})"}, {"E1", "=SUM(D2#)"},
        {"E2", "=XLOOKUP(2,{1,2},{\"a\",\"b\"})"}, {"E3", "=LET(n,4,n*n)"}};
    for (const auto& [a1, text] : typed) set(a1, text, calc);
    EXPECT_EQ(shown_at(calc, "D1"), "xy");
    EXPECT_EQ(shown_at(calc, "D4"), "3");
    EXPECT_EQ(shown_at(calc, "E1"), "6");
    EXPECT_EQ(shown_at(calc, "E2"), "b");
    EXPECT_EQ(shown_at(calc, "E3"), "16");
    int32_t d2c = 0, d2r = 0;
    kstv_compute_parse_ref("E1", &d2c, &d2r);
    EXPECT_EQ(read_cell_text(calc, d2c, d2r, false), "=SUM(D2#)");

    const std::string saved = path("saved.xlsx");
    save_xlsx_at(saved);
    ASSERT_EQ(grid.file_path, saved) << grid.status_text;

    const nlohmann::json before = check_book(book), after = check_book(saved);
    ASSERT_TRUE(before.is_object() && after.is_object());
    EXPECT_EQ(after["names"], before["names"]);
    EXPECT_EQ(names_but_print_titles(after["raw_names"]), names_but_print_titles(before["raw_names"]));
    EXPECT_EQ(after["tables"], before["tables"]);
    EXPECT_EQ(after["table_parts"], before["table_parts"]);
    EXPECT_EQ(after["print_titles"], before["print_titles"]);

    // The formulas as the file stores them: those read come back as they were (a spill written
    // A1# in the file comes back in the file's own form), those typed gain their prefixes.
    const auto& formulas = after["formulas"];
    for (const auto& [sheet, cells] : before["formulas"].items()) {
        for (const auto& [cell, text] : cells.items()) {
            std::string want = text.get<std::string>();
            if (want == "SUM(Spill!A1#)") want = "SUM(_xlfn.ANCHORARRAY(Spill!A1))";
            // A shared formula's other cells keep theirs in the first cell's text.
            if (!formulas[sheet].contains(cell)) {
                ADD_FAILURE() << sheet << "!" << cell << " lost its formula " << want;
                continue;
            }
            EXPECT_EQ(formulas[sheet][cell], want) << sheet << "!" << cell;
        }
    }
    const auto& saved_calc = formulas["Calc"];
    EXPECT_EQ(saved_calc["D1"], "_xlfn.CONCAT(\"x\",\"y\")");
    EXPECT_EQ(saved_calc["D2"], "_xlfn._xlws.SORT({3;1;2})");
    EXPECT_EQ(saved_calc["E1"], "SUM(_xlfn.ANCHORARRAY(D2))");
    EXPECT_EQ(saved_calc["E2"], "_xlfn.XLOOKUP(2,{1,2},{\"a\",\"b\"})");
    EXPECT_EQ(saved_calc["E3"], "_xlfn.LET(_xlpm.n,4,_xlpm.n*_xlpm.n)");

    // Reopened from the saved file: the same values.
    CellGrid again;
    ASSERT_TRUE(again.init(false));
    ASSERT_TRUE(again.open_path(saved)) << again.status_text;
    expect_cases(again, cases, "reopened");
    EXPECT_EQ(shown_at(sheet_named(again, "Calc"), "D1"), "xy");
    again.finish_saves(true);
}

}  // namespace
}  // namespace kestova::calc::test
