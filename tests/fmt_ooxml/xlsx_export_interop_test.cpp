// A workbook written by our exporter read by an independent reader (python3-openpyxl, when
// installed): values, formulas, styles, merge, sizes, pane, header, page setup and print area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"

using namespace kstv::test;

TEST(XlsxExportInterop, AnIndependentReaderSeesTheSameWorkbook) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const std::string path = (dir / "interop.xlsx").string();
    kstv_error e{};
    ASSERT_EQ(InteropBook().write(path, &e), KSTV_OK) << e.message;
    const std::string report = (dir / "report.txt").string();
    const std::string command = std::string("/usr/bin/python3 '") + source +
                                "/tests/fmt_ooxml/check_openpyxl_export.py' '" + path + "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output;
}
