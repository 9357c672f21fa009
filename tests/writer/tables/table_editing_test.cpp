// The table model on a headless editor: the current cell and its caret, the clamping before a
// paint, the target table, rows and columns with their widths, and typing and keys in a cell.
#include "tables_support.hpp"
#include "writer/byte_hex.hpp"
#include "writer/editor_support.hpp"

namespace kestova::writer::test {
namespace {

class TableEditingTest : public EditorTest {
protected:
    TextEditor::Table& table(int32_t i = 0) { return editor.tables[static_cast<size_t>(i)]; }
    std::string cell(int32_t r, int32_t c, int32_t t = 0) { return table(t).text(r, c); }
    void keys(std::initializer_list<int32_t> list, bool shift = false) {
        for (const int32_t k : list) EXPECT_TRUE(editor.table_on_key(k, false, shift)) << k;
    }
};

TEST_F(TableEditingTest, SelectingACellClampsAndPutsTheCaretAtTheEnd) {
    TextEditor::Table t = make_table(3, 4, {"", "", "", "end", "", "", "", "", "", "", "", ""});
    t.col_spans = {1, 1, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1};  // (0, 3) covered
    t.row_spans = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    add_current_table(editor, t);
    editor.select_table_cell(-5, 99);
    EXPECT_EQ(editor.current_row, 0);
    EXPECT_EQ(editor.current_col, 3);
    EXPECT_EQ(editor.cell_caret, 3);
    EXPECT_TRUE(table().is_covered(0, 3));
    EXPECT_EQ(table().col_span(0, 2), 2);
    EXPECT_EQ(table().col_span(2, 3), 1);
    // An empty table drops the current cell; an index out of range changes nothing.
    editor.tables.push_back(make_table(0, 0));
    editor.current_table = 1;
    editor.select_table_cell(0, 0);
    EXPECT_EQ(editor.current_table, -1);
    editor.current_table = 7;
    editor.select_table_cell(1, 1);
    EXPECT_EQ(editor.current_table, 7);
}

TEST_F(TableEditingTest, SpansAndFormulasReadTheirDefaultsPastTheirEnd) {
    TextEditor::Table t = make_table(2, 2, {"a", "b", "c", "d"});
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_FALSE(t.is_covered(r, c));
            EXPECT_EQ(t.col_span(r, c), 1);
            EXPECT_EQ(t.formula_at(r, c), "");
        }
    t.col_spans = {2, 0};  // shorter than the table
    t.formulas = {"=1"};
    EXPECT_TRUE(t.is_covered(0, 1));
    EXPECT_FALSE(t.is_covered(1, 1));
    EXPECT_EQ(t.col_span(1, 0), 1);
    EXPECT_EQ(t.row_span(0, 0), 1);
    EXPECT_EQ(t.formula_at(0, 0), "=1");
    EXPECT_EQ(t.formula_at(1, 1), "");
}

TEST_F(TableEditingTest, TheCaretStaysOnACharacterStart) {
    add_current_table(editor, make_table(1, 1, {"a\xC3\xA9z"}));
    editor.cell_caret = 2;  // inside the two bytes of é
    editor.clamp_cell_caret();
    EXPECT_EQ(editor.cell_caret, 1);
    editor.cell_caret = 40;
    editor.clamp_cell_caret();
    EXPECT_EQ(editor.cell_caret, 4);
    editor.cell_caret = -3;
    editor.clamp_cell_caret();
    EXPECT_EQ(editor.cell_caret, 0);
}

// Tables stand after the text of their paragraph as paragraphs are split and joined, and undo
// and redo put them back: the anchors of a table after "one" (1), one after "two" (2) and one
// before the first paragraph (-1).
TEST_F(TableEditingTest, TablesKeepTheirPlaceInTheTextAsParagraphsSplitAndJoin) {
    set_text({"zero", "one", "two"});
    for (const int32_t anchor : {1, 2, -1}) editor.tables.push_back(make_table(1, 1, {}, anchor));
    const auto anchors = [&] {
        std::vector<int32_t> out;
        for (const auto& t : editor.tables) out.push_back(t.anchor_para);
        return out;
    };
    const struct {
        const char* what;
        std::function<void(TextEditor&)> edit;
        std::vector<int32_t> after;
    } edits[] = {
        {"a split inside \"one\" takes its table below the second half", [](TextEditor& e) { e.do_split(1, 1); }, {2, 3, -1}},
        {"a split at the end of \"ne\" leaves its table above the new paragraph", [](TextEditor& e) { e.do_split(2, 2); },
         {2, 4, -1}},
        {"a split at the start of \"zero\" moves the rest down", [](TextEditor& e) { e.do_split(0, 0); }, {3, 5, -1}},
        {"joining the empty paragraph away moves them up", [](TextEditor& e) { e.do_merge(0); }, {2, 4, -1}},
        {"joining \"ne\" onto \"o\" keeps the table after the joined text", [](TextEditor& e) { e.do_merge(1); },
         {1, 3, -1}},
    };
    std::vector<std::vector<int32_t>> states{anchors()};
    for (const auto& step : edits) {
        step.edit(editor);
        EXPECT_EQ(anchors(), step.after) << step.what;
        states.push_back(anchors());
    }
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"zero", "one", "", "two"}));
    for (size_t i = std::size(edits); i > 0; --i) {
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(anchors(), states[i - 1]) << "undo of: " << edits[i - 1].what;
    }
    for (size_t i = 1; i <= std::size(edits); ++i) {
        ASSERT_TRUE(editor.redo());
        EXPECT_EQ(anchors(), states[i]) << "redo of: " << edits[i - 1].what;
    }
}

