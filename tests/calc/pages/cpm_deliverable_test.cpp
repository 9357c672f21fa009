// The "--deliverable-cpm" sample: the schedule's values and formulas, the Gantt bars, the
// summary's conclusion, the learn-store lines of the report, the .xlsx read back by an independent
// reader (openpyxl), and the switch in a whole program run.
#include <sys/stat.h>
#include <unistd.h>

#include "assistant_seam.hpp"
#include "calc_support.hpp"
#include "cpm_deliverable.hpp"
#include "file_support.hpp"
#include "pages_fixture.hpp"
#include "print_seam.hpp"
#include "program.hpp"

namespace kestova::calc::test {
namespace {

TEST(CpmHelpers, IntegerListsLettersAndWidths) {
    // Every non-digit only separates, so "12-3" is 12 and 3 rather than a negative number, and
    // text without digits gives an empty list. A run of digits too long for int64_t stops at
    // INT64_MAX instead of wrapping.
    const std::pair<const char*, std::vector<int64_t>> lists[] = {
        {"3, 5;7", {3, 5, 7}}, {"12-3", {12, 3}}, {"-", {}}, {"", {}}, {"abc", {}}, {"007", {7}},
        {"99999999999999999999999", {INT64_MAX}},
    };
    for (const auto& [text, want] : lists) EXPECT_EQ(parse_int_list(text), want) << text;
    EXPECT_TRUE(parse_int_list(nullptr).empty());
    // Columns count from 0 and the letters have no zero digit: 26 one-letter names (0 to 25) plus
    // 676 two-letter names (26 to 701), so 702 is the first with three.
    const std::pair<int32_t, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [col, want] : letters) EXPECT_EQ(deliverable_col_letters(col), want) << col;
    // Both indexes count from 0: column 6 is G and row 9 is shown as 10.
    EXPECT_EQ(deliverable_cell_ref(6, 9), "G10");
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    // The width is 7.4 pixels per character of the longest text plus 18, held between 46 and 340.
    // Two characters give 32.8, raised to 46; sixty give 462, cut to 340.
    deliverable_fit_column(grid, 0, "ID", {"ab"});
    EXPECT_FLOAT_EQ(grid.col_widths[0], 46);
    deliverable_fit_column(grid, 1, "x", {std::string(60, 'y')});
    EXPECT_FLOAT_EQ(grid.col_widths[1], 340);
    CellStyle st;
    st.h_align = 4;
    // 5 sets bits 1 and 4, which come out as the top and bottom borders, while the left one stays
    // off.
    st.borders = 5;
    st.double_underline = true;
    const kstv_xlsx_style out = style_to_export_cell(st);
    EXPECT_EQ(out.h_align, 1);
    EXPECT_EQ(out.border_top, 1);
    EXPECT_EQ(out.border_bottom, 1);
    EXPECT_EQ(out.border_left, 0);
    EXPECT_EQ(out.underline, 1);
}

TEST(CpmHelpers, TheScheduleOfTheSample) {
    const std::vector<CpmActivity> acts = cpm_activities();
    ASSERT_EQ(acts.size(), 24u);
    // Critical means no slack. The four activities with slack are 0, 4, 5 and 7, which leaves 20
    // of the 24.
    int critical = 0;
    for (const CpmActivity& a : acts) critical += a.critical;
    EXPECT_EQ(critical, 20);
    EXPECT_EQ(acts[0].slack, 1);
    EXPECT_EQ(acts[4].slack, 38);
    EXPECT_EQ(acts[5].slack, 38);
    EXPECT_EQ(acts[7].slack, 7);
    // Activity 6 runs from week 6 to week 18, so it lasts 12 weeks; the Gantt test below expects a
    // bar of 12 cells for it.
    EXPECT_EQ(acts[6].es, 6);
    EXPECT_EQ(acts[6].ef, 18);
    EXPECT_EQ(acts[23].ef, 42);
    // The longest name is wider than the column's 340-pixel bound.
    size_t longest = 0;
    for (const CpmActivity& a : acts) longest = std::max(longest, std::string(a.name).size());
    EXPECT_GT(7.4 * static_cast<double>(longest) + 18, 340);
}

// Learn-store stand-in: counts and keeps what it is taught.
struct FakeLearn {
    // One shared instance, so the service lambdas reach it without a capture. SetUp assigns a
    // fresh value to it, otherwise counts would carry over from one test to the next.
    static FakeLearn& get() {
        static FakeLearn f;
        return f;
    }
    uint64_t examples = 3;
    std::vector<std::pair<std::string, std::string>> answers;
    int saves = 0, loads = 0;
};

class CpmSample : public PagesTest {
protected:
    // The assistant services are global to the process. They are copied here and put back in
    // TearDown, so the fakes a test installs don't reach later tests.
    void SetUp() override {
        PagesTest::SetUp();
        saved = assistant_services();
        FakeLearn::get() = FakeLearn{};
    }
    void TearDown() override {
        assistant_services() = saved;
        PagesTest::TearDown();
    }
    // Rebuilds the per-user folder path from the temp directory and the user id instead of asking
    // the program, so a change of location makes the tests fail.
    std::string folder() const { return tmp.str() + "/kestova-calc-" + std::to_string(getuid()); }
    std::string run() {
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_FALSE(private_temp_folder().empty());
        return run_cpm_deliverable(grid, folder() + "/kstv-calc-cpm.xlsx");
    }
    // Reads a cell by its A1 name. With display true it gives the shown result, with false the
    // input, such as the formula text. The parse result isn't checked, so a1 must be a valid
    // reference.
    std::string cell(int32_t sheet_index, const char* a1, bool display) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return read_cell_text(grid.sheets[static_cast<size_t>(sheet_index)]->sheet, c, r, display);
    }
    AssistantServices saved;
};

