// Insert Column and Delete Column in the real main window over a workbook another program wrote
// (make_column_edit_book.py): the formulas of both sheets, the name, the table, the rule and the
// validations stay on their data, and the values with them. Read back with openpyxl after each save.
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

std::string output_of(const std::string& command, int* status = nullptr) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buf[1 << 16];
    for (size_t n = 0; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    const int s = pclose(pipe);
    if (status) *status = s;
    return text;
}

std::string script_path(const char* name) { return std::string(kstv::test::source_dir()) + "/tests/calc/files/" + name; }

json book_summary(const std::string& book) {
    return json::parse(output_of("/usr/bin/python3 '" + script_path("check_column_edit_book.py") + "' '" + book + "'"),
                       nullptr, false);
}

// The summary without the cached values (the producer writes none).
json formulas_only(json summary) {
    for (auto& [cell, pair] : summary["cells"].items()) pair[1] = nullptr;
    return summary;
}

TEST(ColumnEditsInTheWindow, EveryFormulaNameTableRuleAndValidationStaysOnItsData) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    kstv::test::TempDir dir;
    const std::string book = (dir / "book.xlsx").string(), inserted = (dir / "inserted.xlsx").string(),
                      restored = (dir / "restored.xlsx").string(), cut = (dir / "cut.xlsx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script_path("make_column_edit_book.py") + "' '" + book + "'").c_str()), 0);
    // Insert before A, save; delete A again, save; delete E (what Sheet1!E1 names), save.
    const std::string script = "open " + book + "\nselect A1\ncmd cells.inscol\nsave " + inserted +
                               "\ncmd cells.delcol\nsave " + restored + "\nselect E1\ncmd cells.delcol\nsave " + cut + "\n";
    const std::string script_file = (dir / "script.txt").string();
    std::ofstream(script_file) << script;
    int status = 0;
    const std::string answers = output_of("LOCALAPPDATA='" + dir.str() + "' HOME='" + dir.str() + "' '" + KSTV_CALC_DRIVER +
                                              "' --resources '" + source_resources() + "' --lang en '" + script_file +
                                              "' 2>/dev/null",
                                          &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << answers;
    for (const std::string& saved : {inserted, restored, cut})
        EXPECT_NE(answers.find("\"Saved: " + saved + "\""), std::string::npos) << answers;

    const json original = book_summary(book);
    ASSERT_TRUE(original.is_object());
    const json expected_inserted = json::parse(R"j({
      "cells": {"Sheet1!C1": ["=SUM(F:G)", 21], "Sheet1!D1": ["=SUM(Pairs[Six])", 6],
                "Sheet2!A1": ["=Sheet1!F1", 5], "Sheet2!A2": ["=SUM(Sheet1!F1:G1)", 11],
                "Sheet2!A3": ["=SUM(pair)", 11], "Sheet2!A4": ["=SUM(Pairs[Five])", 4],
                "Sheet2!A5": ["=SUM(Sheet1!F:F)", 9]},
      "cf": {"Sheet1": [["F1:G1", "5.5"]], "Sheet2": []},
      "names": {"pair": "Sheet1!$F$1:$G$1"},
      "tables": {"Pairs": "Sheet1!F3:G5"},
      "validations": {"Sheet1": [["G1", "whole", "0", "10"], ["H1", "list", "$F$4:$F$5", null]],
                      "Sheet2": [["B1", "list", "Sheet1!$G$4:$G$5", null]]}})j");
    EXPECT_EQ(book_summary(inserted), expected_inserted);

    // Deleting the inserted column gives the workbook back, values the same as before.
    const json back = book_summary(restored);
    EXPECT_EQ(formulas_only(back), original);
    for (const auto& [cell, pair] : back["cells"].items()) {
        std::string moved = cell;
        if (cell.rfind("Sheet1!", 0) == 0) moved = "Sheet1!" + std::string(1, static_cast<char>(cell[7] + 1)) + cell.substr(8);
        EXPECT_EQ(pair[1], expected_inserted["cells"][moved][1]) << cell;
    }

    // Deleting E takes what Sheet1!E1 names: #REF! on the other sheet; ranges keep what is left.
    const json after_cut = book_summary(cut);
    const json& cells = after_cut["cells"];
    EXPECT_EQ(cells["Sheet2!A1"], json::parse(R"j(["=Sheet1!#REF!", "#REF!"])j"));
    EXPECT_EQ(cells["Sheet2!A2"], json::parse(R"j(["=SUM(Sheet1!E1:E1)", 6])j"));
    EXPECT_EQ(cells["Sheet2!A3"], json::parse(R"j(["=SUM(pair)", 6])j"));
    EXPECT_EQ(cells["Sheet1!B1"], json::parse(R"j(["=SUM(E:E)", 12])j"));
    EXPECT_EQ(after_cut["names"]["pair"], "Sheet1!$E$1:$E$1");
    EXPECT_EQ(after_cut["tables"]["Pairs"], "Sheet1!E3:E5");
    EXPECT_EQ(after_cut["cf"]["Sheet1"], json::parse(R"j([["E1", "5.5"]])j"));
}

}  // namespace
}  // namespace kestova::calc::test
