// Conditional-format rules through .xlsx: saved beside the cells, read by an independent reader,
// and opened again as the same rule list.
#include <stdlib.h>

#include <cstdio>

#include "calc_support.hpp"
#include "formatting.hpp"
#include "kstv_fmt_ooxml.h"

namespace kestova::calc::test {
namespace {

// Collects what a shell command prints on standard output. A pipe that can't be opened gives an
// empty string, just like a command that prints nothing, and the exit status is dropped, so
// callers judge a run by its text.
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
    // HOME must change before the base set-up runs, so that anything reading it from then on gets
    // the temporary folder.
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        GridTest::SetUp();
        grid.spanish = false;
    }
    // save_xlsx takes no path, so file_path has to be set first. finish_saves comes last because
    // callers read the file as soon as this returns.
    void save(const std::string& path) {
        grid.file_path = path;
        grid.save_xlsx(false);
        grid.finish_saves(true);
    }
    kstv::test::TempDir home, dir;
};

TEST_F(CfFiles, RulesSurviveSaveAndOpen) {
    for (int r = 0; r < 10; ++r) set(("C" + std::to_string(r + 3)).c_str(), std::to_string(r * 3).c_str());
    // After the kind come zero-based first column, first row, last column and last row: 2, 2, 3,
    // 11 is C3:D12. Kinds 0 to 10 all appear, and kind 2 twice, differing only in the seventh
    // value.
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
    // Comparing the vectors checks the order of the rules as well as their fields.
    EXPECT_EQ(other.cf_rules, rules);

    // The skip stands after the round trip, so that part is still checked on a machine without
    // openpyxl.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    grid.cf_rules.assign(rules.begin(), rules.begin() + 3);  // a colour scale, a data bar, Greater than
    save(book);
    // Sorting the lines in Python keeps the check independent of the order in which openpyxl lists
    // the ranges.
    const std::string out =
        run("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
            "print(' '.join(sorted(str(cf.sqref) + '=' + ','.join(r.type for r in cf.rules) "
            "for cf in ws.conditional_formatting)))\" " + book);
    EXPECT_EQ(out, "C3:C12=dataBar C3:D12=colorScale C3:E12=cellIs\n");
}

// A colour scale in colours no preset has keeps them: saved in the producer's (openpyxl's)
// colours, where a preset's colours still read as the preset.
TEST_F(CfFiles, AScaleKeepsTheFilesOwnColours) {
    size_t count = 0;
    const CfScalePreset* presets = cf_scale_presets(&count);
    kstv_xlsx_cf_rule preset{};
    preset.kind = 4;
    preset.low = presets[2].a;
    preset.mid = presets[2].b;
    preset.high = presets[2].c;
    // Three colours equal to those of preset 2 must come back as index 2, with no colours stored
    // in the rule itself.
    const CfRule as_preset = cf_rule_from_xlsx(preset);
    EXPECT_EQ(as_preset.color_index, 2);
    EXPECT_FALSE(as_preset.has_scale_colors());

    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = dir.str() + "/scale.xlsx", saved = dir.str() + "/scale-saved.xlsx";
    run("/usr/bin/python3 -c \"import openpyxl,sys\n"
        "from openpyxl.formatting.rule import ColorScaleRule\n"
        "wb=openpyxl.Workbook(); ws=wb.active\n"
        "for r in range(1, 5): ws.cell(r, 1, r)\n"
        "ws.conditional_formatting.add('A1:A4', ColorScaleRule(start_type='min', start_color='FFFFFF', "
        "mid_type='percentile', mid_value=50, mid_color='00FF00', end_type='max', end_color='FF0000'))\n"
        "wb.save(sys.argv[1])\" " + made);
    ASSERT_TRUE(grid.open_xlsx(made));
    ASSERT_EQ(grid.cf_rules.size(), 1u);
    EXPECT_EQ(grid.cf_rules[0].kind, 4);
    // The file's six-digit colours arrive as opaque ARGB: 00FF00 becomes 0xFF00FF00.
    EXPECT_EQ(grid.cf_rules[0].scale_low, 0xFFFFFFFFu);
    EXPECT_EQ(grid.cf_rules[0].scale_mid, 0xFF00FF00u);
    EXPECT_EQ(grid.cf_rules[0].scale_high, 0xFFFF0000u);
    save(saved);
    // Taking the last six digits leaves the alpha out, so only red, green and blue are compared.
    const std::string colours = "/usr/bin/python3 -c \"import openpyxl,sys\n"
                                "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                "for cf in ws.conditional_formatting:\n"
                                "    for r in cf.rules: print(str(cf.sqref), [c.rgb[-6:] for c in r.colorScale.color])\" ";
    EXPECT_EQ(run(colours + saved), "A1:A4 ['FFFFFF', '00FF00', 'FF0000']\n");
}

}  // namespace
}  // namespace kestova::calc::test