TEST_F(TableEditingTest, ClampingBeforeAPaint) {
    set_text({"zero", "one"});
    editor.tables.push_back(make_table(2, 2, {}, 5));
    editor.tables.push_back(make_table(2, 2, {}, -4));
    editor.tables.push_back(make_table(3, 1, {"x", "y", "\xE2\x82\xAC"}, 1));
    editor.current_table = 2;
    editor.current_row = 9;
    editor.current_col = -2;
    editor.cell_caret = 2;
    editor.tables_clamp_anchors(editor.paragraph_count());
    EXPECT_EQ(table(0).anchor_para, 1);
    EXPECT_EQ(table(1).anchor_para, -1);  // before the first paragraph
    EXPECT_EQ(table(2).anchor_para, 1);
    EXPECT_EQ(editor.current_row, 2);
    EXPECT_EQ(editor.current_col, 0);
    EXPECT_EQ(editor.cell_caret, 0);  // back to the start of the euro sign
    editor.tables_clamp_anchors(1);
    EXPECT_EQ(table(2).anchor_para, 0);
    editor.current_table = 3;
    editor.tables_clamp_anchors(2);
    EXPECT_EQ(editor.current_table, -1);
    editor.tables.push_back(make_table(0, 3));
    editor.current_table = 3;
    editor.tables_clamp_anchors(2);
    EXPECT_EQ(editor.current_table, -1);
}

