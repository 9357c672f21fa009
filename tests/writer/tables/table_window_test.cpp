// The table commands in the program's window: "ins.table", the "tbl.*" and "ins.rows"/"ins.cols"
// commands answered through their prompts, forms and menus, the table context menu on a right
// click, typing into a cell, and the painted frame read back by pixel probes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tables_support.hpp"
#include "writer/byte_hex.hpp"
#include "writer/shell_support.hpp"

namespace kestova::writer::test {
namespace {

using Step = DialogScript::Step;

class TableWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        w = open_window("en");
        ASSERT_NE(w, nullptr);
    }
    TextEditor& e() { return *w->editor; }
    TextEditor::Table& table(int32_t i = 0) { return e().tables[static_cast<size_t>(i)]; }

    // Runs the command with its dialogs answered in order; returns what was shown.
    std::vector<std::string> command(const std::string& id, std::vector<Step> steps = {}) {
        DialogScript script(std::move(steps));
        w->on_command(id.c_str());
        kstv_ui_test_pump(10);
        return script.seen();
    }
    static Step answer(const std::string& text) { return DialogScript::type_and_accept(text); }
    // Typed in pieces: one text event carries at most 31 bytes.
    static Step long_answer(const std::string& text) {
        return [text](kstv_ui_window* d) {
            press(d, SDLK_a, KMOD_LCTRL);
            for (size_t at = 0; at < text.size(); at += 30) kstv_ui_test_text(d, text.substr(at, 30).c_str(), 0);
            press(d, SDLK_RETURN);
        };
    }
    // Keys for the focused window (a popup menu or choice list while one is open).
    static void keys(std::initializer_list<int32_t> list) {
        for (const int32_t k : list) press(nullptr, k);
    }
    static void downs(int n) {
        for (int i = 0; i < n; ++i) press(nullptr, SDLK_DOWN);
        press(nullptr, SDLK_RETURN);
    }
    int32_t add(TextEditor::Table t, bool current = true, int32_t row = 0, int32_t col = 0) {
        e().tables.push_back(std::move(t));
        const auto index = static_cast<int32_t>(e().tables.size()) - 1;
        if (current) {
            e().current_table = index;
            e().select_table_cell(row, col);
        }
        return index;
    }
    void set_paragraphs(const std::vector<std::string>& paras) {
        std::string joined;
        for (size_t i = 0; i < paras.size(); ++i) joined += (i ? "\n" : "") + paras[i];
        e().insert_text(joined);
    }

    // The next frame, painted and read back.
    void capture() {
        e().repaint();
        kstv_ui_test_pump(60);
        ASSERT_EQ(kstv_ui_test_capture_pixels(w->window, nullptr, 0, &width, &height), KSTV_OK);
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        ASSERT_EQ(kstv_ui_test_capture_pixels(w->window, pixels.data(), pixels.size(), &width, &height), KSTV_OK);
        // KSTV_TABLES_PNG=PREFIX keeps every frame as PREFIX-<n>.png for a look.
        if (const char* png = std::getenv("KSTV_TABLES_PNG"))
            kstv_ui_test_capture_png(w->window, (std::string(png) + "-" + std::to_string(frames_++) + ".png").c_str());
    }
    uint32_t pixel(float x, float y) const {
        const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
        if (px < 0 || py < 0 || px >= width || py >= height) return 0;
        return pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
    }
    const TextEditor::TableCellBox* box(int32_t t, int32_t r, int32_t c) const {
        for (const auto& b : w->editor->cell_boxes)
            if (b.table == t && b.row == r && b.col == c) return &b;
        return nullptr;
    }
    // A pixel well inside the box, right of any text.
    uint32_t fill_of(const TextEditor::TableCellBox& b) const { return pixel(b.x + b.w - 6, b.y + b.h / 2); }
    void click(float x, float y, int32_t button = KSTV_TEST_BUTTON_LEFT) {
        clicks_ms_ += 1000;  // never a double click
        kstv_ui_test_mouse_button(w->window, button, 1, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, clicks_ms_);
        kstv_ui_test_mouse_button(w->window, button, 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, clicks_ms_);
    }
    // A right click on the cell with the menu's answer queued behind it.
    void context_menu(int32_t t, int32_t r, int32_t c, int n_downs) {
        capture();
        const TextEditor::TableCellBox* b = box(t, r, c);
        ASSERT_NE(b, nullptr);
        click(b->x + b->w / 2, b->y + b->h / 2, KSTV_TEST_BUTTON_RIGHT);
        downs(n_downs);
        kstv_ui_test_pump(50);
    }

