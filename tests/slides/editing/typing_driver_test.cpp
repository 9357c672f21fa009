// Runs and typing through slides-driver and the real main window: the toolkit's text events
// reach the character handler as UTF-16 units, keys as virtual keys.
#include "editing_support.hpp"

namespace kestova::slides::test {
namespace {

// A box of its own on a blank slide, edited at its end.
std::string edited_box(const std::string& text) {
    // The caret is given in bytes, which size() supplies, so it lands behind the last character
    // for accented text too. The layout command comes first because the box has to go onto the
    // slide it clears.
    return "cmd slide.layout\nbox 0.1 0.1 0.6 0.3 " + text + "\nedit 0 " + std::to_string(text.size()) + "\n";
}

TEST(TypingDriver, RunsAndTyping) {
    // "answer" picks the blank layout for the first slide, so the new box is box 0.
    const std::string blank = "answer keys Down Down Return\n";
    // A case is a script and a check of its answers. The last argument of boxes and find picks the
    // dump by order, counted from 0. The blank prefix has to stand before the layout command,
    // since the answer must be waiting when the dialog opens.
    run_driver_cases({
        {"bold on the first two bytes, then bold again",
         blank + edited_box("hello") + "edit 0 2 0\ncmd font.bold\ndump deck\ncmd font.bold\ndump deck\n",
         [](const Answers& run) {
             const json first = boxes(run)[0], again = boxes(run, 1)[0];
             // Stops the case here when the split failed, before the run indexes below are used.
             ASSERT_EQ(first["runs"].size(), 2u) << first.dump();
             EXPECT_EQ(first["runs"][0]["text"], "he");
             EXPECT_TRUE(first["runs"][0]["bold"].get<bool>());
             EXPECT_EQ(first["runs"][1]["text"], "llo");
             EXPECT_FALSE(first["runs"][1]["bold"].get<bool>());
             EXPECT_EQ(first["text"], "hello");
             // Both halves are plain again and have merged, but a run remains.
             ASSERT_EQ(again["runs"].size(), 1u);
             EXPECT_EQ(again["runs"][0]["text"], "hello");
             EXPECT_FALSE(again["runs"][0]["bold"].get<bool>());
         }},
        {"é is two bytes and Left steps over both",
         blank + edited_box("ab") + "char é\ndump edit\nkey Left\ndump edit\ndump deck\n",
         [](const Answers& run) {
             // The dump gives the stored bytes in hex, so a wrong encoding shows even where the
             // text would look right. The new letter is C3 A9.
             EXPECT_EQ(boxes(run)[0]["bytes"], "61 62 C3 A9");
             EXPECT_EQ(find(run, "edit")["caret"], 4);
             // From 4 back to 2; a caret at 3 would stand inside the letter.
             EXPECT_EQ(find(run, "edit", 1)["caret"], 2);
         }},
        {"a character outside the basic plane arrives as two units",
         blank + edited_box("") + "char 😀\ndump deck\ndump edit\n",
         [](const Answers& run) {
             // The two UTF-16 units have been joined before encoding. Encoded separately they
             // would give six bytes that are not valid UTF-8.
             EXPECT_EQ(boxes(run)[0]["bytes"], "F0 9F 98 80");
             EXPECT_EQ(find(run, "edit")["caret"], 4);
         }},
        {"autocorrect after other words",
         blank + edited_box("x ") + "char teh THe alot, \ndump deck\ndump edit\n",
         [](const Answers& run) {
             EXPECT_EQ(boxes(run)[0]["text"], "x the The a lot, ");
             // The script types 14 bytes after the two of the prefix, and "a lot" adds one: 2 + 14
             // + 1 = 17.
             EXPECT_EQ(find(run, "edit")["caret"], 17);
         }},
        {"the caret after the comma", blank + edited_box("x ") + "char alot,\ndump edit\ndump deck\n",
         [](const Answers& run) {
             EXPECT_EQ(boxes(run)[0]["text"], "x a lot,");
             // The caret stands behind the comma that triggered the correction, moved along by the
             // added space.
             EXPECT_EQ(find(run, "edit")["caret"], 8);
         }},
        {"an empty box", blank + edited_box("") + "char teh \ndump deck\n",
         [](const Answers& run) { EXPECT_EQ(boxes(run)[0]["text"], "The "); }},
        {"sentences", blank + edited_box("") + "char hello. world \ndump deck\n",
         [](const Answers& run) { EXPECT_EQ(boxes(run)[0]["text"], "Hello. World "); }},
        {"Backspace at 0 leaves no undo entry",
         blank + edited_box("abc") +
             "edit 0 0\ndump undo\nkey Backspace\ndump undo\ndump deck\nkey Delete\ndump undo\ndump deck\n",
         [](const Answers& run) {
             // The layout command has left an entry of its own, so the counts are compared with
             // this one and not with zero.
             const int before = find(run, "undo")["undo"].get<int>();
             EXPECT_EQ(find(run, "undo", 1)["undo"].get<int>(), before);
             EXPECT_EQ(boxes(run)[0]["text"], "abc");
             // Delete at 0 does erase, with its entry.
             EXPECT_EQ(find(run, "undo", 2)["undo"].get<int>(), before + 1);
             EXPECT_EQ(boxes(run, 1)[0]["text"], "bc");
         }},
        {"one typing run is one undo step; undo restores the text",
         blank + edited_box("a") + "char bcd\nkey Return\nchar e\ndump undo\ncmd edit.undo\ndump deck\n",
         [](const Answers& run) {
             EXPECT_EQ(find(run, "undo")["undo"], 2);  // the layout, then the typing
             // A single undo takes back bcd, the line break and e together, and leaves the text
             // the box had before typing.
             EXPECT_EQ(boxes(run)[0]["text"], "a");
         }},
        {"Ctrl+= and Ctrl+Shift+= on a selection",
         blank + edited_box("abcd") + "edit 0 4 2\nkey ctrl+=\ndump deck\nkey ctrl+shift+=\ndump deck\n",
         [](const Answers& run) {
             // Caret 4 and anchor 2 select "cd", which becomes run 1 after the split.
             EXPECT_FLOAT_EQ(boxes(run)[0]["runs"][1]["baseline"].get<float>(), -0.3f);
             // The second shortcut goes from -0.3 straight to 0.3; the baseline does not have to
             // be cleared in between.
             EXPECT_FLOAT_EQ(boxes(run, 1)[0]["runs"][1]["baseline"].get<float>(), 0.3f);
         }},
        {"Ctrl+A then typing replaces everything", blank + edited_box("old text") + "key ctrl+A\nchar n\ndump deck\n",
         [](const Answers& run) { EXPECT_EQ(boxes(run)[0]["text"], "n"); }},
    });
}

}  // namespace
}  // namespace kestova::slides::test