TEST_F(TableEditingTest, TheTargetIsTheCurrentTableElseTheNearestAnchor) {
    EXPECT_EQ(editor.target_table(), -1);
    set_text({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    editor.tables.push_back(make_table(1, 1, {}, 2));
    editor.tables.push_back(make_table(1, 1, {}, 8));
    for (const auto& [para, target] : std::vector<std::pair<int32_t, int32_t>>{{5, 0}, {6, 1}, {0, 0}, {9, 1}, {4, 0}}) {
        editor.set_caret(para, 0);
        EXPECT_EQ(editor.target_table(), target) << "caret in paragraph " << para;
    }
    editor.current_table = 1;
    editor.set_caret(0, 0);
    EXPECT_EQ(editor.target_table(), 1);
    editor.current_table = 2;  // no such table: the nearest
    EXPECT_EQ(editor.target_table(), 0);
}

TEST_F(TableEditingTest, ColumnWidthsFollowTheirColumns) {
    struct Case {
        std::vector<float> widths;
        bool insert;
        int32_t at;
        std::vector<float> expected;
    } cases[] = {
        {{0.5f, 0.5f}, true, 1, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        {{0.7f, 0.3f}, true, 2, {0.4667f, 0.2f, 0.3333f}},
        {{0.7f, 0.3f}, true, 9, {0.4667f, 0.2f, 0.3333f}},  // clamped to the end
        {{0.5f, 0.25f, 0.25f}, false, 1, {2 / 3.0f, 1 / 3.0f}},
        {{0.0f, 0.0f, 0.0f}, false, 0, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        editor.tables.clear();
        TextEditor::Table t = make_table(2, static_cast<int32_t>(c.widths.size()));
        t.col_widths = c.widths;
        editor.tables.push_back(t);
        if (c.insert) editor.table_insert_column(0, c.at);
        else editor.table_delete_column(0, c.at);
        ASSERT_EQ(table().col_widths.size(), c.expected.size());
        ASSERT_EQ(table().cols, static_cast<int32_t>(c.expected.size()));
        ASSERT_EQ(table().cells.size(), c.expected.size() * 2);
        for (size_t j = 0; j < c.expected.size(); ++j) EXPECT_NEAR(table().col_widths[j], c.expected[j], 1e-3) << j;
    }
}

// Inserting and deleting move the texts and the current cell, and drop every merge and formula
// of the table, far from the change too.
TEST_F(TableEditingTest, RowsAndColumnsMoveTextsAndDropMergesAndFormulas) {
    TextEditor::Table t = make_table(3, 2, {"a", "b", "c", "d", "e", "=A1"});
    t.col_spans = {2, 0, 1, 1, 1, 1};
    t.row_spans = {1, 0, 1, 1, 1, 1};
    t.row_heights = {30, 0, 12};
    add_current_table(editor, t, 1, 0);  // on "c"
    editor.table_insert_row(0, 1);
    EXPECT_EQ(table().rows, 4);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a", "b", "", "", "c", "d", "e", ""}));
    EXPECT_TRUE(table().col_spans.empty());
    EXPECT_TRUE(table().row_spans.empty());
    EXPECT_TRUE(table().formulas.empty());
    EXPECT_EQ(table().row_heights, (std::vector<float>{30, 0, 12}));  // left where they were
    EXPECT_EQ(cell(editor.current_row, editor.current_col), "c");
    editor.table_insert_column(0, 0);
    EXPECT_EQ(cell(editor.current_row, editor.current_col), "c");
    EXPECT_EQ(table().cells, (std::vector<std::string>{"", "a", "b", "", "", "", "", "c", "d", "", "e", ""}));
    editor.table_delete_row(0, 0);  // above the current cell: the row below slides into it
    EXPECT_EQ(editor.current_row, 2);
    EXPECT_EQ(cell(2, 1), "e");
    editor.table_delete_column(0, 0);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"", "", "c", "d", "e", ""}));
    editor.current_row = 2;
    editor.current_col = 1;
    editor.table_delete_row(0, 2);  // the last row while current: the new last row
    EXPECT_EQ(editor.current_row, 1);
    editor.table_delete_column(0, 1);
    EXPECT_EQ(editor.current_col, 0);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"", "c"}));
    // Out of range: nothing.
    editor.table_delete_row(0, 5);
    editor.table_delete_column(0, -1);
    editor.table_insert_row(4, 0);
    EXPECT_EQ(table().cells.size(), 2u);
}

TEST_F(TableEditingTest, DeletingTheOnlyRowOrColumnRemovesTheTable) {
    editor.tables.push_back(make_table(1, 3));
    editor.tables.push_back(make_table(2, 1));
    editor.tables.push_back(make_table(2, 2));
    editor.current_table = 2;
    editor.table_delete_row(0, 0);
    ASSERT_EQ(editor.tables.size(), 2u);
    EXPECT_EQ(editor.current_table, 1);  // still the 2 x 2 table
    editor.table_delete_column(0, 0);
    ASSERT_EQ(editor.tables.size(), 1u);
    EXPECT_EQ(editor.current_table, 0);
    editor.table_delete(0);
    EXPECT_TRUE(editor.tables.empty());
    EXPECT_EQ(editor.current_table, -1);
}

TEST_F(TableEditingTest, TypingEncodesWholeCharacters) {
    add_current_table(editor, make_table(2, 2));
    type(editor, u"\u00e9");
    EXPECT_EQ(hex_of(cell(0, 0)), "C3 A9");
    EXPECT_EQ(editor.cell_caret, 2);
    editor.on_key(kBack, false, false);
    EXPECT_EQ(cell(0, 0), "");
    type(editor, u"a\U0001F600\u00e9");
    EXPECT_EQ(hex_of(cell(0, 0)), "61 F0 9F 98 80 C3 A9");
    editor.on_key(kLeft, false, false);
    editor.on_key(kLeft, false, false);
    EXPECT_EQ(editor.cell_caret, 1);
    editor.on_key(kDelete, false, false);
    EXPECT_EQ(hex_of(cell(0, 0)), "61 C3 A9");
    type(editor, u"\t\x01");  // a typed tab and a control character are swallowed
    type(editor, std::u16string(1, char16_t(0xDC00)));  // a lone half is dropped
    type(editor, std::u16string{char16_t(0xD83D), u'b'});
    EXPECT_EQ(hex_of(cell(0, 0)), "61 62 C3 A9");
    EXPECT_EQ(editor.read_paragraph(0), "");  // the document got nothing
    // The formula of the cell stays while its text is typed into.
    table().formulas = {"=1+1", "", "", ""};
    type(editor, u"x");
    EXPECT_EQ(table().formula_at(0, 0), "=1+1");
}

