// The slide and notes masters, the table grid and the table dialogs, the theme lists and the
// slide size: values typed into the forms, what a cancel leaves, the undo entries, and a table
// too large for memory, built directly and arriving in a package.
#include "deck_support.hpp"

namespace kestova::slides::test {
namespace {

using Masters = DeckDialogs;
using Tables = DeckDialogs;
using Themes = DeckDialogs;

// A cancelled text prompt is taken as empty text and stored, so both strings are lost, while a
// cancelled list leaves the flag at the false it started with. The command still switches to view
// mode 3 and pushes one undo entry, which is what brings the two texts back.
TEST_F(Masters, NotesMasterWithEverythingCancelledClearsHeaderAndFooterOnly) {
    NotesMaster& nm = w.deck.master.notes_master;
    nm.header = "Head";
    nm.footer = "Foot";
    nm.show_page_number = false;
    const std::vector<ShownDialog> shown = run("view.notesmaster", {escape(), escape(), escape()});
    ASSERT_EQ(shown.size(), 1u);  // the two prompts are not recorded, the list is
    EXPECT_EQ(shown[0].title, "Page Number");
    EXPECT_EQ(nm.header, "");
    EXPECT_EQ(nm.footer, "");
    EXPECT_FALSE(nm.show_page_number);
    EXPECT_EQ(w.view_mode, 3);
    ASSERT_EQ(w.undo_stack.size(), 1u);
    w.undo();
    EXPECT_EQ(w.deck.master.notes_master.header, "Head");
    EXPECT_EQ(w.deck.master.notes_master.footer, "Foot");

    // Typed answers and "Show page number".
    run("view.notesMaster", {type_and_enter("Kestova Ltd"), type_and_enter("Page"), pick(0)});
    EXPECT_EQ(w.deck.master.notes_master.header, "Kestova Ltd");
    EXPECT_EQ(w.deck.master.notes_master.footer, "Page");
    EXPECT_TRUE(w.deck.master.notes_master.show_page_number);
}

// The form of a fresh master shows no colour and the sizes 34 and 20. Six hexadecimal digits in
// either case become an opaque colour, so "1E90FF" gives 0xFF1E90FF, and other text gives 0. Sizes
// outside the range are pulled to its edge: title 4 becomes 8 and body 120 becomes 96. Zero,
// negative and non-finite sizes are not clamped but leave the shown size, as "0" and "-3" do in
// the third row.
TEST_F(Masters, MasterDesignReadsColourAndSizes) {
    struct Case {
        const char* background;
        const char* title;
        const char* body;
        uint32_t want_background;
        float want_title, want_body;
    } cases[] = {
        {"1E90FF", "4", "120", 0xFF1E90FF, 8, 96},
        {"1e90ff", "", "abc", 0xFF1E90FF, 34, 20},   // empty and letters keep the shown size
        {"1E90F", "0", "-3", 0, 34, 20},             // five digits: none
        {"1E90FFA", "nan", "inf", 0, 34, 20},        // seven digits: none; non-finite is no number
        {"GGGGGG", "1e999", "33.5", 0, 34, 33.5f},
        {"", "40", "0x10", 0, 40, 16},               // the C library reads hexadecimal too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        // Without the fresh master the form would open with the sizes of the row before, 8 and 96
        // after the first, and the check of the shown rows would fail.
        w.deck.master = SlideMaster{};
        w.undo_stack.clear();
        const std::vector<ShownDialog> shown =
            run("des.masterdesign", {fill_form({c.background, c.title, c.body})});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Slide Master Design");
        EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"", "34", "20"}));
        EXPECT_EQ(w.deck.master.background, c.want_background);
        EXPECT_EQ(w.deck.master.title_size, c.want_title);
        EXPECT_EQ(w.deck.master.body_size, c.want_body);
        // Confirming costs one entry in every row, including those where the typed text was
        // refused.
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
}

