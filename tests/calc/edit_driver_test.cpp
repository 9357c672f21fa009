// calc-driver scripts of editing with the real window: a fill-handle drag, the same drag on a
// protected sheet, a column dragged below its minimum width, and tracked typing. The ribbon
// takes 118 px at scale 1, so the cells start at (42, 166).
#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

class EditDriver : public ::testing::Test {
protected:
    DriverAnswers run(const std::string& script) { return run_driver(dir, script, "--lang en"); }
    kstv::test::TempDir dir;
};

// Selects A1:A2 with a drag, paints, and drags the handle at A2's corner (126, 210) to A6.
constexpr const char* kFillDrag =
    "set A1 1\nset A2 2\npaint 1280 800 1\n"
    "mouse press 82 176\nmouse move 82 198\nmouse release 82 198\npaint 1280 800 1\n"
    "mouse press 126 210\nmouse move 82 286\nmouse release 82 286\n";

TEST_F(EditDriver, FillHandleDrag) {
    const DriverAnswers r = run(std::string(kFillDrag) + "dump cells\ndump view\ndump edit\n");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.lines.size(), 5u);
    const json& cells = r.lines[2]["cells"];
    EXPECT_EQ(cells["A3"]["input"], "1");
    EXPECT_EQ(cells["A4"]["input"], "2");
    EXPECT_EQ(cells["A5"]["input"], "1");
    EXPECT_EQ(cells["A6"]["input"], "2");
    EXPECT_EQ(r.lines[3]["view"]["selection"], "A1:A6");
    EXPECT_EQ(r.lines[4]["edit"]["undo"], 1);
}

TEST_F(EditDriver, FillHandleDragOnAProtectedSheet) {
    const DriverAnswers r = run(std::string("protect on\n") + kFillDrag + "dump cells\ndump status\ndump edit\n");
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[2]["cells"].size(), 2u);
    EXPECT_EQ(r.lines[3]["status"]["text"], "The sheet is protected. Unprotect it to edit.");
    EXPECT_EQ(r.lines[4]["edit"]["undo"], 0);
}

TEST_F(EditDriver, ColumnResizeStopsAtTheMinimum) {
    // A's right boundary is at x 126 in the column-header band (y 144..166).
    const DriverAnswers r = run(
        "paint 1280 800 1\nmouse press 126 155\nmouse move 30 155\nmouse release 30 155\ndump edit\ndump status\n");
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1]["edit"]["widths"]["A"], 12);
    EXPECT_EQ(r.lines[2]["status"]["text"], "Size applied");
}

TEST_F(EditDriver, TrackedTypingAndBadLines) {
    const DriverAnswers r = run(
        "track on\nset A1 1\nchar 2\nkey Return\nkey Up\nchar 3\nkey Return\ndump edit\n"
        "key Up\nchar 1\nkey Return\ndump edit\nprotect maybe\n");
    ASSERT_EQ(r.lines.size(), 3u);
    ASSERT_EQ(r.lines[0]["edit"]["changes"].size(), 1u);
    EXPECT_EQ(r.lines[0]["edit"]["changes"][0]["before"], "1");
    EXPECT_EQ(r.lines[0]["edit"]["changes"][0]["after"], "3");
    EXPECT_EQ(r.lines[1]["edit"]["changes"].size(), 0u);
    EXPECT_TRUE(r.lines[2].contains("error"));
}

TEST_F(EditDriver, ClipboardRowsAndGoTo) {
    const DriverAnswers r = run(
        "set B3 x\nset C4 =B3\nselect B3:C4\ncmd edit.copy\ndump clipboard\n"
        "select E5\ncmd edit.paste\ndump cells\n"
        "clip a\\tb\\n=Z9\nselect A10\ncmd edit.paste\n"
        "set D1048576 last\nselect A1\ncmd cells.insrow\ndump status\n"
        "answer  C7 \ncmd nav.goto\ndump view\ndump edit\n");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[0]["clipboard"], "[KSTV-SRC:1,2]\r\nx\t\r\n\t=B3\r\n");
    const json& cells = r.lines[1]["cells"];
    EXPECT_EQ(cells["E5"]["input"], "x");
    EXPECT_EQ(cells["F6"]["input"], "=E5");
    EXPECT_EQ(r.lines[2]["status"]["text"], "Cannot insert: cells at the end of the sheet are not empty");
    EXPECT_EQ(r.lines[3]["view"]["cursor"], "C7");
    EXPECT_EQ(r.lines[4]["edit"]["undo"], 2);  // the two pastes; the refused insertion took none
}

}  // namespace
}  // namespace kestova::calc::test
