// Keys and characters: UTF-8 entry with joined surrogate pairs, Backspace by whole characters,
// the Ctrl and plain tables (Ctrl falling through to the plain keys), Home and End, the Escape
// order, and Ctrl+S routed by the workbook's own format.
#include "calc_support.hpp"
#include "file_commands.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"

namespace kestova::calc::test {
namespace {

using Keys = GridTest;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST_F(Keys, CharactersBecomeUtf8) {
    const struct {
        const char* name;
        std::vector<uint32_t> units;
        const char* bytes;
    } cases[] = {
        {"ascii", {'a', 'Z'}, "61 5A"},
        {"e acute", {0xE9}, "C3 A9"},
        {"euro sign", {0x20AC}, "E2 82 AC"},
        {"surrogate pair", {0xD83D, 0xDE00}, "F0 9F 98 80"},
        {"last code point", {0xDBFF, 0xDFFF}, "F4 8F BF BF"},
        {"lone low half", {0xDE00, 'a'}, "EF BF BD 61"},
        {"high half then a letter", {0xD83D, 'a'}, "EF BF BD 61"},
        {"two high halves then a low", {0xD83D, 0xD83D, 0xDE00}, "EF BF BD F0 9F 98 80"},
        {"controls and DEL ignored", {9, 13, 0x1F, 0x7F, 'x'}, "78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid.cancel_edit();
        grid.pending_surrogate = 0;
        for (uint32_t u : c.units) grid.on_char(u);
        EXPECT_TRUE(grid.editing);
        EXPECT_EQ(hex(grid.edit_text), c.bytes);
    }
}

TEST_F(Keys, TypingReplacesAndBackspaceRemovesWholeCharacters) {
    set("A1", "old");
    grid.on_char(0xE9);
    EXPECT_EQ(hex(grid.edit_text), "C3 A9");
    grid.on_key(8, false, false);
    EXPECT_TRUE(grid.edit_text.empty());
    grid.on_key(8, false, false);  // an empty buffer stays empty
    EXPECT_TRUE(grid.edit_text.empty());
    grid.on_char(0xD83D);
    grid.on_char(0xDE00);
    grid.on_char('b');
    grid.on_key(8, false, false);
    grid.on_key(8, false, false);
    EXPECT_TRUE(grid.edit_text.empty());
    grid.on_char('n');
    grid.on_key(13, false, false);
    EXPECT_EQ(grid.cell_input(0, 0), "n");  // typing replaced the old content
    EXPECT_EQ(at(), "A2");
}

TEST_F(Keys, KeysWithoutBindingDoNothing) {
    set("A1", "5");
    go("B2");
    grid.on_key('Q', true, false);  // Ctrl+Q
    grid.on_key('Q', false, false);
    grid.on_key(0x70, false, false);  // F1
    EXPECT_EQ(at(), "B2");
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(grid.cell_input(0, 0), "5");
}

TEST_F(Keys, CtrlFallsThroughToThePlainKeys) {
    grid.begin_edit("3");
    grid.on_key(13, true, false);  // Ctrl+Enter acts as Enter
    EXPECT_EQ(grid.cell_input(0, 0), "3");
    EXPECT_EQ(at(), "A2");
    grid.on_key(9, true, true);  // Ctrl+Shift+Tab acts as Shift+Tab (at column A: stays)
    EXPECT_EQ(at(), "A2");
}

TEST_F(Keys, HomeAndEnd) {
    go("C3");
    grid.on_key(35, false, false);  // End: column XFD of the row, whatever the data
    EXPECT_EQ(at(), "XFD3");
    EXPECT_EQ(grid.anchor_col, kMaxCol);
    grid.on_key(36, false, true);  // Shift+Home extends back to column A
    EXPECT_EQ(at(), "A3");
    EXPECT_EQ(grid.anchor_col, kMaxCol);
    grid.on_key(35, true, false);  // Ctrl+End on an empty sheet: A1
    EXPECT_EQ(at(), "A1");
    set("D7", "x");
    set("B9", "y");
    grid.on_key(35, true, true);  // Ctrl+Shift+End extends to the used corner
    EXPECT_EQ(at(), "D9");
    EXPECT_EQ(a1(grid.anchor_col, grid.anchor_row), "A1");
    go("E5");
    grid.on_key(36, true, false);  // Ctrl+Home
    EXPECT_EQ(at(), "A1");
    EXPECT_EQ(a1(grid.anchor_col, grid.anchor_row), "A1");
}

TEST_F(Keys, UndoRedoAndF2) {
    set("A1", "1");
    grid.record_undo();
    grid.record_undo();
    grid.on_key('Z', true, false);
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    grid.on_key('Z', true, false);
    EXPECT_TRUE(grid.undo_stack.empty());
    grid.on_key(113, false, false);  // F2 edits the active cell's input
    EXPECT_TRUE(grid.editing);
    EXPECT_EQ(grid.edit_text, "1");
    grid.on_key(27, false, false);  // Esc leaves it unwritten
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(grid.cell_input(0, 0), "1");
}

TEST_F(Keys, DeleteAndBackspaceClearTheSelection) {
    set("A1", "1");
    set("A2", "2");
    set("B1", "3");
    go("A1");
    grid.extend_selection_to(0, 1);
    grid.on_key(46, false, false);
    EXPECT_EQ(grid.cell_input(0, 0), "");
    EXPECT_EQ(grid.cell_input(0, 1), "");
    EXPECT_EQ(grid.cell_input(1, 0), "3");
    go("B1");
    grid.selected_chart = 0;  // a selected chart takes Delete; the cells stay
    grid.on_key(46, false, false);
    EXPECT_EQ(grid.cell_input(1, 0), "3");
    grid.selected_chart = -1;
    grid.sheet_protected = true;  // a protected sheet keeps its cells
    grid.on_key(8, false, false);
    EXPECT_EQ(grid.cell_input(1, 0), "3");
    grid.sheet_protected = false;
    grid.on_key(8, false, false);
    EXPECT_EQ(grid.cell_input(1, 0), "");
}

TEST_F(Keys, EscapeCancelsThePainter) {
    grid.spanish = false;
    grid.painter_active = true;
    grid.begin_edit("x");
    grid.on_key(27, false, false);
    EXPECT_FALSE(grid.painter_active);
    EXPECT_EQ(grid.status_text, "Format Painter cancelled");
    EXPECT_FALSE(grid.editing);
}

// Records what the file subsystem was asked to do.
struct SaveLog {
    static inline std::vector<std::string> calls;
    static inline int32_t choice = -1;
    static void csv(CellGrid&, const std::string& path) { calls.push_back("csv " + path); }
    static void xlsx(CellGrid&, bool save_as) { calls.push_back(save_as ? "xlsx as" : "xlsx"); }
    static int32_t ask(CellGrid&, const std::string&, const std::vector<std::string>& choices) {
        calls.push_back("ask " + std::to_string(choices.size()));
        return choice;
    }
};

class SaveRouting : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        saved = file_commands();
        file_commands() = FileCommands{};
        file_commands().save_csv = &SaveLog::csv;
        file_commands().save_xlsx = &SaveLog::xlsx;
        file_commands().ask_choice = &SaveLog::ask;
        SaveLog::calls.clear();
        SaveLog::choice = -1;
    }
    void TearDown() override { file_commands() = saved; }
    FileCommands saved;
};

// Ctrl+S and Save write the workbook in its own format; Ctrl+Shift+S is Save XLSX.
TEST_F(SaveRouting, CtrlSAndSaveKeepTheWorkbooksOwnFormat) {
    const struct {
        const char* path;
        bool shift;
        int32_t choice;  // the answer to the CSV question
        std::vector<std::string> calls;
    } cases[] = {
        {"", false, -1, {"xlsx as"}},  // a new workbook asks for an .xlsx name
        {"/d/book.xlsx", false, -1, {"xlsx"}},
        {"/d/BOOK.XLSX", false, -1, {"xlsx"}},
        {"/d/notes.tsv", false, -1, {"xlsx as"}},
        {"/d.csv/book", false, -1, {"xlsx as"}},
        {"/d/data.csv", false, 0, {"ask 2", "csv /d/data.csv"}},  // keep CSV
        {"/d/DATA.CSV", false, 1, {"ask 2", "xlsx as"}},          // save as .xlsx
        {"/d/data.csv", false, -1, {"ask 2"}},                    // cancelled: nothing written
        {"/d/data.csv", true, -1, {"xlsx"}},
    };
    for (const bool ribbon : {false, true}) {
        for (const auto& c : cases) {
            if (ribbon && c.shift) continue;
            SCOPED_TRACE(std::string(c.path) + (ribbon ? " file.save" : " Ctrl+S"));
            SaveLog::calls.clear();
            SaveLog::choice = c.choice;
            grid.file_path = c.path;
            grid.csv_format_chosen = false;
            if (ribbon) grid.dispatch("file.save");
            else grid.on_key('S', true, c.shift);
            EXPECT_EQ(SaveLog::calls, c.calls);
        }
    }
    SaveLog::calls.clear();
    grid.dispatch("file.saveas");
    grid.dispatch("file.savexlsx");
    EXPECT_EQ(SaveLog::calls, (std::vector<std::string>{"xlsx as", "xlsx"}));
}

// The CSV question comes once per workbook: once kept, later saves write the CSV file directly.
TEST_F(SaveRouting, TheCsvQuestionIsAskedOnce) {
    grid.file_path = "/d/data.csv";
    SaveLog::choice = 0;
    grid.dispatch("file.save");
    grid.dispatch("file.save");
    grid.on_key('S', true, false);
    EXPECT_EQ(SaveLog::calls, (std::vector<std::string>{"ask 2", "csv /d/data.csv", "csv /d/data.csv", "csv /d/data.csv"}));
}

class KeysWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
    }
    int32_t paints() {
        kstv_ui_test_window_state info{};
        kstv_ui_test_window_info(main.window, &info);
        return info.paint_count;
    }
    void key(int32_t sdl_key, uint16_t mods = 0) {
        kstv_ui_test_key(main.window, sdl_key, 1, mods, 0);
        kstv_ui_test_key(main.window, sdl_key, 0, mods, 0);
        kstv_ui_test_pump(30);
    }
    MainWindow main;
};