TEST_F(Masters, ConfirmedFormsReapplyTheMasterToEverySlide) {
    w.deck.add_blank_slide();
    // Slide 1 gets a background of its own, which reapplying the master must leave alone. Slide 0
    // has none set here and takes the master's colour, ending with its own flag raised.
    slide(1).has_background = true;
    slide(1).background = 0xFF123456;
    w.deck.master.background = 0xFF00AA00;
    w.deck.master.title_size = 30;
    const std::vector<ShownDialog> shown = run("des.masterstyle", {enter()});
    ASSERT_EQ(shown.size(), 1u);
    // The colour is shown as six digits without its alpha byte, and the body size, which was never
    // set here, is shown as 20.
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"00AA00", "30", "20"}));
    EXPECT_EQ(w.deck.master.body_size, 20);  // automatic, confirmed: the shown size is stored
    EXPECT_TRUE(slide(0).has_background);
    EXPECT_EQ(slide(0).background, 0xFF00AA00u);
    EXPECT_EQ(slide(1).background, 0xFF123456u);

    // Cancelled: nothing, no entry.
    w.undo_stack.clear();
    run("des.master", {escape()});
    EXPECT_TRUE(w.undo_stack.empty());
}

// The twelve fields are x, y, width and height of the title, the body and the subtitle, in that
// order. A number out of range leaves the stored value, and an untouched field is not read back
// from its text.
TEST_F(Masters, RectangleFieldsKeepExactValuesAndRefuseOutOfRange) {
    SlideMaster& m = w.deck.master;
    // Four decimals are needed here: the form shows three, so reading the untouched field back
    // would turn 0.1234 into 0.123 and the exact comparison below would catch it.
    m.title_rect = {0.1234f, 0.06f, 0.84f, 0.16f};
    // Title X untouched (shown "0.123"), Y out of range, W letters, H typed; body X negative.
    const std::vector<ShownDialog> shown = run(
        "master.geometry", {fill_form({std::nullopt, "1.2", "abc", "0.25", "-0.1", std::nullopt, std::nullopt,
                                       std::nullopt, "0.5", std::nullopt, std::nullopt, "nan"})});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Master Placeholder Geometry");
    ASSERT_EQ(shown[0].rows.size(), 12u);
    EXPECT_EQ(shown[0].rows[0], "0.123");
    // The refused 1.2 leaves y at 0.06, but "abc" counts as 0, which is in range and is stored as
    // the width. The master design form differs, as letters there keep the shown size.
    EXPECT_EQ(m.title_rect, (Rect{0.1234f, 0.06f, 0.0f, 0.25f}));
    EXPECT_EQ(m.body_rect, (Rect{0.1f, 0.28f, 0.8f, 0.6f}));
    // "nan" is stored as 0 in the height, just like letters; x takes the typed 0.5 and the
    // untouched fields between keep their values.
    EXPECT_EQ(m.subtitle_rect, (Rect{0.5f, 0.56f, 0.76f, 0.0f}));

    // The page form: background, sizes and the title and body rectangles.
    const std::vector<ShownDialog> page = run("SlideMasterPage", {escape()});
    ASSERT_EQ(page.size(), 1u);
    // One background, two sizes and two rectangles of four fields make 1 + 2 + 8 = 11 rows.
    EXPECT_EQ(page[0].rows.size(), 11u);
}

