// calc-driver scripts against the real window: the quick sort's order and the validation reaction
// to a typed entry, as a user meets them.
#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

class DataDriver : public ::testing::Test {
protected:
    DriverAnswers run(const std::string& script) { return run_driver(dir, script, "--lang en"); }
    kstv::test::TempDir dir;
};

TEST_F(DataDriver, QuickSortOrdersNumbersEmptyCellsThenTexts) {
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
    const DriverAnswers out = run(
        "set B3 4\nselect B3\n"
        "dialog \\t1\\t10\\n\ncmd data.validation\n"  // whole number 1 to 10, Stop
        "char 7.5\nkey Return\ndump view\ndump cells\ndump status\n"
        "key Escape\n"
        // The same rule with the Warning style.
        "dialog \\t\\t\\t\\t\\t\\t\\t\\t\\s\\d\\n\\n\ncmd data.validation\n"
        "char 7.5\nkey Return\ndump view\ndump cells\ndump status\n");
    ASSERT_EQ(out.exit_code, 0);
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[0]["view"]["editing"], true);
    EXPECT_EQ(out.lines[0]["view"]["edit_text"], "7.5");
    EXPECT_EQ(out.lines[0]["view"]["cursor"], "B3");
    EXPECT_EQ(out.lines[1]["cells"]["B3"]["input"], "4");
    EXPECT_EQ(out.lines[2]["status"]["text"], "Stop: Validation Error \xE2\x80\x94 Invalid entry for B3");
    EXPECT_EQ(out.lines[3]["view"]["editing"], false);
    EXPECT_EQ(out.lines[3]["view"]["cursor"], "B4");
    EXPECT_EQ(out.lines[4]["cells"]["B3"]["input"], "7.5");
    EXPECT_EQ(out.lines[5]["status"]["text"], "Warning: Validation Error \xE2\x80\x94 Invalid entry for B3");
}

}  // namespace
}  // namespace kestova::calc::test
