// calc-driver's open and save lines: a workbook saved by one run opens in the next.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bad_files.hpp"
#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

// A save runs on a scheduler worker, where libzip's use of OpenSSL leaves per-thread state that
// LeakSanitizer reports at exit; that memory is OpenSSL's.
std::string lsan_env() {
    const char* src = getenv("KSTV_SOURCE_DIR");
    return "LSAN_OPTIONS=suppressions='" + std::string(src != nullptr ? src : ".") + "/tests/calc/files/lsan.supp'";
}

// The answers holding `key`; the export library's own log lines share standard output.
std::vector<nlohmann::json> answers(const DriverAnswers& run, const char* key) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& line : run.lines)
        if (line.is_object() && line.contains(key)) out.push_back(line[key]);
    return out;
}

TEST(FilesDriver, SaveThenOpenAcrossRuns) {
    kstv::test::TempDir dir;
    const std::string book = (dir / "book.xlsx").string();
    const std::string csv = (dir / "sheet.csv").string();
    const DriverAnswers saved = run_driver(dir, "set A1 21\nset A2 =A1*2\nsave " + book + "\nsave " + csv + "\n",
                                           "--lang en", lsan_env());
    ASSERT_EQ(saved.exit_code, 0);
    const auto saves = answers(saved, "save");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0]["status"], "Saved: " + book);
    EXPECT_EQ(saves[1]["status"], "Saved: " + csv);

    const DriverAnswers opened =
        run_driver(dir, "open " + book + "\ndump cells\nopen " + dir.str() + "/none.txt\n", "--lang en", lsan_env());
    const auto opens = answers(opened, "open");
    const auto cells = answers(opened, "cells");
    ASSERT_EQ(opens.size(), 2u);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(opens[0]["ok"], true);
    EXPECT_EQ(cells[0]["A2"]["input"], "=A1*2");
    EXPECT_EQ(cells[0]["A2"]["display"], "42");
    EXPECT_EQ(opens[1]["ok"], false);
}

std::string source_dir() {
    const char* src = getenv("KSTV_SOURCE_DIR");
    return src != nullptr ? src : ".";
}

std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

std::string round_trip_tool(const std::string& mode, const std::string& path) {
    return run_command("/usr/bin/python3 '" + source_dir() + "/tests/calc/files/csv_round_trip.py' " + mode + " '" +
                       path + "'");
}

// A workbook made by openpyxl, opened and saved as CSV: python's csv reader finds each cell as
// Calc shows it (the formula's result, the date as shown, 0.1 and 00123 as they are), and the
// edit line holds 0.1, not the 17-digit text.
TEST(FilesDriver, CsvHoldsTheShownValuesOfAnOpenpyxlWorkbook) {
    kstv::test::TempDir dir;
    const std::string book = (dir / "book.xlsx").string(), csv = (dir / "out.csv").string();
    round_trip_tool("make", book);
    const DriverAnswers run =
        run_driver(dir, "open " + book + "\nsave " + csv + "\ndump cells\n", "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
    const auto cells = answers(run, "cells");
    ASSERT_EQ(cells.size(), 1u);
    const nlohmann::json rows = nlohmann::json::parse(round_trip_tool("read", csv), nullptr, false);
    ASSERT_TRUE(rows.is_array()) << round_trip_tool("read", csv);
    ASSERT_EQ(rows.size(), 6u);
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const std::string shown = cells[0]["A" + std::to_string(r + 1)]["display"];
        EXPECT_EQ(rows[r][0], r == 4 ? "'" + shown : shown);
    }
    EXPECT_EQ(rows[0][0], "7.5");
    EXPECT_EQ(rows[0][1], "2.5");
    EXPECT_NE(rows[1][0], "45293");  // the date as shown, not its serial
    EXPECT_EQ(rows[2][0], "0.1");
    EXPECT_EQ(rows[3][0], "00123");
    EXPECT_EQ(rows[4][0], "'-5 apples");  // a reader would evaluate it
    EXPECT_EQ(rows[5][0], "534.714285714");  // shown in full, whatever the column's width
    EXPECT_EQ(cells[0]["A3"]["input"], "0.1");
}

// A CSV that starts with a byte-order mark: the mark is no part of the first header.
TEST(FilesDriver, AByteOrderMarkIsDroppedOnOpen) {
    kstv::test::TempDir dir;
    const std::string csv = (dir / "bom.csv").string();
    std::ofstream(csv, std::ios::binary) << "\xEF\xBB\xBFname,qty\r\nx,1\r\n";
    const DriverAnswers run = run_driver(dir, "open " + csv + "\nset D1 =MATCH(\"name\",A1:B1,0)\ndump cells\n",
                                         "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
    const auto cells = answers(run, "cells");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]["A1"]["input"], "name");
    EXPECT_EQ(cells[0]["D1"]["display"], "1");
}

// One row of 100,000 fields: the first 16,384 load, and the user is told the rest were cut.
TEST(FilesDriver, AWideRowOpensWithTheColumnsCutMessage) {
    kstv::test::TempDir dir;
    const std::string csv = (dir / "wide.csv").string();
    {
        std::ofstream out(csv, std::ios::binary);
        for (int i = 0; i < 100000; ++i) out << (i > 0 ? "," : "") << i;
        out << "\n";
    }
    const DriverAnswers run = run_driver(dir, "open " + csv + "\ndump status\n", "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
    const auto status = answers(run, "status");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]["text"],
              "CSV loaded: 1 rows; Columns beyond 16,384 were cut; the widest row has 100,000 fields.");
}