    MainWindow* w = nullptr;
    MessageLog messages;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    uint32_t clicks_ms_ = 100000;
    int frames_ = 0;
};

TEST_F(TableWindowTest, InsertTableReadsRowsThenColumns) {
    set_paragraphs({"first", "second"});
    struct Case {
        const char* answer;
        int32_t rows, cols;
    } cases[] = {{"200x50", 100, 30}, {"x4", 4, 2}, {"3x4", 3, 4}, {"5", 5, 2}, {"0x0", 2, 2}, {"no digits", 2, 2}};
    for (const Case& c : cases) {
        e().tables.clear();
        command("ins.table", {answer(c.answer)});
        ASSERT_EQ(e().tables.size(), 1u) << c.answer;
        const TextEditor::Table& t = table();
        EXPECT_EQ(t.rows, c.rows) << c.answer;
        EXPECT_EQ(t.cols, c.cols) << c.answer;
        EXPECT_EQ(t.cells, std::vector<std::string>(static_cast<size_t>(c.rows * c.cols)));
        float sum = 0;
        for (const float wgt : t.col_widths) sum += wgt;
        EXPECT_EQ(t.col_widths.size(), static_cast<size_t>(c.cols));
        EXPECT_NEAR(sum, 1, 1e-5);
        EXPECT_EQ(t.anchor_para, 1);  // the caret's paragraph
        EXPECT_TRUE(t.row_heights.empty() && t.col_spans.empty() && t.formulas.empty());
        EXPECT_EQ(e().current_table, 0);
        EXPECT_EQ(std::make_tuple(e().current_row, e().current_col, e().cell_caret), std::make_tuple(0, 0, 0));
    }
    e().tables.clear();
    const auto seen = command("ins.table", {DialogScript::cancel()});
    EXPECT_EQ(seen, (std::vector<std::string>{"KestovaPromptWindow|Insert Table"}));
    command("ins.table", {long_answer(std::string(70, '3'))});  // longer than the 64-byte answer
    EXPECT_TRUE(e().tables.empty());
    // Two tables after one paragraph are both kept, in insertion order.
    command("ins.table", {answer("2x2")});
    command("ins.table", {answer("3x3")});
    ASSERT_EQ(e().tables.size(), 2u);
    EXPECT_EQ(table(1).rows, 3);
    capture();
    ASSERT_NE(box(0, 1, 0), nullptr);
    ASSERT_NE(box(1, 0, 0), nullptr);
    EXPECT_GT(box(1, 0, 0)->y, box(0, 1, 0)->y + box(0, 1, 0)->h);
}

// Table edits are unsaved work: the text does not change, yet closing asks.
TEST_F(TableWindowTest, TableEditsMarkTheDocumentChanged) {
    set_paragraphs({"first"});
    e().mark_saved();
    ASSERT_FALSE(e().is_modified());
    command("ins.table", {answer("2x2")});
    EXPECT_TRUE(e().is_modified());
    e().mark_saved();
    e().on_char('x');  // typed into the current cell
    EXPECT_EQ(table().cells[0], "x");
    EXPECT_TRUE(e().is_modified());
    e().mark_saved();
    e().on_key(39, false, false);  // Right: a move alone changes nothing
    EXPECT_FALSE(e().is_modified());
}

