// calc-driver scripts against the real main window under the offscreen driver: the ribbon in both
// languages, the demonstration sheet, typed formulas with point mode, Ctrl+arrows, mouse
// selection, a painted frame saved as PNG, bad script lines and a menu left open.
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

using DriverRun = DriverAnswers;

// Gives each test its own temporary folder: googletest builds a fresh fixture per test, so runs
// inside one test share `dir`, and separate tests do not. run() hands a script to run_driver
// without a time limit. The tests then index r.lines by answer and not by script line, because
// commands such as key, set or scroll add no entry when they succeed.
class DriverTest : public ::testing::Test {
protected:
    DriverRun run(const std::string& script, const std::string& args = "", const std::string& env = "") {
        return run_driver(dir, script, args, env);
    }
    kstv::test::TempDir dir;
};

TEST_F(DriverTest, RibbonTabsInBothLanguages) {
    for (const char* lang : {"en", "es"}) {
        const DriverRun r = run("dump view\n", "", std::string("KESTOVA_LANG=") + lang);
        // Both checks are ASSERTs because r.lines[0] on an empty vector would be undefined
        // behaviour.
        ASSERT_EQ(r.exit_code, 0);
        ASSERT_EQ(r.lines.size(), 1u);
        const json& view = r.lines[0]["view"];
        const bool es = std::string(lang) == "es";
        EXPECT_EQ(view["tabs"].size(), 8u);
        EXPECT_EQ(view["tabs"][0], es ? "Archivo" : "File");
        EXPECT_EQ(view["tabs"][7], es ? "Asistente Kestova" : "Kestova Assistant");
        EXPECT_EQ(view["groups"].size(), 48u);
        EXPECT_EQ(view["items"].size(), 198u);
        // Tab indexes count from 0, so 1 is the tab after File.
        EXPECT_EQ(view["active_tab"], 1);
        EXPECT_EQ(view["spanish"], es);
    }
}

TEST_F(DriverTest, DemoSheet) {
    const DriverRun r = run("dump cells\n", "--demo --lang en");
    ASSERT_EQ(r.lines.size(), 1u);
    const json& cells = r.lines[0]["cells"];
    EXPECT_EQ(cells["A1"]["display"], "Ingresos");
    EXPECT_EQ(cells["A4"]["input"], "=SUM(A2:A3)");
    EXPECT_EQ(cells["A4"]["display"], "200");
    // Four entries show that blank cells are left out of the dump.
    EXPECT_EQ(cells.size(), 4u);
}

TEST_F(DriverTest, TypingAFormulaWithPointMode) {
    // Down and Right lead from A1 to B2. The text "=A1+" ends in an operator, so the next two
    // Right keys point from B2 over C2 to D2 instead of leaving the edit. The typed 1 then extends
    // that reference to D21, and Return commits and moves down to B3.
    const DriverRun r = run(
        "key Down\nkey Right\nchar =A1+\nkey Right\nkey Right\ndump view\nchar 1\nkey Return\ndump cells\n"
        "dump view\n",
        "--lang en");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0]["view"]["edit_text"], "=A1+D2");
    EXPECT_EQ(r.lines[0]["view"]["cursor"], "B2");
    EXPECT_EQ(r.lines[1]["cells"]["B2"]["input"], "=A1+D21");
    EXPECT_EQ(r.lines[2]["view"]["cursor"], "B3");
    EXPECT_EQ(r.lines[2]["view"]["editing"], false);
}

TEST_F(DriverTest, CtrlArrowsHiddenRowsAndSelectAll) {
    // With F1 as the one filled cell, the first Ctrl+Right stops there and the second runs to the
    // last column. Five rows are hidden next, so four Downs from row 1 end on row 1 + 4 + 5 = 10.
    // Ctrl+A takes the used block first and the whole grid when repeated.
    const DriverRun r = run(
        "set F1 1\nkey ctrl+Right\ndump view\nkey ctrl+Right\ndump view\n"
        "hide rows 4 8\nkey ctrl+Home\nkey Down\nkey Down\nkey Down\nkey Down\ndump view\n"
        "key ctrl+A\ndump view\nkey ctrl+A\ndump view\n",
        "--lang en");
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[0]["view"]["cursor"], "F1");
    EXPECT_EQ(r.lines[1]["view"]["cursor"], "XFD1");
    EXPECT_EQ(r.lines[2]["view"]["cursor"], "A10");
    EXPECT_EQ(r.lines[3]["view"]["selection"], "A1:F1");
    EXPECT_EQ(r.lines[4]["view"]["selection"], "A1:XFD1048576");
}

