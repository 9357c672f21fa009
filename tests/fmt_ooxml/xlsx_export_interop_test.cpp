// A workbook written by our exporter read by an independent reader (python3-openpyxl, when
// installed): values, formulas, styles, merge, sizes, pane, header, page setup and print area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"

using namespace kstv::test;

TEST(XlsxExportInterop, AnIndependentReaderSeesTheSameWorkbook) {
    // Tries the import in the same interpreter that runs the check later. A machine without the
    // module skips the test, whereas a missing KSTV_SOURCE_DIR below fails it, since the check
    // script could not be found.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const std::string path = (dir / "interop.xlsx").string();
    kstv_error e{};
    ASSERT_EQ(InteropBook().write(path, &e), KSTV_OK) << e.message;
    const std::string report = (dir / "report.txt").string();
    // Standard output goes to the report first and the error stream then follows it, so a Python
    // traceback lands in the file too. The report is read before the status is checked and becomes
    // the failure message.
    const std::string command = std::string("/usr/bin/python3 '") + source +
                                "/tests/fmt_ooxml/check_openpyxl_export.py' '" + path + "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output;
}

TEST(XlsxExportInterop, HostileTextsOpenInTheIndependentReader) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TempDir dir;
    const std::string path = (dir / "hostile.xlsx").string();
    // The literals are split because a hex escape takes in every hex digit after it: "\x01b" would
    // be the single character 0x1b.
    const std::vector<kstv_xlsx_cell_ms> cells{text_cell(0, 0, 0, "a\x01" "b\xFF" "c"), text_cell(1, 0, 0, "ok")};
    const char* names[] = {"Twice", "twice"};
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), names, 2, cells.data(), 2, nullptr), KSTV_OK);
    const std::string report = (dir / "report.txt").string();
    const std::string command =
        "/usr/bin/python3 -c 'import sys, openpyxl; wb = openpyxl.load_workbook(sys.argv[1]); "
        "print(wb.sheetnames, ascii(wb.worksheets[0][\"A1\"].value))' '" + path + "' >'" + report + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(report);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The control character is gone, the invalid byte has become U+FFFD, and the second name got a
    // suffix because names are compared without regard to case. ascii() prints the replacement
    // character as an escape, so the expected text doesn't depend on the locale.
    EXPECT_EQ(output, "['Twice', 'twice (2)'] 'ab\\ufffdc'\n");
}