// Commands that find no table or no current cell say so and change nothing.
TEST_F(TableWindowTest, CommandsWithoutATableOrCell) {
    struct Case {
        const char* id;
        const char* message;
    } no_table[] = {
        {"tbl.insertrowabove", "Table|Insert or click into a table first."},
        {"tbl.insertcolbefore", "Table|Insert or click into a table first."},
        {"tbl.autoformat", "Table|Insert or click into a table first."},
        {"tbl.autofit", "Table|Insert or click into a table first."},
        {"tbl.distribute", "Table|Insert or click into a table first."},
        {"tbl.width", "Table|Insert or click into a table first."},
        {"tbl.height", "Table|Insert or click into a table first."},
        {"tbl.repeatheader", "Table|Insert or click into a table first."},
        {"tbl.sorttable", "Sort Table|Insert or click into a table first."},
        {"tbl.splittable", "Split Table|Insert or click into a table first."},
        {"tbl.tabletotext", "Table|Insert or click into a table first."},
        {"tbl.merge", "Merge Cells|Click the base cell first."},
        {"tbl.split", "Split Cells|Click a merged cell first."},
        {"tbl.insertformula", "Formula|Click into a cell first."},
        {"ins.rows", "Table|Click into a table cell first."},
        {"ins.cols", "Table|Click into a table cell first."},
    };
    for (const Case& c : no_table) {
        MessageLog::messages().clear();
        EXPECT_TRUE(command(c.id).empty()) << c.id;
        EXPECT_EQ(messages.last(), c.message) << c.id;
    }
    // With a table but no current cell, the cell commands still refuse and change nothing.
    add(make_table(2, 2, {"a", "b", "c", "d"}), false);
    for (const char* id : {"ins.rows", "ins.cols", "tbl.merge", "tbl.split", "tbl.insertformula"}) {
        MessageLog::messages().clear();
        command(id);
        EXPECT_EQ(messages.messages().size(), 1u) << id;
    }
    EXPECT_EQ(table().rows, 2);
    EXPECT_EQ(table().cols, 2);
    // A table that is not current is the target at row and column 0.
    command("tbl.insertrowabove");
    command("tbl.insertcolbefore");
    EXPECT_EQ(table().cells, (std::vector<std::string>{"", "", "", "", "a", "b", "", "c", "d"}));
    EXPECT_EQ(table().rows, 3);
}

TEST_F(TableWindowTest, SpanishTexts) {
    WindowManager::instance().close_all();
    drain();
    w = open_window("es");
    ASSERT_NE(w, nullptr);
    command("tbl.insertrowabove");
    EXPECT_EQ(messages.last(), "Tabla|Inserta o selecciona una tabla primero.");
    const auto seen = command("ins.table", {DialogScript::cancel()});
    EXPECT_EQ(seen, (std::vector<std::string>{"KestovaPromptWindow|Insertar tabla"}));
    add(make_table(1, 1));
    command("tbl.splittable");
    EXPECT_EQ(messages.last(), "Dividir tabla|No hay filas suficientes para dividir la tabla.");
}

TEST_F(TableWindowTest, RowsAndColumnsAtTheCurrentCell) {
    add(make_table(2, 2, {"a", "b", "c", "d"}), true, 1, 1);
    command("ins.rows");
    EXPECT_EQ(table().rows, 3);
    EXPECT_EQ(table().text(e().current_row, e().current_col), "d");
    command("ins.cols");
    EXPECT_EQ(table().cols, 3);
    EXPECT_EQ(table().text(e().current_row, e().current_col), "d");
    command("tbl.insertrowabove");  // the current row of the current table
    EXPECT_EQ(table().rows, 4);
    EXPECT_EQ(table().text(e().current_row, e().current_col), "d");
    EXPECT_EQ(e().current_row, 3);
}

// The context menu makes the clicked cell current; its row and column items act there.
TEST_F(TableWindowTest, TheTableContextMenu) {
    set_paragraphs({"above"});
    add(make_table(2, 2, {"a", "b", "c", "d"}), false);
    context_menu(0, 0, 0, 4);  // "Insert column right"
    ASSERT_EQ(table().cols, 3);
    for (const float wgt : table().col_widths) EXPECT_NEAR(wgt, 1 / 3.0f, 1e-5);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a", "", "b", "c", "", "d"}));
    EXPECT_EQ(e().current_table, 0);
    context_menu(0, 1, 2, 2);  // "Insert row below"
    EXPECT_EQ(table().rows, 3);
    EXPECT_EQ(table().text(1, 2), "d");
    context_menu(0, 2, 0, 5);  // "Delete row"
    EXPECT_EQ(table().rows, 2);
    context_menu(0, 0, 1, 6);  // "Delete column"
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a", "b", "c", "d"}));
    {
        DialogScript script({answer("2x1")});
        context_menu(0, 0, 0, 14);  // "Merge cells..."
    }
    EXPECT_EQ(table().text(0, 0), "a b");
    context_menu(0, 0, 0, 15);  // "Split cell"
    EXPECT_EQ(table().col_spans, (std::vector<int32_t>{1, 1, 1, 1}));
    context_menu(0, 1, 1, 7);  // "Delete table"
    EXPECT_TRUE(e().tables.empty());
    EXPECT_EQ(e().current_table, -1);
    // A right click beside every cell opens the text menu (dismissed here), not the table menu.
    capture();
    click(5, static_cast<float>(height - 40), KSTV_TEST_BUTTON_RIGHT);
    keys({SDLK_ESCAPE});
    kstv_ui_test_pump(20);
    EXPECT_TRUE(e().tables.empty());
}