// File > Open on each bad file the chooser hands over (a regular file: it takes no missing path,
// opens folders and refuses pipes): the "Open" message with the reason, on the status line too, and the workbook that
// was open stays as it was.
TEST(FilesDriver, ABadFileFromOpenShowsWhyAndKeepsTheWorkbook) {
    kstv::test::TempDir dir;
    std::vector<BadFile> files = make_bad_files(dir.path());
    std::erase_if(files, [](const BadFile& f) { return !std::filesystem::is_regular_file(f.path); });
    std::string script = "set A1 keep\nset B2 =1+1\ndump cells\n";
    for (const BadFile& f : files) script += "answer " + f.path + "\ncmd file.openxlsx\ndump status\ndump cells\n";
    script += "dump dialogs\n";
    const DriverAnswers run = run_driver(dir, script, "--lang en", lsan_env(), 120);
    ASSERT_EQ(run.exit_code, 0);
    const auto cells = answers(run, "cells");
    const auto status = answers(run, "status");
    ASSERT_EQ(cells.size(), files.size() + 1);
    ASSERT_EQ(status.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].what);
        EXPECT_EQ(status[i]["text"], "Could not open " + files[i].path + ": " + files[i].reason + ".");
        EXPECT_EQ(cells[i + 1], cells[0]);
    }
    // Each open is the chooser, then the message.
    const auto dialogs = answers(run, "dialogs");
    ASSERT_EQ(dialogs.size(), 1u);
    ASSERT_EQ(dialogs[0].size(), 2 * files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(dialogs[0][2 * i]["title"], "Open Workbook");
        EXPECT_EQ(dialogs[0][2 * i + 1]["class"], "KestovaPromptWindow");
        EXPECT_EQ(dialogs[0][2 * i + 1]["title"], "Open");
    }
}

// The workbook and CSV choosers speak the interface's language.
TEST(FilesDriver, ChooserTitlesFollowTheLanguage) {
    const struct {
        const char* lang;
        std::vector<std::string> titles;
    } cases[] = {
        {"en", {"Open Workbook", "Save as XLSX", "Import CSV (streaming)"}},
        {"es", {"Abrir libro", "Guardar como XLSX", "Importar CSV (streaming)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        kstv::test::TempDir dir;
        const DriverAnswers run = run_driver(dir, "cmd file.openxlsx\ncmd file.saveas\ncmd csv.openstream\ndump dialogs\n",
                                             std::string("--lang ") + c.lang, lsan_env(), 60);
        ASSERT_EQ(run.exit_code, 0);
        const auto dialogs = answers(run, "dialogs");
        ASSERT_EQ(dialogs.size(), 1u);
        std::vector<std::string> titles;
        for (const nlohmann::json& d : dialogs[0]) titles.push_back(d["title"]);
        EXPECT_EQ(titles, c.titles);
    }
}

// The close request with an unsaved entry asks; Cancel keeps the window, Don't Save closes it.
TEST(FilesDriver, ClosingWithChangesAsksFirst) {
    kstv::test::TempDir dir;
    const DriverAnswers unchanged = run_driver(dir, "close\ndump cells\n", "--lang en", lsan_env(), 60);
    ASSERT_EQ(unchanged.exit_code, 0);
    EXPECT_EQ(answers(unchanged, "closed").size(), 1u);
    EXPECT_TRUE(answers(unchanged, "cells").empty());

    const DriverAnswers run = run_driver(
        dir, "char unsaved\nkey Return\nclose\ndump cells\ndialog \\d\\n\nclose\ndump cells\ndump dialogs\n",
        "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
    const auto cells = answers(run, "cells");
    ASSERT_EQ(cells.size(), 1u);  // after Cancel; nothing after the close
    EXPECT_EQ(cells[0]["A1"]["input"], "unsaved");
    EXPECT_EQ(answers(run, "closed").size(), 1u);
    const auto dialogs = answers(run, "dialogs");
    EXPECT_TRUE(dialogs.empty());
}

// A script that answers none of the dialogs it opens still ends: the CSV's formula question, the
// question whether to keep the file CSV, the save choosers and the open chooser each get Escape,
// which declines or cancels.
TEST(FilesDriver, UnansweredDialogsGetEscape) {
    kstv::test::TempDir dir;
    const std::string csv = (dir / "quirky.csv").string();
    std::ofstream(csv) << "=1+2,x\n";
    const DriverAnswers run = run_driver(dir,
                                         "open " + csv +
                                             "\ndump cells\ncmd file.save\nkey ctrl+S\ncmd file.saveas\n"
                                             "cmd file.openxlsx\ndump cells\ndump dialogs\n",
                                         "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
    const auto dialogs = answers(run, "dialogs");
    ASSERT_EQ(dialogs.size(), 1u);
    std::vector<std::string> titles;
    for (const nlohmann::json& d : dialogs[0]) titles.push_back(d["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"Confirm", "Save: this workbook came from a CSV file",
                                                "Save: this workbook came from a CSV file", "Save as XLSX",
                                                "Open Workbook"}));
    const auto cells = answers(run, "cells");
    ASSERT_EQ(cells.size(), 2u);
    for (const nlohmann::json& c : cells) {
        EXPECT_EQ(c["A1"]["input"], "'=1+2");  // the question got no: the formula stays text
        EXPECT_EQ(c["A1"]["kind"], 2);
        EXPECT_EQ(c["B1"]["input"], "x");
    }
    // Nothing was written: the cancelled choosers leave only the file that was opened.
    int32_t books = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string ext = entry.path().extension().string();
        books += ext == ".csv" || ext == ".xlsx" ? 1 : 0;
    }
    EXPECT_EQ(books, 1);
}

}  // namespace
}  // namespace kestova::calc::test