TEST_F(Masters, LayoutsPlaceholdersAndReset) {
    w.deck.add_blank_slide();
    run("MasterLayouts", {pick(2), escape()});  // cancelled at the scope
    EXPECT_TRUE(w.undo_stack.empty());
    // The second list is the scope, and its row 1 covers every slide. Both slides change under one
    // undo entry, so a single undo takes back the whole command.
    run("des.masterlayouts", {pick(2), pick(1)});
    EXPECT_EQ(slide(0).layout, 2);
    EXPECT_EQ(slide(1).layout, 2);
    EXPECT_EQ(w.undo_stack.size(), 1u);

    const std::vector<ShownDialog> shown = run("ins.placeholder", {pick(3)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"Title", "Subtitle", "Body", "Slide Number"}));
    // The new placeholder is appended last, so it is found at the back, and the selection below
    // must hold the index size - 1. Its kind equals the picked row, 3.
    const TextBox& b = slide(0).boxes.back();
    EXPECT_TRUE(b.is_placeholder);
    EXPECT_EQ(b.placeholder_kind, 3);
    EXPECT_EQ((Rect{b.x, b.y, b.w, b.h}), (Rect{0.82f, 0.92f, 0.15f, 0.06f}));
    EXPECT_EQ(b.prompt, "Number");
    EXPECT_EQ(w.selected_box, static_cast<int32_t>(slide(0).boxes.size() - 1));
    EXPECT_EQ(w.caret, 0u);

    slide(0).layout = 1;
    w.deck.apply_layout(&slide(0));
    slide(0).boxes[1].x = 0.5f;
    // The commands above have already pushed entries, so the reset is measured against the count
    // taken just before it.
    const size_t entries = w.undo_stack.size();
    run("slide.resetlayout");
    EXPECT_EQ(w.undo_stack.size(), entries + 1);
    for (const TextBox& box : slide(0).boxes)
        if (box.is_placeholder && box.placeholder_kind == 0) { EXPECT_EQ(box.x, w.deck.master.title_rect.x); }
}