TEST_F(TableWindowTest, FormulaEntry) {
    add(make_table(3, 2, {"1", "keep", "2", "", "3", ""}), true, 0, 1);
    command("tbl.insertformula", {answer("=A1+")});
    EXPECT_EQ(messages.last(), "Formula Error|Could not evaluate the formula.");
    EXPECT_TRUE(table().formulas.empty());
    command("tbl.insertformula", {answer("=SUM(A1:A3)")});
    EXPECT_EQ(table().formula_at(0, 1), "=SUM(A1:A3)");
    EXPECT_EQ(table().text(0, 1), "keep");
    EXPECT_EQ(e().eval_table_formula(table(), table().formula_at(0, 1), 0), "6");
    // Cancelled, or left empty: the formula stays.
    command("tbl.insertformula", {DialogScript::cancel()});
    command("tbl.insertformula", {answer("   ")});
    EXPECT_EQ(table().formula_at(0, 1), "=SUM(A1:A3)");
    // The prompt offers the formula; accepted as it is, it stays.
    command("tbl.insertformula", {DialogScript::accept()});
    EXPECT_EQ(table().formula_at(0, 1), "=SUM(A1:A3)");
    // A plain answer replaces the text and removes the formula.
    command("tbl.insertformula", {answer(" 42 ")});
    EXPECT_EQ(table().formula_at(0, 1), "");
    EXPECT_EQ(table().text(0, 1), "42");
    EXPECT_EQ(table().formulas.size(), 6u);
    // An answer too long for the prompt changes nothing.
    command("tbl.insertformula", {long_answer("=" + std::string(200, '1'))});
    EXPECT_EQ(table().formula_at(0, 1), "");
}

TEST_F(TableWindowTest, MergeAndSplit) {
    add(make_table(2, 2, {"a", "b", "c", "d"}));
    command("tbl.merge", {answer("2x1")});
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a b", "", "c", "d"}));
    EXPECT_EQ(table().col_spans, (std::vector<int32_t>{2, 0, 1, 1}));
    EXPECT_EQ(table().row_spans, (std::vector<int32_t>{1, 0, 1, 1}));
    EXPECT_EQ(e().cell_caret, 3);
    // From the covered cell: refused, nothing changes.
    e().select_table_cell(0, 1);
    command("tbl.merge", {answer("1x2")});
    EXPECT_EQ(messages.last(), "Merge Cells|The area already contains a merge.");
    EXPECT_EQ(table().col_spans, (std::vector<int32_t>{2, 0, 1, 1}));
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a b", "", "c", "d"}));
    // Over the base from another cell of the block's column: refused.
    e().select_table_cell(0, 0);
    command("tbl.merge", {answer("1x2")});
    EXPECT_EQ(messages.last(), "Merge Cells|The area already contains a merge.");
    EXPECT_EQ(table().row_spans, (std::vector<int32_t>{1, 0, 1, 1}));
    command("tbl.split");
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a b", "", "c", "d"}));
    EXPECT_EQ(table().col_spans, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(table().row_spans, (std::vector<int32_t>{1, 1, 1, 1}));
    MessageLog::messages().clear();
    command("tbl.split");
    EXPECT_EQ(messages.last(), "Split Cells|The cell is not merged.");

    // A block whose cells hold another block's base is refused.
    e().tables.clear();
    add(make_table(3, 3, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}), true, 1, 1);
    command("tbl.merge", {answer("9x9")});  // cut to the 2 x 2 block from (1, 1)
    EXPECT_EQ(table().text(1, 1), "5 6 8 9");
    EXPECT_EQ(table().col_span(1, 1), 2);
    EXPECT_EQ(table().row_span(1, 1), 2);
    const std::vector<std::string> cells = table().cells;
    const std::vector<int32_t> spans = table().col_spans;
    e().select_table_cell(0, 0);
    command("tbl.merge", {answer("2x2")});
    EXPECT_EQ(messages.last(), "Merge Cells|The area already contains a merge.");
    EXPECT_EQ(table().cells, cells);
    EXPECT_EQ(table().col_spans, spans);
    // A row of a, nothing and c joins with one space; "3" takes the row's three columns.
    e().tables.clear();
    add(make_table(2, 3, {"a", "", "c"}));
    command("tbl.merge", {answer("3")});
    EXPECT_EQ(table().text(0, 0), "a c");
    EXPECT_EQ(table().col_spans, (std::vector<int32_t>{3, 0, 0, 1, 1, 1}));
    // "x", "1x1" and a cancelled prompt change nothing.
    e().tables.clear();
    add(make_table(2, 2, {"a", "b", "c", "d"}));
    for (const Step& step : {answer("x"), answer("1x1"), DialogScript::cancel()}) command("tbl.merge", {step});
    EXPECT_TRUE(table().col_spans.empty());
    // Tab in the last cell appends a row and drops the table's merges and formulas.
    command("tbl.merge", {answer("2x1")});
    table().formulas = {"", "", "=1", ""};
    e().select_table_cell(1, 1);
    press(w->window, SDLK_TAB);
    kstv_ui_test_pump(20);
    EXPECT_EQ(table().rows, 3);
    EXPECT_TRUE(table().col_spans.empty());
    EXPECT_TRUE(table().formulas.empty());
    EXPECT_EQ(std::make_pair(e().current_row, e().current_col), std::make_pair(2, 0));
    EXPECT_EQ(table().text(0, 0), "a b");
}