TEST_F(DriverTest, FrozenColumnsAndMouseSelection) {
    // Band 118, formula band 26 and headers 22 above the cells; row header 42 to their left.
    const DriverRun r = run(
        "paint 1280 800 1\nmouse press 220 220\nmouse release 220 220\ndump view\n"
        "freeze 2 0\nscroll 10 0\npaint 1280 800 1\ndump view\n",
        "--lang en");
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0]["paint"]["scale"], 1.0);
    // The cells start at (42, 166), so the click lies 178 px right and 54 px down. With columns of
    // 84 px and rows of 22 px that is column index 2 and row index 2, which is C3.
    EXPECT_EQ(r.lines[1]["view"]["cursor"], "C3");
    const json& slots = r.lines[3]["view"]["col_slots"];
    ASSERT_GE(slots.size(), 3u);
    // Slots 0 and 1 keep the frozen columns, and slot 2 shows column 10, where the scroll put the
    // moving part.
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[2], 10);
    EXPECT_GT(r.lines[3]["view"]["visible"][0].get<int>(), 5);
}

TEST_F(DriverTest, PaintedFrameSavedAsPng) {
    const std::string png = (dir / "frame.png").string();
    const DriverRun r = run("paint 1280 800 1 --png " + png + "\n", "--demo --lang en");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]["paint"]["png_result"], 0);
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(kstv_ui_image_decode_file(png.c_str(), &pixels, &w, &h), KSTV_OK);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 918) << "the 800 px frame under the 118 px ribbon";
    // The tab strip holds drawn captions: more than a couple of colours in its rows.
    std::set<uint32_t> colours;
    // These rows lie inside the 118 px ribbon band. A band filled with one flat colour would leave
    // a single entry in the set.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 600; ++x) colours.insert(pixels[y * w + x]);
    kstv_ui_image_free(pixels);
    EXPECT_GT(colours.size(), 4u);
}

TEST_F(DriverTest, FrameNumbersAndPixelProbes) {
    // paint W H gives the grid view a W x H frame; the window adds the ribbon band above it, 118 px
    // at scale 1 and 177 at 1.5.
    const std::string png = (dir / "frame.png").string();
    const DriverRun r = run(
        "fill C5 FFFF0000\npaint 1280 720 1 --png " + png +
            "\ndump view\npaint 1280 720 1.5\ndump view\npaint 1280 720 1\ndump view\n"
            "wheel 0 -10\npaint 1280 720 1\npaint 1280 720 1\ndump view\n",
        "--lang en");
    // Five paints and four view dumps answer; fill and wheel do not. The views are therefore at 1,
    // 3, 5 and 8.
    ASSERT_EQ(r.lines.size(), 9u);
    EXPECT_EQ(r.lines[0]["paint"]["window"], json::parse("[1280, 838]"));
    const json& v1 = r.lines[1]["view"];
    EXPECT_EQ(v1["frame"], json::parse("[0, 118, 1280, 720]"));
    // The first number counts whole columns: (1280 - 42) / 84 is 14.7, hence 14. At scale 1.5 it
    // is (1280 - 63) / 126, hence 9.
    EXPECT_EQ(v1["visible"], json::parse("[14, 27]"));
    // The column header runs from 118 + 26 = 144 to 144 + 22 = 166, and the row header is 42 px
    // wide. At scale 1.5 each measure grows by half.
    EXPECT_EQ(v1["header_bands"], json::parse("[144, 166, 0, 42, 42, 166]"));
    EXPECT_EQ(v1["tab_strip"], json::parse("[0, 0]")) << "one sheet: no tab strip";
    const json& v15 = r.lines[3]["view"];
    EXPECT_EQ(r.lines[2]["paint"]["window"], json::parse("[1280, 897]"));
    EXPECT_EQ(v15["scale"], 1.5);
    EXPECT_EQ(v15["frame"], json::parse("[0, 177, 1280, 720]"));
    EXPECT_EQ(v15["visible"], json::parse("[9, 17]"));
    EXPECT_EQ(v15["header_bands"], json::parse("[216, 249, 0, 63, 63, 249]"));
    EXPECT_EQ(r.lines[5]["view"]["visible"], json::parse("[14, 27]")) << "back at scale 1";
    EXPECT_EQ(r.lines[8]["view"]["scroll"], json::parse("[0, 30]")) << "ten notches down, and it stays";
    EXPECT_EQ(r.lines[8]["view"]["cursor"], "A1");

    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(kstv_ui_image_decode_file(png.c_str(), &pixels, &w, &h), KSTV_OK);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 838);
    // Reads the frame of the first paint, the one saved with --png at scale 1. It points into
    // `pixels`, so it must not be called after the free below.
    auto at = [&](int32_t x, int32_t y) { return pixels[y * w + x]; };
    EXPECT_EQ(at(42 + 84 + 3, 148), 0xFFF3F3F3u) << "column header of B";
    EXPECT_EQ(at(42 + 3, 148), 0xFFCFE3FFu) << "column header of the active A";
    EXPECT_EQ(at(42 + 84 - 1, 166 + 44 + 10), 0xFFD4D4D4u) << "gridline right of A3";
    EXPECT_EQ(at(42 + 168 + 40, 166 + 88 + 10), 0xFFFF0000u) << "the filled C5";
    EXPECT_EQ(at(42 + 252 + 40, 166 + 88 + 10), 0xFFFFFFFFu) << "D5 beside it";
    EXPECT_EQ(at(300, 838 - 5), 0xFF0E4A8Cu) << "status bar";
    kstv_ui_image_free(pixels);
}