TEST_F(CpmSample, BuildsTheThreeSheets) {
    const std::string report = run();
    // The leading and trailing line breaks in these searches pin whole report lines, so a longer
    // line that merely contains the text doesn't match.
    EXPECT_NE(report.find("\nsheets=CPM | Gantt (Timing) | Resumen\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nxlsx_result=ok\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nrecall: (learn unavailable)\npredict: (learn unavailable)\n"), std::string::npos);
    EXPECT_NE(report.find("chart_tool(ins.chart.bar)=inserted"), std::string::npos);
    // The returned report is also written to a text file beside the workbook, byte for byte the
    // same.
    EXPECT_EQ(slurp(folder() + "/kstv-calc-cpm-learn.txt"), report);
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.active_sheet, 0);

    // Formulas and their results after recalculation.
    EXPECT_EQ(cell(0, "F13", false), "=MAX(G10,G12)");
    EXPECT_EQ(cell(0, "G13", false), "=F13+E13");
    EXPECT_EQ(cell(0, "I10", false), "=MIN(H13)");
    EXPECT_EQ(cell(0, "I14", false), "42");
    EXPECT_EQ(cell(0, "K11", false), "=IF(J11=0,\"SI\",\"\")");
    kstv_sheet_recalc_all(grid.sheets[0]->sheet);
    int si = 0;
    for (int32_t row = 10; row <= 33; ++row) {
        const std::string j = "J" + std::to_string(row), k = "K" + std::to_string(row);
        const std::string slack = cell(0, j.c_str(), true);
        // Activity i sits in row 10 + i, so rows 10, 14, 15 and 17 hold the slack of activities 0,
        // 4, 5 and 7.
        const std::string want = row == 10 ? "1" : row == 14 || row == 15 ? "38" : row == 17 ? "7" : "0";
        EXPECT_EQ(slack, want) << j;
        si += cell(0, k.c_str(), true) == "SI";
    }
    EXPECT_EQ(si, 20);

    // CPM widths, frozen rows; the Gantt bars; the summary's fallback conclusion.
    EXPECT_FLOAT_EQ(grid.col_width(0), 46);
    // Column 2 holds the long names and hits the upper bound. Column 3 fits 12 characters: 7.4 *
    // 12 + 18 = 106.8.
    EXPECT_FLOAT_EQ(grid.col_width(2), 340);
    EXPECT_FLOAT_EQ(grid.col_width(3), 106.8f);
    EXPECT_EQ(grid.frozen_rows, 9);
    ASSERT_EQ(grid.charts.size(), 1u);
    EXPECT_EQ(grid.charts[0].title, "Duración por actividad (semanas)");
    ASSERT_EQ(grid.cf_rules.size(), 1u);
    const SheetView gantt = sheet_view(grid, 1);
    // A cell without a stored style reads as 0, the same as one with no fill.
    auto fill = [&](int32_t c, int32_t r) {
        const auto it = gantt.cell_styles->find(cell_key(c, r));
        return it == gantt.cell_styles->end() ? 0u : it->second.fill_color;
    };
    // A bar covers columns es + 3 to ef + 2. Activity 6 has es 6 and ef 18, which gives 9 to 20;
    // columns 8 and 21 are checked next to catch a bar that is one cell too long.
    for (int32_t c = 9; c <= 20; ++c) EXPECT_EQ(fill(c, 10), 0xFFC00000u) << c;  // J11:U11
    EXPECT_EQ(fill(8, 10), 0u);
    EXPECT_EQ(fill(21, 10), 0u);
    // Activity 7 has slack, so its bar has the other colour.
    for (int32_t c = 9; c <= 14; ++c) EXPECT_EQ(fill(c, 11), 0xFFDDEBF7u) << c;  // J12:O12
    // The last activity ends at week 42, so its bar ends in column 44, which is AS, where the SOP
    // mark stands.
    EXPECT_EQ(fill(43, 27), 0xFFC00000u);
    EXPECT_EQ(fill(44, 27), 0xFFC00000u);
    EXPECT_EQ(cell(1, "AS28", false), "◆ SOP");
    const std::string fallback = "La ruta critica gobierna las 42 semanas del proyecto; el SOP se compromete para el 22 de "
                                 "octubre de 2026.";
    EXPECT_EQ(cell(2, "A20", false), fallback);
    EXPECT_NE(report.find("ai_narrative(kstv_ai SUMMARIZE)=" + fallback + "\n"), std::string::npos);

    // The independent reader sees the formula and the cached text values.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // load_workbook without data_only returns the formula text of F13, not its cached result.
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(wb.sheetnames))\n"
        "print(wb['CPM']['F13'].value)\n"
        "print(wb['Gantt (Timing)']['AS28'].value)\n"
        "print(wb['CPM']['A1'].font.b, wb['CPM'].merged_cells.ranges[0] is not None)\n";
    spit((dir / "check.py").string(), script);
    // Error output is merged in, so a Python traceback shows up in the failed comparison.
    const std::string out =
        run_command("/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + folder() + "/kstv-calc-cpm.xlsx' 2>&1");
    EXPECT_EQ(out, "CPM|Gantt (Timing)|Resumen\n=MAX(G10,G12)\n◆ SOP\nTrue True\n");
}

