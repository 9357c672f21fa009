// calc-driver scripts against the real window: the quick sort's order, the validation reaction
// to a typed entry, Get Data of broken and typed sources, Remove Duplicates and Text to Columns
// over whole tables, as a user meets them.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "driver_support.hpp"
#include "kstv_platform/utf8.hpp"

namespace kestova::calc::test {
namespace {

// Runs text scripts through the driver, one fresh script per call, and compares the JSON lines it
// prints with the expected cells, view, status or messages. Output lines follow the order of the
// dump commands (an open adds a line of its own), so the indexes into the answers depend on where
// each dump stands in the script. Dialog answers are written before the command that raises the
// dialogs, one per dialog, in the order they appear. Input files are written to a temporary
// directory, and saved or generated ones are placed there too.
class DataDriver : public ::testing::Test {
protected:
    // The language is fixed to English because the tests compare titles, messages and status texts
    // word for word.
    DriverAnswers run(const std::string& script) { return run_driver(dir, script, "--lang en"); }
    // Binary mode keeps bytes such as a lone 0xE9 and the line ends exactly as given. Truncation
    // lets a test reuse a name, and the temporary stream is closed at the end of its statement, so
    // the file is complete before its path is returned.
    std::string file(const char* name, const std::string& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // A file that cannot be opened reads as an empty string, so callers must also check for
    // content they expect.
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // True only when the import exits with 0; a missing interpreter counts as a missing module.
    // The name goes into a shell command verbatim, so pass a plain module name.
    static bool python_has(const char* module) {
        return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1").c_str()) == 0;
    }
    kstv::test::TempDir dir;
};

TEST_F(DataDriver, QuickSortOrdersNumbersEmptyCellsThenTexts) {
    // A3 is never set. Ascending turns 3, b, empty, 1, A into 1, 3, empty, A, b; the second sort
    // starts from that result and reverses it, which leaves the gap in the middle row again.
    const DriverAnswers out = run(
        "set A1 3\nset A2 b\nset A4 1\nset A5 A\n"
        "select A1:A5\ncmd dat.sortasc\ndump cells\n"
        "cmd dat.sortdesc\ndump cells\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_EQ(out.lines.size(), 2u);
    const auto& up = out.lines[0]["cells"];
    EXPECT_EQ(up["A1"]["input"], "1");
    EXPECT_EQ(up["A2"]["input"], "3");
    EXPECT_FALSE(up.contains("A3"));
    EXPECT_EQ(up["A4"]["input"], "A");
    EXPECT_EQ(up["A5"]["input"], "b");
    const auto& back = out.lines[1]["cells"];
    EXPECT_EQ(back["A1"]["input"], "b");
    EXPECT_EQ(back["A2"]["input"], "A");
    EXPECT_FALSE(back.contains("A3"));
    EXPECT_EQ(back["A5"]["input"], "1");
}

TEST_F(DataDriver, StopKeepsTheEditorOpenWarningWrites) {
    // A doubled backslash reaches the driver as a two-character key code inside the answer, while
    // a plain newline ends the script command. Escape closes the editor that the Stop round left
    // open, so the Warning round starts from a closed one.
    const DriverAnswers out = run(
        "set B3 4\nselect B3\n"
        "dialog \\t1\\t10\\n\ncmd data.validation\n"  // whole number 1 to 10, Stop
        "char 7.5\nkey Return\ndump view\ndump cells\ndump status\n"
        "key Escape\n"
        // The same rule with the Warning style.
        "dialog \\t\\t\\t\\t\\t\\t\\t\\t\\s\\d\\n\\n\ncmd data.validation\n"
        "char 7.5\nkey Return\ndump view\ndump cells\ndump status\n");
    ASSERT_EQ(out.exit_code, 0);
    // Three dumps per round: 0 to 2 belong to Stop, 3 to 5 to Warning.
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[0]["view"]["editing"], true);
    EXPECT_EQ(out.lines[0]["view"]["edit_text"], "7.5");
    EXPECT_EQ(out.lines[0]["view"]["cursor"], "B3");
    // The cell still holds its old 4 while 7.5 lives only in the open editor.
    EXPECT_EQ(out.lines[1]["cells"]["B3"]["input"], "4");
    EXPECT_EQ(out.lines[2]["status"]["text"], "Stop: Validation Error \xE2\x80\x94 Invalid entry for B3");
    EXPECT_EQ(out.lines[3]["view"]["editing"], false);
    // The accepted entry moves the cursor down from B3; under Stop it stayed there.
    EXPECT_EQ(out.lines[3]["view"]["cursor"], "B4");
    EXPECT_EQ(out.lines[4]["cells"]["B3"]["input"], "7.5");
    EXPECT_EQ(out.lines[5]["status"]["text"], "Warning: Validation Error \xE2\x80\x94 Invalid entry for B3");
}

// ---- Get Data ----

// The file dialog gets the path; the editor's list then picks its rows by their numbers.
std::string get_data_opening(const std::string& path) { return "dialog " + path + "\\n\n"; }
// Rows count from 0: pick_row(0) confirms at once, pick_row(2) sends two downs and then the
// confirmation. Each call answers exactly one dialog.
std::string pick_row(int rows) {
    std::string keys = "dialog ";
    for (int i = 0; i < rows; ++i) keys += "\\d";
    return keys + "\\n\n";
}

TEST_F(DataDriver, GetDataRefusesAQuoteThatNeverCloses) {
    const std::string path = file("broken.csv", "order_id,region\n1,North\n2,South\n3,\"East\n4,West\n");
    const DriverAnswers out = run("set H1 keep\n" + get_data_opening(path) + "dialog \\n\ncmd data.getdata\n"
                                  "dump messages\ndump cells\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0]["messages"],
              nlohmann::json::parse(R"([{"title":"Get Data",
                  "text":"The step failed: load_delimited: unterminated quote starting at line 4"}])"));
    // Comparing the whole dump, not just H1, shows that no part of the broken file reached the
    // sheet.
    EXPECT_EQ(out.lines[1]["cells"], nlohmann::json::parse(R"({"H1":{"input":"keep","display":"keep","kind":2}})"));
}

TEST_F(DataDriver, GetDataRepairsWhatIsNotUtf8AndTheCsvSaveKeepsItValid) {
    // 0xE9 is é in Latin-1 but not valid UTF-8 on its own; it should arrive as U+FFFD, the bytes
    // EF BF BD.
    const std::string path = file("latin1.csv", "id,name\n1,caf\xE9\n");
    const std::string saved = (dir / "saved.csv").string();
    const DriverAnswers out =
        run(get_data_opening(path) + pick_row(4) + "cmd data.getdata\ndump cells\nsave " + saved + "\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_GE(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0]["cells"]["B2"]["input"], "caf\xEF\xBF\xBD");
    const std::string bytes = read(saved);
    EXPECT_TRUE(kstv::platform::is_valid_utf8(bytes)) << bytes;
    // Needed beside the validity check, since a missing or empty file would contain no invalid
    // bytes either.
    EXPECT_NE(bytes.find("caf\xEF\xBF\xBD"), std::string::npos) << bytes;
}

// A type step that leaves values unread says so in a box; a column read fully shows none.
TEST_F(DataDriver, GetDataTellsWhatATypeStepCouldNotRead) {
    // Slashed dates are read month first here, so 12/31/2023 passes and 31/12/2023 fails, as does
    // 30 February. The row in the notice counts data rows without the header: 2024-02-30 is row 2,
    // though it lands in A3.
    const struct {
        const char* csv;
        const char* notice;  // "" for none
    } cases[] = {
        {"d\n2024-01-05\n2024-02-30\n31/12/2023\n",
         "set_column_datetime: 2 of 3 values could not be read as date (first: row 2, 2024-02-30)"},
        {"d\n2024-01-05\n12/31/2023\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        const std::string path = file("dates.csv", c.csv);
        // Add step…, Column type…, column 1, the Date type, [the notice,] Load at A1.
        const std::string script = get_data_opening(path) + pick_row(1) + pick_row(7) + pick_row(0) +
                                   "dialog \\s\\d\\d\\n\\n\n" + (*c.notice ? "dialog \\n\n" : "") + pick_row(4) +
                                   "cmd data.getdata\ndump messages\ndump cells\ndump status\n";
        const DriverAnswers out = run(script);
        ASSERT_EQ(out.exit_code, 0);
        ASSERT_EQ(out.lines.size(), 3u);
        const nlohmann::json& messages = out.lines[0]["messages"];
        // An empty notice starts with the terminating zero. The script above uses the same test to
        // add one more answer for the box; without it, the load answer would go to the notice
        // instead.
        if (*c.notice) {
            ASSERT_EQ(messages.size(), 1u) << messages;
            EXPECT_EQ(messages[0]["title"], "Get Data");
            EXPECT_EQ(messages[0]["text"], c.notice);
        } else {
            EXPECT_TRUE(messages.empty()) << messages;
        }
        EXPECT_EQ(out.lines[1]["cells"]["A2"]["input"], "2024-01-05");
        EXPECT_NE(out.lines[2]["status"]["text"].get<std::string>().find("Query loaded"), std::string::npos);
    }
    // The unread values arrive as they were.
    const std::string path = file("dates.csv", cases[0].csv);
    // The first case again, including the answer for its notice, to look at the two cells that
    // could not be converted.
    const DriverAnswers out = run(get_data_opening(path) + pick_row(1) + pick_row(7) + pick_row(0) +
                                  "dialog \\s\\d\\d\\n\\n\ndialog \\n\n" + pick_row(4) + "cmd data.getdata\ndump cells\n");
    ASSERT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.lines.at(0)["cells"]["A3"]["input"], "2024-02-30");
    EXPECT_EQ(out.lines.at(0)["cells"]["A4"]["input"], "31/12/2023");
}

// ---- Remove Duplicates ----

// Eight columns of orders, a note in J beyond an empty I, the keys C:D selected: every row of A:H
// stays whole, the kept rows are those python3-pandas (test-only) keeps with drop_duplicates on
// the same keys, J does not move, and undo brings the table back.
TEST_F(DataDriver, RemoveDuplicatesMovesWholeOrdersAsPandasKeepsThem) {
    if (!python_has("pandas")) GTEST_SKIP() << "python3-pandas is not installed";
    // Order 3 repeats North/Pen of order 1 and order 5 repeats South/Ink of order 2; order 6
    // differs from order 1 only by case and must survive. Names with commas and the empty note of
    // order 2 show whether rows move whole.
    const std::vector<std::vector<std::string>> table = {
        {"order_id", "date", "region", "product", "customer", "qty", "price", "note"},
        {"1", "2024-01-05", "North", "Pen", "M\xC3\xBCller, Hans", "3", "1.5", "first"},
        {"2", "2024-01-06", "South", "Ink", "Ana Ruiz", "1", "7.25", ""},
        {"3", "2024-01-07", "North", "Pen", "Li Wei", "10", "1.45", "same keys as 1"},
        {"4", "2024-01-08", "North", "Ink", "O'Brien, Sean", "2", "7", "x"},
        {"5", "2024-01-09", "South", "Ink", "Kim", "5", "7.25", "same keys as 2"},
        {"6", "2024-01-10", "north", "Pen", "Zoe", "1", "1.5", "case differs"},
    };
    std::string script, csv;
    for (size_t r = 0; r < table.size(); ++r) {
        for (size_t c = 0; c < table[r].size(); ++c) {
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            // Empty fields are not set at all, so their cells are absent from the dump, which the
            // comparison below relies on.
            if (!table[r][c].empty()) script += "set " + ref + " " + table[r][c] + "\n";
            // Quoting on commas alone is enough because no field in the table holds a quote or a
            // line break.
            const bool quote = table[r][c].find(',') != std::string::npos;
            csv += (c ? "," : "") + (quote ? "\"" + table[r][c] + "\"" : table[r][c]);
        }
        script += "set J" + std::to_string(r + 1) + " note " + std::to_string(r + 1) + "\n";
        csv += "\n";
    }
    const std::string source = file("orders.csv", csv), kept_path = (dir / "kept.json").string();
    // Reading everything as text with no default NA values keeps the ids as strings and empty
    // fields as empty strings.
    const std::string pandas = "/usr/bin/python3 -c 'import sys, json, pandas as pd\n"
                               "f = pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False)\n"
                               "json.dump(list(f.drop_duplicates(subset=[\"region\", \"product\"])[\"order_id\"]), "
                               "open(sys.argv[2], \"w\"))' '" + source + "' '" + kept_path + "'";
    ASSERT_EQ(std::system(pandas.c_str()), 0);
    const auto kept = nlohmann::json::parse(read(kept_path)).get<std::vector<std::string>>();
    // Pins the reference result too, so a change in what pandas keeps shows up here and not as a
    // sheet failure.
    ASSERT_EQ(kept, (std::vector<std::string>{"1", "2", "4", "6"}));

    const DriverAnswers out =
        run(script + "dump cells\nselect C1:D7\ncmd dat.dedup\ndump status\ndump cells\nkey ctrl+z\ndump cells\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_EQ(out.lines.size(), 4u);
    const nlohmann::json& before = out.lines[0]["cells"];
    const nlohmann::json& after = out.lines[2]["cells"];
    EXPECT_EQ(out.lines[1]["status"]["text"], "Duplicates removed: 2 (keys C:D, rows A:H)");
    // The input row of each order id, as the sheet held it.
    const auto row_of = [&](const std::string& id) {
        for (int r = 2; r <= 7; ++r)
            if (before["A" + std::to_string(r)]["input"] == id) return r;
        return 0;
    };
    for (int r = 1; r <= 7; ++r) {
        const std::string row = std::to_string(r);
        // The header, then the kept orders in their order, then empty rows.
        const int from = r == 1 ? 1 : r - 2 < static_cast<int>(kept.size()) ? row_of(kept[static_cast<size_t>(r - 2)]) : 0;
        for (char col = 'A'; col <= 'H'; ++col) {
            const std::string ref = col + row;
            if (from == 0) {
                EXPECT_FALSE(after.contains(ref)) << ref;
            } else if (before.contains(col + std::to_string(from))) {
                EXPECT_EQ(after[ref]["input"], before[col + std::to_string(from)]["input"]) << ref;
            } else {
                // A cell that was absent in the source row, such as the note of order 2, must be
                // absent after the move, not left over from the row it replaced.
                EXPECT_FALSE(after.contains(ref)) << ref;
            }
        }
        EXPECT_EQ(after["J" + row], before["J" + row]) << "J" << row;
    }
    // A single undo must restore every cell, so the whole dump is compared.
    EXPECT_EQ(out.lines[3]["cells"], before);
}

// ---- Text to Columns ----

TEST_F(DataDriver, TextToColumnsKeepsEmptyFieldsAndAsksBeforeReplacing) {
    const DriverAnswers pair = run("set A1 2023,North,,12\nset A2 2023,South,7,12\nselect A1:A2\n"
                                   "dialog \\n\ncmd dat.text2col\ndump messages\ndump cells\n");
    ASSERT_EQ(pair.exit_code, 0);
    ASSERT_EQ(pair.lines.size(), 2u);
    EXPECT_TRUE(pair.lines[0]["messages"].empty()) << "empty neighbours ask nothing";
    const nlohmann::json& cells = pair.lines[1]["cells"];
    EXPECT_EQ(cells["A1"]["input"], "2023");
    EXPECT_EQ(cells["B1"]["input"], "North");
    // The empty field between two commas still takes its column: 12 lands in D1, not C1.
    EXPECT_FALSE(cells.contains("C1"));
    EXPECT_EQ(cells["D1"]["input"], "12");
    EXPECT_EQ(cells["C2"]["input"], "7");

    const std::string orders = (dir / "orders.csv").string();
    const std::string make = "/usr/bin/python3 '" + std::string(kstv::test::source_dir()) + "/tests/calc/data/orders_csv.py' '" +
                             orders + "' 300";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // The first answer accepts the split, the second answers the question about replacing with its
    // default, No. The four lines are the open result, the cells before, the messages and the
    // cells after.
    const DriverAnswers out = run("open " + orders + "\ndump cells\nselect E2:E301\ndialog \\n\ndialog \\n\n"
                                  "cmd dat.text2col\ndump messages\ndump cells\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_EQ(out.lines.size(), 4u);
    ASSERT_EQ(out.lines[0]["open"]["ok"], true) << out.lines[0];
    // The first and the last order name their customer "Last, First", above a quantity.
    for (const char* ref : {"E2", "E301"})
        EXPECT_NE(out.lines[1]["cells"][ref]["input"].get<std::string>().find(", "), std::string::npos) << ref;
    // F2 must already be filled, or splitting the names in E would have nothing to ask about.
    EXPECT_EQ(out.lines[1]["cells"]["F2"]["kind"], 1);
    EXPECT_EQ(out.lines[2]["messages"],
              nlohmann::json::parse(R"([{"title":"Confirm","text":"Replace the contents of F2:F301?"}])"));
    EXPECT_EQ(out.lines[3]["cells"], out.lines[1]["cells"]) << "No writes nothing";
}

}  // namespace
}  // namespace kestova::calc::test