TEST_F(DriverTest, StatusLineFollowsTheLanguage) {
    const struct {
        const char* lang;
        const char* summary;
        const char* ready;
    } cases[] = {{"en", "B2:C3   4 cells   Sum: 3", "Ready"}, {"es", "B2:C3   4 celdas   Suma: 3", "Listo"}};
    for (const auto& [lang, summary, ready] : cases) {
        // The press is 98 px right and 29 px down from the cells' corner, which is B2, and the
        // release at 178 and 49 px is C3. All four cells are counted, while the two words add
        // nothing to the sum.
        const DriverRun r = run(
            "set B2 1\nset C2 2\nset B3 uno\nset C3 dos\nmouse press 140 195\nmouse move 220 215\n"
            "mouse release 220 215\npaint 1280 720 1\ndump view\n",
            "", std::string("KESTOVA_LANG=") + lang);
        ASSERT_EQ(r.lines.size(), 2u) << lang;
        EXPECT_EQ(r.lines[1]["view"]["selection"], "B2:C3") << lang;
        EXPECT_EQ(r.lines[1]["view"]["status_summary"], summary) << lang;
        EXPECT_EQ(r.lines[1]["view"]["status_indicators"], json::array({ready})) << lang;
    }
}

TEST_F(DriverTest, SelectAllThenBoldIsOneLayer) {
    // The second Ctrl+A reaches the whole grid, and bold is then stored once for the sheet instead
    // of per cell. D4 already had a style for its fill, so it has to carry the bold itself.
    const DriverRun r = run(
        "set B2 1\nset C3 x\nfill D4 FFFF0000\nkey ctrl+A\nkey ctrl+A\nstyle 0\ndump styles\ndump view\n"
        "key ctrl+Home\nstyle 4 0xFF00FF00\ndump styles\n",
        "--lang en");
    ASSERT_EQ(r.lines.size(), 3u);
    const json& styles = r.lines[0];
    EXPECT_EQ(r.lines[1]["view"]["selection"], "A1:XFD1048576");
    ASSERT_EQ(styles["styles"].size(), 1u) << "only D4, which had a style of its own";
    EXPECT_EQ(styles["styles"]["D4"]["bold"], true);
    EXPECT_EQ(styles["layers"]["sheet"]["bold"], true);
    EXPECT_TRUE(styles["layers"]["rows"].empty());
    const json& after = r.lines[2];
    EXPECT_EQ(after["styles"]["A1"]["fill_color"], 0xFF00FF00u);
    EXPECT_EQ(after["styles"]["A1"]["bold"], true) << "the sheet's bold under the new fill";
}

TEST_F(DriverTest, BadLinesAreReportedAndTheScriptGoesOn) {
    const DriverRun r = run(
        "bogus\nkey NoSuchKey\npaint 0 0 0\npaint 10 10 1e9\ndump nothing\nset ZZZZ99999999 x\n"
        "wheel 1\nfill A1 nothex\nstyle 99\nstyle 0 abc\nstyle 3 0xZZ\n"
        "# a comment\n\nwidth C 3000\nfreeze -5 99999999\nscroll -1 -1\nhide rows 5 2000000000\n"
        "paint 300 200 1\ndump status\n",
        "--lang en");
    ASSERT_EQ(r.exit_code, 0);
    // Eleven bad lines give one error each, then paint and dump status answer. The comment, the
    // blank line and the four commands with outsized numbers add no answer.
    ASSERT_EQ(r.lines.size(), 13u);
    for (size_t i = 0; i < 11; ++i) EXPECT_TRUE(r.lines[i].contains("error")) << r.lines[i].dump();
    EXPECT_TRUE(r.lines[11].contains("paint"));
    EXPECT_EQ(r.lines[12]["status"]["ticks"], 0);
}

// A command menu the script queued no keys for is closed after a short patience and fails the
// command; nothing of the menu is chosen, and the script goes on.
TEST_F(DriverTest, AMenuLeftOpenFailsTheCommandAndTheScriptGoesOn) {
    // Calls run_driver directly because run() takes no time limit. Should the menu block the
    // script, the driver is killed after 60 seconds and the test fails instead of hanging.
    const DriverRun r = run_driver(dir, "set A1 5\nselect A1\ncmd cells.menu\nset B1 6\ndump cells\n", "--lang en", "", 60);
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0]["error"], "popup menu stayed open with no keys for it: closed after 2000 ms");
    const json& cells = r.lines[1]["cells"];
    EXPECT_EQ(cells["A1"]["input"], "5");
    EXPECT_EQ(cells["B1"]["input"], "6");
}

}  // namespace
}  // namespace kestova::calc::test