// The sort form: column, order, and "First row is a header" (ticked when it opens).
TEST_F(TableWindowTest, Sorting) {
    const auto sort = [&](bool descending, bool header) {
        return command("tbl.sorttable", {[=](kstv_ui_window*) {
                           press(nullptr, SDLK_TAB);
                           if (descending) {
                               press(nullptr, SDLK_SPACE);
                               press(nullptr, SDLK_DOWN);
                               press(nullptr, SDLK_RETURN);
                           }
                           press(nullptr, SDLK_TAB);
                           if (!header) press(nullptr, SDLK_SPACE);
                           press(nullptr, SDLK_RETURN);
                       }});
    };
    add(make_table(3, 1, {"10", "9", "b"}));
    const auto seen = sort(false, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"KestovaDialogWindow|Sort Table"}));
    EXPECT_EQ(table().cells, (std::vector<std::string>{"9", "10", "b"}));
    sort(true, false);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"b", "10", "9"}));
    sort(false, true);  // the first row stays
    EXPECT_EQ(table().cells, (std::vector<std::string>{"b", "9", "10"}));
    // Equal keys keep their order both ways; the merge goes, its joined text stays.
    e().tables.clear();
    TextEditor::Table t = make_table(4, 2, {"k", "x", "2", "first", "1", "z", "2", "second"});
    t.col_spans = {1, 1, 1, 1, 2, 0, 1, 1};
    t.formulas = {"", "", "", "", "", "", "", "=1"};
    add(t);
    sort(false, true);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"k", "x", "1", "z", "2", "first", "2", "second"}));
    EXPECT_TRUE(table().col_spans.empty());
    EXPECT_TRUE(table().formulas.empty());
    sort(true, true);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"k", "x", "2", "first", "2", "second", "1", "z"}));
    // Too few rows: a box, or nothing at all with the header kept.
    e().tables.clear();
    add(make_table(2, 1, {"b", "a"}));
    sort(false, true);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"b", "a"}));
    e().tables.clear();
    add(make_table(1, 2, {"b", "a"}));
    EXPECT_TRUE(command("tbl.sorttable").empty());
    EXPECT_EQ(messages.last(), "Sort Table|The table has too few rows to sort.");
    // A cancelled form changes nothing.
    e().tables.clear();
    add(make_table(3, 1, {"h", "2", "1"}));
    command("tbl.sorttable", {DialogScript::cancel()});
    EXPECT_EQ(table().cells, (std::vector<std::string>{"h", "2", "1"}));
}