TEST_F(CpmSample, TeachesTheStoreAndUsesTheAssistant) {
    AssistantServices& s = assistant_services();
    s.learn_examples = [](LearnStoreHandle) { return FakeLearn::get().examples; };
    s.learn_teach_command = [](LearnStoreHandle, const char*, const char*) { ++FakeLearn::get().examples; };
    s.learn_remember_answer = [](LearnStoreHandle, const char* q, const char* a) {
        FakeLearn::get().answers.emplace_back(q, a);
    };
    s.learn_save = [](LearnStoreHandle) { ++FakeLearn::get().saves; };
    s.learn_load = [](LearnStoreHandle) { ++FakeLearn::get().loads; };
    // Only an exact question matches, and it reports similarity 1, printed as 1.000000 in the
    // report.
    s.learn_recall_answer = [](LearnStoreHandle, const char* q, std::string* answer, double* sim) {
        for (const auto& [question, a] : FakeLearn::get().answers)
            if (question == q) {
                *answer = a;
                *sim = 1;
                return true;
            }
        return false;
    };
    // A prediction that returns false is reported as "(unsure)".
    s.learn_predict_command = [](LearnStoreHandle, const char*, std::string*, double*) { return false; };
    // Keeps the first 20 bytes of the text, which is why cell A20 ends in the middle of a word.
    s.summarize = [](const std::string& text) { return "Resumen: " + text.substr(0, 20); };
    // The fakes ignore the handle, so any non-null address will do. It is cleared after the run
    // because the grid outlives this local variable.
    int store = 0;
    grid.learn = &store;
    const std::string report = run();
    grid.learn = nullptr;
    // The store starts at 3 examples and each taught command adds one, so 17 means 14 commands
    // were taught.
    EXPECT_NE(report.find("\nexamples_before=3\nexamples_after=17\n"), std::string::npos) << report;
    EXPECT_EQ(FakeLearn::get().answers.size(), 10u);
    EXPECT_EQ(FakeLearn::get().saves, 1);
    EXPECT_EQ(FakeLearn::get().loads, 1);
    EXPECT_NE(report.find("recall(\"cuando es el evento sop\") sim=1.000000 -> El SOP"), std::string::npos) << report;
    EXPECT_NE(report.find("predict(\"grafica de gantt del proyecto\") -> (unsure)\n"), std::string::npos);
    EXPECT_EQ(cell(2, "A20", false), "Resumen: El lanzamiento del s");
}

