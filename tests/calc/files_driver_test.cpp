// calc-driver's open and save lines: a workbook saved by one run opens in the next.
#include <filesystem>
#include <fstream>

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

// A script that answers none of the dialogs it opens still ends: the CSV's formula question, the
// save choosers and the open chooser each get Escape, which declines or cancels.
TEST(FilesDriver, UnansweredDialogsGetEscape) {
    kstv::test::TempDir dir;
    const std::string csv = (dir / "quirky.csv").string();
    std::ofstream(csv) << "=1+2,x\n";
    const DriverAnswers run = run_driver(
        dir, "open " + csv + "\ndump cells\ncmd file.save\ncmd file.saveas\ncmd file.openxlsx\ndump cells\n",
        "--lang en", lsan_env(), 60);
    ASSERT_EQ(run.exit_code, 0);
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