TEST_F(KeysWindow, CtrlQCausesNoRepaint) {
    const int32_t before = paints();
    key('q', 0x40 /* KMOD_LCTRL */);
    EXPECT_EQ(paints(), before);
    EXPECT_FALSE(main.grid->editing);
}

TEST_F(KeysWindow, TypedTextThroughTheToolkit) {
    kstv_ui_test_text(main.window, "\xC3\xA9\xF0\x9F\x98\x80", 0);  // é and U+1F600
    kstv_ui_test_pump(30);
    EXPECT_EQ(hex(main.grid->edit_text), "C3 A9 F0 9F 98 80");
    key(8 /* SDLK_BACKSPACE */);
    EXPECT_EQ(hex(main.grid->edit_text), "C3 A9");
}

TEST_F(KeysWindow, EscapeOrderWithFullScreen) {
    CellGrid& g = *main.grid;
    g.toggle_fullscreen();
    ASSERT_TRUE(g.full_screen);
    g.begin_edit("x");
    key(27 /* SDLK_ESCAPE */);  // first the edit
    EXPECT_FALSE(g.editing);
    EXPECT_TRUE(g.full_screen);
    key(27);  // then full screen
    EXPECT_FALSE(g.full_screen);
    EXPECT_EQ(g.status_text, "Full screen off");

    key(0x40000044 /* SDLK_F11 */);
    ASSERT_TRUE(g.full_screen);
    g.painter_active = true;
    key(27);  // the painter and full screen in one press when nothing is edited
    EXPECT_FALSE(g.painter_active);
    EXPECT_FALSE(g.full_screen);
}

}  // namespace
}  // namespace kestova::calc::test
