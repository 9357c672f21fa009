// Conditional-format rules through .xlsx: saved beside the cells, read by an independent reader,
// and opened again as the same rule list; hostile rule elements in a file.
#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include "calc_support.hpp"
#include "formatting.hpp"
#include "kstv_fmt_ooxml.h"

namespace kestova::calc::test {
namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[512];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

class CfFiles : public GridTest {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        GridTest::SetUp();
        grid.spanish = false;
    }
    void save(const std::string& path) {
        grid.file_path = path;
        grid.save_xlsx(false);
        grid.finish_saves(true);
    }
    kstv::test::TempDir home, dir;
};

TEST_F(CfFiles, RulesSurviveSaveAndOpen) {
    for (int r = 0; r < 10; ++r) set(("C" + std::to_string(r + 3)).c_str(), std::to_string(r * 3).c_str());
    const std::vector<CfRule> rules = {
        CfRule{4, 2, 2, 3, 11, 0, 0, "", 3},   CfRule{1, 2, 2, 2, 11, 0, 0, "", 2},
        CfRule{3, 2, 2, 4, 11, 5, 0, "", 0},   CfRule{0, 3, 0, 3, 5, 0, 0, "", 5},
        CfRule{2, 2, 2, 2, 11, 0, 1, "", 0},   CfRule{2, 2, 2, 2, 11, 0, 0, "", 0},
        CfRule{5, 2, 2, 2, 11, 0, 3, "", 0},   CfRule{6, 2, 2, 2, 11, 0, 4, "", 0},
        CfRule{7, 2, 2, 2, 11, 0, 0, "", 0},   CfRule{8, 2, 2, 2, 11, 0, 0, "", 0},
        CfRule{9, 2, 2, 2, 11, 0, 0, "", 0},   CfRule{10, 2, 2, 2, 11, 0, 0, "<=7.5", 0},
    };
    grid.cf_rules = rules;
    const std::string book = dir.str() + "/rules.xlsx";
    save(book);
    ASSERT_EQ(grid.file_path, book) << grid.status_text;

    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_xlsx(book));
    EXPECT_EQ(other.cf_rules, rules);

    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    grid.cf_rules.assign(rules.begin(), rules.begin() + 3);  // a colour scale, a data bar, Greater than
    save(book);
    const std::string out =
        run("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
            "print(' '.join(sorted(str(cf.sqref) + '=' + ','.join(r.type for r in cf.rules) "
            "for cf in ws.conditional_formatting)))\" " + book);
    EXPECT_EQ(out, "C3:C12=dataBar C3:D12=colorScale C3:E12=cellIs\n");
}

// A written package whose sheet holds the given conditionalFormatting elements.
std::string book_with(const kstv::test::TempDir& dir, const std::string& name, const std::string& elements) {
    const std::string path = dir.str() + "/" + name;
    const kstv_xlsx_cell_ms cell{0, 0, 0, 1, 1.0, nullptr, nullptr, 0, {}};
    const char* names[] = {"Sheet1"};
    EXPECT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), names, 1, &cell, 1, nullptr), KSTV_OK);
    // Replace the sheet part with one that carries the elements.
    const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                              "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>" + elements + "</worksheet>";
    const std::string part = dir.str() + "/sheet1.xml";
    std::ofstream(part, std::ios::binary) << sheet;
    const std::string cmd = "cd " + dir.str() + " && mkdir -p xl/worksheets && cp sheet1.xml xl/worksheets/ && "
                            "/usr/bin/python3 -c \"import zipfile,sys; src=sys.argv[1]; "
                            "z=zipfile.ZipFile(src); items=[(i,z.read(i.filename)) for i in z.infolist()]; z.close(); "
                            "o=zipfile.ZipFile(src,'w',zipfile.ZIP_DEFLATED); "
                            "[o.writestr(i, open('xl/worksheets/sheet1.xml','rb').read() if i.filename=='xl/worksheets/sheet1.xml' else d) for i,d in items]; "
                            "o.close()\" " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return path;
}

TEST_F(CfFiles, HostileRuleElementsAreSkippedOrBounded) {
    std::string many = "<conditionalFormatting sqref=\"";
    for (int i = 0; i < 70000; ++i) many += "A" + std::to_string(i % 1000 + 1) + " ";
    many += "\"><cfRule type=\"duplicateValues\" priority=\"1\"/></conditionalFormatting>";
    const struct {
        const char* what;
        std::string elements;
        size_t rules;
    } cases[] = {
        {"bad ranges and types",
         "<conditionalFormatting sqref=\"A0 XFE1 $A$1 B2:A1\"><cfRule type=\"dataBar\" priority=\"1\"/>"
         "<cfRule type=\"expression\" priority=\"2\"><formula>A1&gt;2</formula></cfRule>"
         "<cfRule type=\"cellIs\" operator=\"between\" priority=\"3\"><formula>1</formula></cfRule>"
         "<cfRule type=\"cellIs\" operator=\"greaterThan\" priority=\"4\"><formula>A1</formula></cfRule>"
         "<cfRule type=\"colorScale\" priority=\"5\"><colorScale><color rgb=\"zz\"/></colorScale></cfRule>"
         "</conditionalFormatting>",
         1},
        {"a huge rank", "<conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"top10\" rank=\"99999999999999\"/>"
                        "</conditionalFormatting>", 1},
        {"a range list beyond the bound", many, 65536},
        {"no rules", "<conditionalFormatting/>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book = book_with(dir, "hostile.xlsx", c.elements);
        CellGrid other;
        ASSERT_TRUE(other.init(false));
        ASSERT_TRUE(other.open_xlsx(book)) << other.status_text;
        EXPECT_EQ(other.cf_rules.size(), c.rules);
        for (const CfRule& r : other.cf_rules) {
            EXPECT_LE(r.first_col, r.last_col);
            EXPECT_LE(r.first_row, r.last_row);
            if (r.kind == 5) EXPECT_EQ(r.n, 2147483647);
        }
    }
}

}  // namespace
}  // namespace kestova::calc::test
