// One undo history for text, formats and tables: Ctrl+Z and Ctrl+Y walk text edits, formatting
// commands and table edits in the order they were made, each command one step.
#include "editor_support.hpp"
#include "table_changes.hpp"

namespace kestova::writer::test {
namespace {

class UndoHistoryTest : public EditorTest {
protected:
    void ctrl(char key) { editor.on_key(key, true, false); }
    uint32_t bold_bytes(int32_t p) {
        uint32_t n = 0;
        for (int32_t o = 0; o < editor.paragraph_length(p); ++o) n += (flags_at(p, o) & records::kBold) != 0;
        return static_cast<uint32_t>(n);
    }
    void add_table() {
        tracking_tables(editor, [&] {
            TextEditor::Table t;
            t.anchor_para = 0;
            t.rows = t.cols = 2;
            t.cells.assign(4, "");
            editor.tables.push_back(t);
        });
    }
};

TEST_F(UndoHistoryTest, FormattingIsUndoneAndRedoneInTurnWithTyping) {
    type(editor, "abc");
    ctrl('Z');  // the c
    ctrl('A');
    ctrl('B');
    ctrl('Z');  // the bold
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    EXPECT_EQ(bold_bytes(0), 0u);
    ctrl('Y');  // the bold again, not the c
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    EXPECT_EQ(bold_bytes(0), 2u);
    ctrl('Y');  // nothing left to redo: a new step dropped the c
    EXPECT_EQ(editor.read_paragraph(0), "ab");
}

TEST_F(UndoHistoryTest, StepsComeBackInTheOrderTheyWereMade) {
    type(editor, "one");
    ctrl('A');
    ctrl('B');
    editor.anchor_para = -1;
    editor.set_caret(0, 3);
    type(editor, "!");
    struct Stage {
        const char* text;
        uint32_t bold;
    };
    const Stage back[] = {{"one", 3}, {"one", 0}, {"on", 0}};
    for (const Stage& s : back) {
        ctrl('Z');
        EXPECT_EQ(editor.read_paragraph(0), s.text);
        EXPECT_EQ(bold_bytes(0), s.bold);
    }
    const Stage forward[] = {{"one", 0}, {"one", 3}, {"one!", 4}};
    for (const Stage& s : forward) {
        ctrl('Y');
        EXPECT_EQ(editor.read_paragraph(0), s.text);
        EXPECT_EQ(bold_bytes(0), s.bold);
    }
}

TEST_F(UndoHistoryTest, ATableInsertIsOneStep) {
    type(editor, "Before table");
    add_table();
    ASSERT_EQ(editor.tables.size(), 1u);
    ctrl('Z');
    EXPECT_TRUE(editor.tables.empty());
    EXPECT_EQ(editor.read_paragraph(0), "Before table");
    ctrl('Y');
    EXPECT_EQ(editor.tables.size(), 1u);
    ctrl('Z');
    ctrl('Z');  // then the last letter typed
    EXPECT_EQ(editor.read_paragraph(0), "Before tabl");
    EXPECT_TRUE(editor.tables.empty());
}

TEST_F(UndoHistoryTest, AFormattingCommandThatChangesNothingMakesNoStep) {
    type(editor, "ab");
    editor.push_format_undo();
    EXPECT_EQ(editor.format_undo_steps(), 0u);
    ctrl('Z');  // the b, not an empty step
    EXPECT_EQ(editor.read_paragraph(0), "a");
}

}  // namespace
}  // namespace kestova::writer::test