TEST_F(TableWindowTest, LayoutCommands) {
    add(make_table(2, 2, {"0123456789", "", "", ""}));
    command("tbl.autofit");
    ASSERT_EQ(table().col_widths.size(), 2u);
    EXPECT_NEAR(table().col_widths[0], 0.782, 0.001);
    EXPECT_NEAR(table().col_widths[1], 0.218, 0.001);
    command("tbl.height", {answer("500")});
    EXPECT_EQ(table().row_heights, (std::vector<float>{400, 400}));
    command("tbl.height", {answer("-5")});
    EXPECT_TRUE(table().row_heights.empty());
    command("tbl.height", {answer("30")});
    command("tbl.distribute");
    EXPECT_TRUE(table().row_heights.empty());
    EXPECT_EQ(table().col_widths, (std::vector<float>{0.5f, 0.5f}));

    e().tables.clear();
    add(make_table(3, 3), true, 0, 1);
    command("tbl.width", {answer("50")});
    ASSERT_EQ(table().col_widths.size(), 3u);
    EXPECT_NEAR(table().col_widths[0], 0.25, 1e-5);
    EXPECT_NEAR(table().col_widths[1], 0.5, 1e-5);
    EXPECT_NEAR(table().col_widths[2], 0.25, 1e-5);
    for (const auto& [typed, share] : std::vector<std::pair<std::string, float>>{{"3", 0.05f}, {"95", 0.9f}, {"wide", 0.05f}}) {
        command("tbl.width", {answer(typed)});
        EXPECT_NEAR(table().col_widths[1], share, 1e-5) << typed;
        EXPECT_NEAR(table().col_widths[0] + table().col_widths[1] + table().col_widths[2], 1, 1e-5);
    }
    command("tbl.repeatheader", {answer("5")});
    EXPECT_EQ(table().header_rows, 2);
    EXPECT_EQ(messages.last(), "Repeat Header Rows|Header rows will repeat on each page.");
    command("tbl.repeatheader", {answer("0")});
    EXPECT_EQ(table().header_rows, 0);
    EXPECT_EQ(messages.last(), "Repeat Header Rows|Header-row repeat turned off.");
    e().tables.clear();
    add(make_table(1, 1));
    command("tbl.width", {answer("30")});
    EXPECT_EQ(table().col_widths, (std::vector<float>{1}));
    command("tbl.repeatheader", {answer("4")});
    EXPECT_EQ(table().header_rows, 0);
    EXPECT_EQ(messages.last(), "Repeat Header Rows|Header-row repeat turned off.");
}

// The separator menu (Tab, Comma, Semicolon) answers from keys queued before the command.
TEST_F(TableWindowTest, ConversionsBetweenTablesAndText) {
    set_paragraphs({"intro", "after"});
    add(make_table(2, 2, {"a", "b", "c", "d"}, 0), false);
    downs(2);
    command("tbl.tabletotext");
    EXPECT_TRUE(e().tables.empty());
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"intro", "a,b", "c,d", "after"}));
    // Paragraphs first ... last selected, then converted with the separator at menu row `separator`.
    const auto to_table = [&](int32_t first, int32_t last, int separator) {
        e().anchor_para = first;
        e().anchor_offset = 0;
        e().set_caret(last, 0);
        downs(separator);
        command("tbl.texttotable");
    };
    // Back into a table from the two paragraphs.
    to_table(1, 2, 2);
    ASSERT_EQ(e().tables.size(), 1u);
    EXPECT_EQ(table().rows, 2);
    EXPECT_EQ(table().cols, 2);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(table().anchor_para, 2);
    EXPECT_EQ(e().current_table, 0);
    EXPECT_FALSE(e().has_selection());
    // Semicolons over a;b, c and an empty paragraph.
    e().new_document();
    set_paragraphs({"a;b", "c", ""});
    to_table(0, 2, 3);
    ASSERT_EQ(e().tables.size(), 1u);
    EXPECT_EQ(table().rows, 3);
    EXPECT_EQ(table().cols, 2);
    EXPECT_EQ(table().cells, (std::vector<std::string>{"a", "b", "c", "", "", ""}));
    // Forty fields keep thirty; a dismissed menu does nothing.
    e().new_document();
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += (i ? "\t" : "") + std::to_string(i);
    set_paragraphs({forty});
    downs(1);
    command("tbl.texttotable");
    ASSERT_EQ(e().tables.size(), 1u);
    EXPECT_EQ(table().cols, 30);
    EXPECT_EQ(table().text(0, 29), "29");
    press(nullptr, SDLK_ESCAPE);
    command("tbl.tabletotext");
    EXPECT_EQ(e().tables.size(), 1u);
}

