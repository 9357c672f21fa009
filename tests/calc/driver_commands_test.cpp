// calc-driver scripts of commands and keys against the real main window: repeat and macro
// recording through ribbon commands, freeze and split, Ctrl+wheel zoom, typed UTF-8 with
// Backspace, a key without binding, full screen with Escape, manual calculation with F9.
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

// Each test hands run() a script, which a separate driver process executes. Only some script
// lines, such as dump, answer with a line of JSON, so the tests index answers and not commands.
class DriverCommands : public ::testing::Test {
protected:
    // The script's answers, one JSON object per line; the exit code must be 0.
    std::vector<json> run(const std::string& script) {
        const std::string path = (dir / "script.txt").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before the driver opens it.
        std::ofstream(path) << script;
        // Both home variables point into the temporary folder, so settings are kept apart from the
        // user's own. English is forced because the tests compare message texts.
        const std::string command = "LOCALAPPDATA='" + dir.str() + "' HOME='" + dir.str() + "' '" + KSTV_CALC_DRIVER +
                                    "' --resources '" + source_resources() + "' --lang en '" + path + "' 2>/dev/null";
        std::vector<json> lines;
        FILE* pipe = popen(command.c_str(), "r");
        // The empty result then fails the caller's check on the number of answers.
        if (pipe == nullptr) return lines;
        std::string text;
        char buf[1 << 16];
        for (size_t n = 0; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
        const int status = pclose(pipe);
        // pclose returns a wait status, so a driver killed by a signal fails here as well. An
        // ASSERT macro would not compile in a function that returns a value.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::istringstream in(text);
        // Exceptions are off: a line that is not JSON becomes a discarded value and still counts
        // as an answer.
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
        return lines;
    }
    kstv::test::TempDir dir;
};

TEST_F(DriverCommands, RepeatAndMacroRecording) {
    const std::vector<json> out = run(
        "cmd edit.repeat\ndump status\n"
        "cmd font.bold\ncmd edit.copy\ndump view\n"
        "cmd tools.recordmacro\ncmd font.bold\ncmd edit.undo\ncmd no.such.id\n"
        "key F4\ndump view\n");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["status"]["text"], "Nothing to repeat");
    // edit.copy ran last, yet bold is still what would be repeated: copying does not replace the
    // repeat command.
    EXPECT_EQ(out[1]["view"]["repeat_command"], "font.bold");
    const json& view = out[2]["view"];
    EXPECT_TRUE(view["macro_recording"]);
    // F4 repeats the unknown id, which is recorded again and does nothing.
    EXPECT_EQ(view["macro_steps"], json({"font.bold", "edit.undo", "no.such.id", "no.such.id"}));
    EXPECT_EQ(view["repeat_command"], "no.such.id");
}

TEST_F(DriverCommands, FreezeSplitAndZoom) {
    const std::vector<json> out = run(
        "paint 900 600 1\n"
        "key Right\nkey Right\nkey Down\nkey Down\nkey Down\nkey Down\ncmd view.freeze\ndump view\n"
        "cmd view.freeze\nkey ctrl+Home\nkey Right\nkey Down\nkey Down\ncmd view.split\n"
        "cmd view.freeze.row\ndump status\ndump view\n"
        "wheel 0 1 ctrl\nwheel 0 1 ctrl\nwheel 0 1 ctrl\nwheel 0 1 ctrl\ndump status\n"
        "wheel 1 0 ctrl\ndump view\n");
    // The paint line answers too, so out[0] is its reply and the dumps start at 1.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1]["view"]["cursor"], "C5");
    // Columns come first, then rows: with the cursor on C5, two columns and four rows lie before
    // it.
    EXPECT_EQ(out[1]["view"]["frozen"], json({2, 4}));
    EXPECT_EQ(out[2]["status"]["text"], "Split removed (Freeze replaces it)");
    EXPECT_EQ(out[3]["view"]["frozen"], json({1, 1}));
    EXPECT_FALSE(out[3]["view"]["split"]);
    // Each wheel notch multiplies the zoom by 1.1, and 1.1 to the fourth power is 1.4641, shown as
    // 146%.
    EXPECT_EQ(out[4]["status"]["text"], "Zoom: 146%");
    EXPECT_NEAR(out[5]["view"]["zoom"].get<double>(), 1.4641, 1e-4);  // Ctrl with a sideways step: no zoom
}

TEST_F(DriverCommands, TypingKeysAndFullScreen) {
    const std::vector<json> out = run(
        "char \xC3\xA9\ndump view\nkey Backspace\ndump view\n"
        "char \xF0\x9F\x98\x80\nkey Return\ndump cells\n"
        "key ctrl+Q\ndump view\n"
        "key F11\ndump view\nkey Escape\ndump view\n");
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0]["view"]["edit_text"], "\xC3\xA9");
    EXPECT_TRUE(out[0]["view"]["editing"]);
    // One Backspace removes both bytes of the character, and the cell stays free of half a
    // sequence.
    EXPECT_EQ(out[1]["view"]["edit_text"], "");
    EXPECT_EQ(out[2]["cells"]["A1"]["input"], "\xF0\x9F\x98\x80");
    // Return moved the cursor to A2, and the unbound Ctrl+Q neither moves it nor starts an edit.
    EXPECT_EQ(out[3]["view"]["cursor"], "A2");
    EXPECT_FALSE(out[3]["view"]["editing"]);
    EXPECT_TRUE(out[4]["view"]["full_screen"]);
    EXPECT_FALSE(out[5]["view"]["full_screen"]);
}

TEST_F(DriverCommands, ManualCalculationWithF9) {
    const std::vector<json> out = run(
        "set A1 1\nset B1 =A1*2\ncmd fx.autocalc\nset A1 4\ndump cells\nkey F9\ndump cells\n"
        "cmd fx.autocalc\nset A1 5\ndump cells\ndump view\n");
    ASSERT_EQ(out.size(), 4u);
    // A1 is already 4 here, but with automatic calculation off B1 keeps 1*2 until F9 makes it 8.
    // Once it is on again, setting A1 to 5 gives 10 without a key.
    EXPECT_EQ(out[0]["cells"]["B1"]["display"], "2");
    EXPECT_EQ(out[1]["cells"]["B1"]["display"], "8");
    EXPECT_EQ(out[2]["cells"]["B1"]["display"], "10");
    EXPECT_TRUE(out[3]["view"]["auto_calc"]);
}

}  // namespace
}  // namespace kestova::calc::test