TEST_F(CpmSample, AnotherCpmSheetKeepsTheActiveName) {
    grid.add_sheet();
    // The first sheet already has the name CPM, so the sample fills the second sheet and leaves
    // that sheet's name alone. The tab colour and the formula below show where it went.
    grid.sheets[0]->name = "CPM";
    const std::string second = grid.sheets[1]->name;
    const std::string report = run();
    EXPECT_NE(report.find("\nsheets=CPM | " + second + " | Gantt (Timing) | Resumen\n"), std::string::npos) << report;
    EXPECT_EQ(grid.sheets[1]->tab_color, 0xFF217346u);
    EXPECT_EQ(cell(1, "F13", false), "=MAX(G10,G12)");
}

TEST_F(CpmSample, AFailedExportSaysFail) {
    // A path below a regular file can't be opened, whatever rights the user running the test has.
    spit((dir / "plain").string(), "a file, not a folder");
    const std::string report = run_cpm_deliverable(grid, (dir / "plain" / "x.xlsx").string());
    EXPECT_NE(report.find("\nxlsx_result=FAIL\nxlsx_bytes=-1\n"), std::string::npos) << report;
}

class CpmProgram : public UiTest {};

TEST_F(CpmProgram, TheSwitchWritesTheWorkbookAndTheReport) {
    kstv::test::TempDir tmp;
    // Set before the program runs, so that its private folder lands in this test's own temp
    // directory.
    setenv("TMPDIR", tmp.str().c_str(), 1);
    // The program starts the runtime and the UI itself, so the fixture's are shut down first, UI
    // before runtime. They are started again at the end in the reverse order.
    kstv_ui_shutdown();
    kstv_shutdown();
    StartupHooks hooks;
    hooks.resource_dir = source_resources();
    // Stands in for the event loop: it pumps a little and returns 0, so the run ends without a
    // user.
    hooks.run_event_loop = [] {
        kstv_ui_test_pump(10);
        return 0;
    };
    EXPECT_EQ(run_program({"Kestova-Calc", "--deliverable-cpm"}, hooks), 0);
    kstv::test::restore_temp_env();
    const std::string folder = tmp.str() + "/kestova-calc-" + std::to_string(getuid());
    const std::string report = slurp(folder + "/kstv-calc-cpm-learn.txt");
    EXPECT_NE(report.find("\nxlsx_result=ok\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nsheets=CPM | Gantt (Timing) | Resumen\n"), std::string::npos) << report;
    struct stat st {};
    for (const char* name : {"/kstv-calc-cpm-learn.txt", "/kstv-calc-cpm.xlsx"}) {
        // lstat doesn't follow links, so a symbolic link in place of the file would fail the
        // regular-file check.
        ASSERT_EQ(lstat((folder + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    // The fixture's own shutdown expects a running toolkit.
    kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
    kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
}

TEST_F(CpmProgram, TheProSheetSwitchWritesTheFormattedSheetPrivately) {
    kstv::test::TempDir tmp;
    setenv("TMPDIR", tmp.str().c_str(), 1);
    kstv_ui_shutdown();
    kstv_shutdown();
    StartupHooks hooks;
    hooks.resource_dir = source_resources();
    hooks.run_event_loop = [] {
        kstv_ui_test_pump(10);
        return 0;
    };
    EXPECT_EQ(run_program({"Kestova-Calc", "--demo", "--deliverable-apa"}, hooks), 0);
    const std::string folder = tmp.str() + "/kestova-calc-" + std::to_string(getuid());
    const std::string path = folder + "/Pro_Sheet.xlsx";
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // nobody else reaches the sheet
    // An .xlsx is a zip archive, and those begin with the letters PK.
    EXPECT_EQ(slurp(path).substr(0, 2), "PK");
    // A folder open to others is refused: nothing is written there.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // chmod isn't subject to the umask, so the folder really gets mode 0777.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    kstv_ui_shutdown();
    kstv_shutdown();
    // The refusal doesn't change the exit code, which is still 0; the missing file is what shows
    // it.
    EXPECT_EQ(run_program({"Kestova-Calc", "--demo", "--deliverable-apa"}, hooks), 0);
    kstv::test::restore_temp_env();
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    chmod(folder.c_str(), 0700);
    kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
    kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
}

}  // namespace
}  // namespace kestova::calc::test