TEST_F(TableEditingTest, KeysThatChangeNothing) {
    add_current_table(editor, make_table(2, 2, {"ab", "", "", "cd"}));
    editor.cell_caret = 0;
    keys({kLeft, kUp, kBack});
    EXPECT_EQ(editor.current_row, 0);
    EXPECT_EQ(editor.current_col, 0);
    EXPECT_EQ(editor.cell_caret, 0);
    editor.current_row = editor.current_col = 1;
    editor.cell_caret = 2;
    keys({kDown, kDelete});
    EXPECT_EQ(editor.current_row, 1);
    EXPECT_EQ(editor.cell_caret, 2);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"ab", "", "", "cd"}));
}

TEST_F(TableEditingTest, MovingBetweenCells) {
    add_current_table(editor, make_table(3, 3, {"a", "bb", "c", "d", "e", "f", "g", "h", "i"}));
    editor.select_table_cell(2, 0);
    keys({kEnter});  // last row: the next cell of the same row
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(2, 1));
    editor.select_table_cell(0, 0);
    keys({kRight});  // at the end of "a": the end of the next cell's text
    EXPECT_EQ(editor.current_col, 1);
    EXPECT_EQ(editor.cell_caret, 2);
    keys({kHome, kRight});
    EXPECT_EQ(editor.cell_caret, 1);
    keys({kEnd, kEnter});  // not the last row: the cell below
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(1, 1));
    keys({kHome, kLeft});  // at the start: the end of the previous cell
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(1, 0));
    EXPECT_EQ(editor.cell_caret, 1);
    keys({kUp, kTab, kTab, kTab});
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(1, 0));
    keys({kTab}, true);
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(0, 2));
    editor.select_table_cell(0, 0);
    editor.cell_caret = 0;
    keys({kTab}, true);  // the first cell: stays, the caret at the end
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(0, 0));
    EXPECT_EQ(editor.cell_caret, 1);
    keys({kEsc});
    EXPECT_EQ(editor.current_table, -1);
    EXPECT_FALSE(editor.table_on_key(kTab, false, false));
}

// Past the last cell a row is appended: the first cell of the new row is current, and the table's
// formulas and merges are gone.
TEST_F(TableEditingTest, TabEnterAndRightPastTheLastCellAppendARow) {
    for (const int32_t key : {kTab, kEnter, kRight}) {
        editor.tables.clear();
        TextEditor::Table t = make_table(2, 2, {"a", "b", "c", "d"});
        t.col_spans = {2, 0, 1, 1};
        t.row_spans = {1, 0, 1, 1};
        t.formulas = {"", "", "=1", ""};
        add_current_table(editor, t, 1, 1);
        EXPECT_TRUE(editor.table_on_key(key, false, false));
        EXPECT_EQ(table().rows, 3) << key;
        EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(2, 0)) << key;
        EXPECT_EQ(editor.cell_caret, 0);
        EXPECT_TRUE(table().formulas.empty());
        EXPECT_TRUE(table().col_spans.empty());
        EXPECT_EQ(cell(0, 0), "a");
    }
}

TEST_F(TableEditingTest, InputTheCellDoesNotTakeGoesToTheDocument) {
    set_text({"text"});
    add_current_table(editor, make_table(2, 2, {"x"}));
    editor.on_key('A', true, false);  // Ctrl+A is the document's
    EXPECT_FALSE(editor.table_on_key('A', true, false));
    EXPECT_EQ(editor.selection_text(), "text");
    EXPECT_FALSE(editor.table_on_key(112, false, false));  // F1: not a cell key
    editor.clear_selection();
    editor.current_row = 5;  // outside the table: typing goes to the document
    type(editor, u"!");
    EXPECT_EQ(editor.read_paragraph(0), "text!");
    EXPECT_EQ(cell(0, 0), "x");
    editor.current_row = 0;
    editor.tables[0].rows = 0;  // a table that is no longer usable drops the current cell
    EXPECT_FALSE(editor.table_on_key(kLeft, false, false));
    EXPECT_EQ(editor.current_table, -1);
}

}  // namespace
}  // namespace kestova::writer::test