TEST_F(TableWindowTest, SplitTable) {
    set_paragraphs({"p0", "p1", "p2"});
    add(make_table(5, 1, {"r0", "r1", "r2", "r3", "r4"}, 0), true, 2, 0);
    add(make_table(1, 1, {"later"}, 2), false);
    command("tbl.splittable");
    ASSERT_EQ(e().tables.size(), 3u);
    EXPECT_EQ(table(0).cells, (std::vector<std::string>{"r0", "r1"}));
    EXPECT_EQ(table(1).cells, (std::vector<std::string>{"r2", "r3", "r4"}));
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"p0", "", "p1", "p2"}));
    EXPECT_EQ(table(1).anchor_para, 1);   // under the new empty paragraph
    EXPECT_EQ(table(2).anchor_para, 3);   // still after "p2"
    EXPECT_EQ(e().current_table, -1);
    // Without a current cell it splits the table nearest the caret after its first row; one row
    // is not enough.
    e().set_caret(0, 0);
    command("tbl.splittable");
    EXPECT_EQ(table(0).rows, 1);
    EXPECT_EQ(table(1).rows, 1);
    e().current_table = 0;
    command("tbl.splittable");
    EXPECT_EQ(messages.last(), "Split Table|Not enough rows to split the table.");
}

TEST_F(TableWindowTest, TypingIntoACell) {
    set_paragraphs({"document"});
    add(make_table(2, 2));
    kstv_ui_test_text(w->window, "\xC3\xA9", 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(hex_of(table().text(0, 0)), "C3 A9");
    EXPECT_EQ(e().cell_caret, 2);
    press(w->window, SDLK_BACKSPACE);
    kstv_ui_test_pump(20);
    EXPECT_EQ(table().text(0, 0), "");
    kstv_ui_test_text(w->window, "\xF0\x9F\x98\x80", 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(hex_of(table().text(0, 0)), "F0 9F 98 80");
    EXPECT_EQ(e().cell_caret, 4);
    press(w->window, SDLK_a, KMOD_LCTRL);  // the document's Select All
    kstv_ui_test_pump(20);
    EXPECT_EQ(e().selection_text(), "document");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"document"}));
}

TEST_F(TableWindowTest, StylesAreChosenFromAMenuAndPainted) {
    add(make_table(5, 2, {"Head", "", "one", "", "two", "", "three", "", "four", ""}), true, 1, 1);
    downs(4);  // "Colorful Grid"
    command("tbl.autoformat");
    EXPECT_EQ(table().style, 3);
    e().current_table = -1;
    capture();
    for (int32_t r = 0; r < 5; ++r) ASSERT_NE(box(0, r, 1), nullptr) << r;
    EXPECT_EQ(fill_of(*box(0, 0, 1)), 0xff4472c4u);
    EXPECT_EQ(fill_of(*box(0, 1, 1)), 0xffffffffu);
    EXPECT_EQ(fill_of(*box(0, 2, 1)), 0xffdce6f1u);
    EXPECT_EQ(fill_of(*box(0, 3, 1)), 0xffffffffu);
    EXPECT_EQ(fill_of(*box(0, 4, 1)), 0xffdce6f1u);
    // Row 0's text is white on the blue: some pixel of its text is near white.
    const TextEditor::TableCellBox& head = *box(0, 0, 0);
    bool white = false;
    for (float y = head.y + 2; y < head.y + head.h - 2; ++y)
        for (float x = head.x + 3; x < head.x + 60; ++x) white |= (pixel(x, y) & 0xf0f0f0) == 0xf0f0f0;
    EXPECT_TRUE(white);
    // A style index outside 0-7 paints as Plain Table.
    table().style = 9;
    capture();
    EXPECT_EQ(fill_of(*box(0, 0, 1)), 0xffffffffu);
    // A dismissed menu keeps the style.
    press(nullptr, SDLK_ESCAPE);
    command("tbl.autoformat");
    EXPECT_EQ(table().style, 9);
}