// Cells are kept by their index in the flat list. Growing 4 cells to a 2 x 3 grid keeps 0 to 3 and
// adds blank 4 and 5; shrinking 9 drops 6 to 8. A zero or negative side gives an empty list. 1024
// x 1024 = 1048576 cells are accepted and 1024 x 1025 = 1049600 are refused, which also empties
// the list. 100000 x 100000 would wrap to 1410065408 in 32 bits, so unlike 2^32 it does not look
// like an empty grid.
TEST(TableCells, ResizeKeepsCellsInPlaceAndRefusesHugeGrids) {
    struct Case {
        int32_t rows, cols;
        size_t before, after;
    } cases[] = {
        {2, 3, 4, 6}, {2, 3, 9, 6}, {-1, 3, 5, 0}, {3, -2, 5, 0}, {0, 0, 2, 0}, {1024, 1024, 0, 1048576},
        {65536, 65536, 3, 0},  // 2^32: zero in 32 bits
        {100000, 100000, 3, 0}, {1024, 1025, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        Table t;
        t.rows = c.rows;
        t.cols = c.cols;
        t.cells.resize(c.before);
        // Each cell carries its own index as text, so a cell that moved or was rebuilt shows up in
        // the comparison after the resize.
        for (size_t i = 0; i < c.before; ++i) t.cells[i].text = std::to_string(i);
        t.resize_cells();
        ASSERT_EQ(t.cells.size(), c.after);
        for (size_t i = 0; i < std::min(c.before, c.after); ++i) EXPECT_EQ(t.cells[i].text, std::to_string(i));
        // The bound of 8 keeps the 1024 x 1024 case from checking a million blank cells one by
        // one; the first few stand for the rest.
        for (size_t i = c.before; i < c.after && i < 8; ++i) {
            const TableCell& cell = t.cells[i];
            EXPECT_TRUE(cell.text.empty());
            EXPECT_FALSE(cell.has_fill);
            EXPECT_EQ(cell.fill_color, 0u);
            EXPECT_EQ(cell.border_color, 0u);
            EXPECT_FALSE(cell.bold);
        }
    }
}

// Row 6 of the list opens a form for rows and columns, in that order. A count is held between 1
// and 12, so "0" gives 1 and "40" gives 12, and text that is no finite number gives 1. The height
// is 0.1 for each row up to 0.7: 4 rows give 0.4, while 12 rows would give 1.2 and are held at
// 0.7.
TEST_F(Tables, InsertTableSizes) {
    struct Case {
        std::vector<Answer> answers;
        int32_t rows, cols;
        float height;
    };
    std::vector<Case> cases;
    cases.push_back({{pick(3)}, 2, 4, 0.2f});
    cases.push_back({{pick(2)}, 4, 4, 0.4f});
    cases.push_back({{pick(6), fill_form({"12", "1"})}, 12, 1, 0.7f});
    cases.push_back({{pick(6), fill_form({"0", "abc"})}, 1, 1, 0.1f});
    cases.push_back({{pick(6), fill_form({"40", "nan"})}, 12, 1, 0.7f});
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        slide().tables.clear();
        w.undo_stack.clear();
        // Only the answers are moved out of the case; its rows, columns and height are still read
        // below.
        run("ins.table", std::move(cases[k].answers));
        ASSERT_EQ(slide().tables.size(), 1u);
        const Table& t = slide().tables[0];
        EXPECT_EQ(t.rows, cases[k].rows);
        EXPECT_EQ(t.cols, cases[k].cols);
        EXPECT_FLOAT_EQ(t.h, cases[k].height);
        EXPECT_EQ(t.cells.size(), static_cast<size_t>(t.rows * t.cols));
        EXPECT_EQ(t.style, 1);
        EXPECT_EQ(t.cells[0].fill_color, 0xFFD9E1F2u);
        // The new table becomes the selected one with its first cell active, so a table command
        // run next has a target without a click.
        EXPECT_EQ(w.selected_table_index, 0);
        EXPECT_EQ(w.selected_cell_row, 0);
        EXPECT_EQ(w.selected_cell_col, 0);
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    slide().tables.clear();
    w.undo_stack.clear();
    // Cancelling the second dialog drops the row already chosen in the first, so neither a table
    // nor an undo entry is left.
    run("ins.table", {pick(6), escape()});
    EXPECT_TRUE(slide().tables.empty());
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(Tables, BordersShadingAndStyles) {
    // With index -1 there is no table to work on, and the command answers with a notice instead of
    // its list.
    w.selected_table_index = -1;
    std::vector<ShownDialog> shown = run("table.borders");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Table Borders");
    EXPECT_EQ(shown[0].text, "Select a table first.");

    run("ins.table", {pick(1)});
    // This reference points into the slide's table list and is used to the end of the test, so no
    // command run in between may add or remove a table.
    Table& t = slide().tables[0];
    // Dropping the entry of the insertion makes the count at the end cover only the formatting
    // commands.
    w.undo_stack.clear();
    run("table.borders", {pick(4)});
    for (const TableCell& c : t.cells) EXPECT_EQ(c.border_color, 0u);

    w.selected_cell_row = 1;
    w.selected_cell_col = 2;
    run("table.fill", {pick(3)});
    for (size_t i = 0; i < t.cells.size(); ++i) {
        // Cells lie row after row, and the table has three columns, so row 1, column 2 is index 1
        // * 3 + 2 = 5.
        if (i == 5) {
            EXPECT_EQ(t.cells[i].fill_color, 0xFFFFF2CCu);
            EXPECT_TRUE(t.cells[i].has_fill);
        } else {
            EXPECT_NE(t.cells[i].fill_color, 0xFFFFF2CCu) << i;
        }
    }
    // With no cell selected the shading goes to the whole table. Row 0 removes the fill, which
    // means clearing both the colour and the flag.
    w.selected_cell_row = w.selected_cell_col = -1;
    run("table.shading", {pick(0)});
    for (const TableCell& c : t.cells) {
        EXPECT_EQ(c.fill_color, 0u);
        EXPECT_FALSE(c.has_fill);
    }
    run("table.style", {pick(3)});
    EXPECT_EQ(t.style, 3);
    EXPECT_EQ(t.cells[0].fill_color, 0xFF1F3864u);
    // Borders, fill, shading and style pushed one entry each. The cancelled style list that
    // follows must leave the count at 4.
    EXPECT_EQ(w.undo_stack.size(), 4u);
    run("table.style", {escape()});
    EXPECT_EQ(w.undo_stack.size(), 4u);
}

// The two sides test different overflows: 65536 squared is 2^32, which is zero in 32 bits, and
// 100000 squared is 10^10, which is too large without wrapping to zero. The table is dropped on
// import, while the text box on the same slide survives.
TEST_F(Tables, APackageWithAHugeTableOpensWithoutIt) {
    for (const int32_t side : {65536, 100000}) {
        SCOPED_TRACE(side);
        Presentation d;
        d.add_blank_slide();
        d.slides[0].boxes.push_back(text_box_at(0.1f, 0.05f, 0.8f, 0.15f, "Kept"));
        Table t;
        // A real one-cell table is exported first, so the slide's XML already has a grid in the
        // right place to be replaced.
        t.rows = 1;
        t.cols = 1;
        t.resize_cells();
        t.cells[0].text = "tiny";
        d.slides[0].tables.push_back(t);
        w.deck = d;
        const std::string base = at("base.pptx");
        // The export hands back something to wait on, and the archive must be complete before its
        // entries are read.
        w.export_pptx(base)->wait();
        auto entries = zip_entries(base);
        std::string& xml = entries["ppt/slides/slide1.xml"];
        const size_t grid = xml.find("<a:tblGrid>");
        const size_t end = xml.find("</a:tbl>", grid);
        ASSERT_NE(grid, std::string::npos) << xml;
        std::string huge = "<a:tblGrid>";
        // The package itself stays small, with one element per column and one empty element per
        // row. For 65536 that is 131072 elements, yet they declare 4294967296 cells.
        for (int32_t i = 0; i < side; ++i) huge += "<a:gridCol w=\"10\"/>";
        huge += "</a:tblGrid>";
        for (int32_t i = 0; i < side; ++i) huge += "<a:tr h=\"10\"/>";
        // Everything before the grid and from the closing table tag onwards is kept, so the slide
        // remains well-formed XML around the new rows.
        xml = xml.substr(0, grid) + huge + xml.substr(end);
        const std::string path = at("huge.pptx");
        ASSERT_TRUE(write_zip(path, entries));
        // Frees the unpacked entries before the import. The name xml refers into this map and must
        // not be used after this line.
        entries.clear();
        Dialogs dialogs;  // the partial-import notice
        ASSERT_TRUE(w.open_presentation_file(path));
        ASSERT_EQ(w.deck.slides.size(), 1u);
        EXPECT_TRUE(w.deck.slides[0].tables.empty());
        EXPECT_EQ(w.deck.slides[0].boxes.at(0).text, "Kept");
    }
}

TEST_F(Themes, SlideSizeIsSavedAndUndone) {
    const std::vector<ShownDialog> shown = run("des.slidesize", {pick(1)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"Widescreen (16:9)", "Standard (4:3)", "Widescreen (16:10)"}));
    // At 914400 EMU to the inch this is 10 by 7.5 inches, a ratio of 4:3. The size kind equals the
    // picked row, 1.
    EXPECT_EQ(w.deck.slide_width_emu, 9144000);
    EXPECT_EQ(w.deck.slide_height_emu, 6858000);
    EXPECT_EQ(w.slide_size_kind, 1);
    const std::string path = at("standard.pptx");
    w.export_pptx(path)->wait();
    const ReadBack back = read_back(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 9144000);
    EXPECT_EQ(back.height, 6858000);

    // The preset is not in the snapshot; the window takes it again from the restored size, so the
    // painters and the PDF keep the proportion of the deck that would be saved.
    w.undo();
    // 12192000 by 6858000 is 16:9, the size the deck had before the command.
    EXPECT_EQ(w.deck.slide_width_emu, 12192000);
    EXPECT_EQ(w.deck.slide_height_emu, 6858000);
    EXPECT_EQ(w.slide_size_kind, 0);
    w.redo();
    EXPECT_EQ(w.deck.slide_width_emu, 9144000);
    EXPECT_EQ(w.slide_size_kind, 1);
}

TEST_F(Themes, ThemesVariantsAndDesignIdeas) {
    // A colour no theme here uses marks the background: the colours command must leave it, as it
    // changes the name and the text colour, and the theme command after it must replace it.
    w.deck.theme.background = 0xFF010203;
    run("des.colors", {pick(5)});
    EXPECT_EQ(w.deck.theme.name, "Crimson");
    EXPECT_EQ(w.deck.theme.text_color, 0xFFF5E6E6u);
    EXPECT_EQ(w.deck.theme.background, 0xFF010203u);
    run("des.theme", {pick(1)});
    EXPECT_EQ(w.deck.theme.name, "Ion (Navy)");
    EXPECT_EQ(w.deck.theme.background, 0xFF1F3864u);
    run("ThemeDialog", {pick(3)});
    EXPECT_EQ(w.deck.theme.name, "Variant 4 — Amber");
    EXPECT_EQ(w.deck.theme.background, 0xFF6B4E12u);
    // The colours, theme and variant commands each pushed one entry, and cancelling the theme list
    // adds none.
    EXPECT_EQ(w.undo_stack.size(), 3u);
    run("des.theme", {escape()});
    EXPECT_EQ(w.undo_stack.size(), 3u);
    w.spanish = true;  // the Spanish item text becomes the theme name
    const std::vector<ShownDialog> spanish = run("des.themevariants", {pick(3)});
    ASSERT_EQ(spanish.size(), 1u);
    EXPECT_EQ(spanish[0].title, "Variantes del tema");
    EXPECT_EQ(w.deck.theme.name, "Variante 4 — Ámbar");
    w.spanish = false;

    // Box 0 is ordinary text, box 1 is a title by its flag and box 2 is a title by its placeholder
    // kind. The design idea makes box 1 bold and coloured but leaves box 2 without bold and box 0
    // without a colour.
    add_box("plain");
    add_box("first title");
    add_box("second title");
    slide().boxes[1].is_title = true;
    slide().boxes[2].is_placeholder = true;
    slide().boxes[2].placeholder_kind = 0;
    // The two fills differ in alpha. A fully transparent fill becomes the opaque accent,
    // 0xFF2E86AB, while a partly transparent one keeps its alpha 0x80 and changes only its colour.
    Shape clear, half;
    clear.fill = 0;
    half.fill = 0x80123456;
    slide().shapes = {clear, half};
    run("DesignerDialog", {pick(1)});
    EXPECT_TRUE(slide().has_background);
    EXPECT_EQ(slide().background, 0xFFEAF3F7u);
    EXPECT_FALSE(slide().boxes[0].has_color);
    EXPECT_EQ(slide().boxes[1].color, 0xFF12455Bu);
    EXPECT_TRUE(slide().boxes[1].bold);
    EXPECT_FALSE(slide().boxes[2].bold);
    EXPECT_EQ(slide().shapes[0].fill, 0xFF2E86ABu);
    EXPECT_EQ(slide().shapes[1].fill, 0x802E86ABu);
}

TEST_F(Themes, FormatBackgroundMenu) {
    size_t undo_entries = 0;
    for (const char* id : {"des.bg", "des.bgstyles"}) {
        SCOPED_TRACE(id);
        // The flag is raised again for each command, because the pass before has cleared it. The
        // colour value itself stays stored when the flag goes down.
        slide().has_background = true;
        slide().background = 0xFF1F3864;
        // The popup takes the keys queued before it opens: the first entry, "None (theme)".
        kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
        kstv_ui_test_key(nullptr, SDLK_DOWN, 0, 0, 0);
        kstv_ui_test_key(nullptr, SDLK_RETURN, 1, 0, 0);
        kstv_ui_test_key(nullptr, SDLK_RETURN, 0, 0, 0);
        run(id);
        EXPECT_FALSE(slide().has_background);
        EXPECT_EQ(slide().background, 0xFF1F3864u);
        // The stack is not cleared between passes, so the expected count grows with each command,
        // to 2 after the loop.
        EXPECT_EQ(w.undo_stack.size(), ++undo_entries);
    }

    // Escape is queued ahead of the command too, and closing the popup this way pushes no entry,
    // so the count stays at 2.
    kstv_ui_test_key(nullptr, SDLK_ESCAPE, 1, 0, 0);
    kstv_ui_test_key(nullptr, SDLK_ESCAPE, 0, 0, 0);
    run("des.bg");
    EXPECT_EQ(w.undo_stack.size(), undo_entries);
}

}  // namespace
}  // namespace kestova::slides::test