// The current cell shows the translucent blue wash and a black caret bar after its text.
TEST_F(TableWindowTest, TheCurrentCellShowsTheWashAndTheCaret) {
    add(make_table(2, 2, {"", "", "", "text"}));
    capture();
    const TextEditor::TableCellBox* b = box(0, 1, 1);
    ASSERT_NE(b, nullptr);
    click(b->x + b->w / 2, b->y + b->h / 2);  // a press on the cell makes it current
    kstv_ui_test_pump(20);
    EXPECT_EQ(e().current_table, 0);
    EXPECT_EQ(std::make_pair(e().current_row, e().current_col), std::make_pair(1, 1));
    EXPECT_EQ(e().cell_caret, 4);
    capture();
    b = box(0, 1, 1);
    ASSERT_NE(b, nullptr);
    const uint32_t wash = fill_of(*b);
    const auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); };
    const double a = 0x22 / 255.0;
    EXPECT_NEAR(channel(wash, 16), 255 * (1 - a) + 0x3d * a, 2);
    EXPECT_NEAR(channel(wash, 8), 255 * (1 - a) + 0x8d * a, 2);
    EXPECT_EQ(channel(wash, 0), 255);
    EXPECT_EQ(fill_of(*box(0, 0, 0)), 0xffffffffu);  // other cells unwashed
    // The caret: pure black pixels right of the text's start, inside the cell.
    float caret_x = -1;
    for (float x = b->x + 6; x < b->x + b->w && caret_x < 0; ++x)
        for (float y = b->y + 2; y < b->y + b->h - 2; ++y)
            if (pixel(x, y) == 0xff000000u) caret_x = x;
    EXPECT_GT(caret_x, b->x + 10);
    // The text caret is not drawn while a cell has the caret.
    ASSERT_FALSE(e().line_boxes.empty());
    const TextEditor::LineBox& line = e().line_boxes[0];
    int black = 0;
    for (float x = line.x - 1; x < line.x + 3; ++x)
        for (float y = line.top; y < line.top + line.height; ++y) black += pixel(x, y) == 0xff000000u;
    EXPECT_EQ(black, 0);
    // A click beside every cell leaves the table.
    click(5, b->y + b->h + 200);
    kstv_ui_test_pump(20);
    EXPECT_EQ(e().current_table, -1);
}

// Sixty rows with a header row in the page view: every later page starts with a copy of row 0
// (header colours included), which records no cell box, so a click on it selects no cell.
TEST_F(TableWindowTest, HeaderRowsRepeatOnEveryLaterPage) {
    set_paragraphs({"Report"});
    std::vector<std::string> texts;
    for (int r = 0; r < 60; ++r) {
        texts.push_back(r == 0 ? "Name" : "row " + std::to_string(r));
        texts.push_back(r == 0 ? "Value" : std::to_string(r * 10));
    }
    TextEditor::Table t = make_table(60, 2, texts);
    t.header_rows = 1;
    t.style = 3;
    add(t, false);
    capture();
    ASSERT_TRUE(e().print_layout);
    const size_t pages = e().page_tops.size();
    ASSERT_GE(pages, 2u);
    const float header_h = box(0, 0, 0)->h;
    int32_t boxes = 0;
    for (const auto& b : e().cell_boxes) boxes += b.table == 0 ? 1 : 0;
    EXPECT_EQ(boxes, 120);  // one per cell: the copies add none
    for (size_t page = 1; page < pages; ++page) {
        e().scroll_y = e().page_tops[page] - 40;
        capture();
        // The page's top edge on screen is doc_area_top + 40; its first body row follows the copy.
        const float page_top = e().doc_area_top + 40;
        const TextEditor::TableCellBox* first = nullptr;
        for (const auto& b : e().cell_boxes)
            if (b.col == 1 && b.y > page_top && (first == nullptr || b.y < first->y)) first = &b;
        ASSERT_NE(first, nullptr) << "page " << page;
        ASSERT_GT(first->row, 1);
        const float copy_y = first->y - header_h / 2;
        EXPECT_EQ(pixel(first->x + first->w - 6, copy_y), 0xff4472c4u) << "page " << page;
        EXPECT_EQ(pixel(first->x + first->w - 6, first->y - header_h - 4), 0xffffffffu) << "page " << page;
        const int32_t before = first->row;
        for (const auto& b : e().cell_boxes)
            EXPECT_FALSE(b.y <= copy_y && copy_y < b.y + b.h && b.x <= first->x + 6 && first->x + 6 < b.x + b.w);
        click(first->x + 6, copy_y);
        kstv_ui_test_pump(20);
        EXPECT_EQ(e().current_table, -1) << "page " << page;
        // The body row below it is a cell.
        capture();
        for (const auto& b : e().cell_boxes)
            if (b.row == before && b.col == 1) click(b.x + 6, b.y + b.h / 2);
        kstv_ui_test_pump(20);
        EXPECT_EQ(e().current_table, 0);
        EXPECT_EQ(e().current_row, before);
        e().current_table = -1;
    }
}

}  // namespace
}  // namespace kestova::writer::test
