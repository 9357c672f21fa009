// The page setup commands: the Margins, Orientation, Size and Print Area menus, the Print Titles,
// Edit Print Ranges, Page Style, Printer Setup and Header & Footer forms and the Print Scale
// prompt. None records an undo step; each says what it did on the status line.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "cell_grid.hpp"
#include "dialog_form.hpp"
#include "page_setup.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Rows to repeat as the forms show them, one-based: a=0, b=2 gives "1:3". A negative a means no
// rows and gives an empty text. The 64-bit sum keeps the + 1 from overflowing int32_t.
std::string rows_text(const Span4& t) {
    if (t.a < 0) return {};
    return std::to_string(static_cast<int64_t>(t.a) + 1) + ":" + std::to_string(static_cast<int64_t>(t.b) + 1);
}

std::string cols_text(const Span4& t) {
    if (t.c < 0) return {};
    return utf8_prefix(column_letters(t.c) + ":" + column_letters(t.d), 31);
}

// Takes zero-based corners in the order column, row, column, row, which is how print_area stores
// them. print_titles keeps its rows in a, b and its columns in c, d, so it must not be passed
// straight in.
std::string rect_text(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    return a1_reference(c1, r1) + ":" + a1_reference(c2, r2);
}

// Reads the orientation, paper and scale rows that Page Style and Printer Setup share.
void read_paper_rows(CellGrid& g, const DialogForm& form) {
    // The indices are those of the rows add_paper_rows appends, so both functions must change
    // together, and a form has to add these rows before its own. A choice outside 0..2 falls back
    // to Automatic or Letter.
    const int32_t o = form.selected(0), p = form.selected(1);
    g.orientation = o >= 0 && o <= 2 ? o : 0;
    g.paper_size = p >= 0 && p <= 2 ? p : 0;
    const int32_t scale = read_scale(form.text_of(2));
    // Compared before the new value is stored: confirming the form with the scale untouched keeps
    // the fit to pages that came with the file, and only a changed scale drops it.
    if (scale != g.scale_percent) drop_file_fit(g);
    g.scale_percent = scale;
}

void add_paper_rows(CellGrid& g, DialogForm& form) {
    form.choice(ui_text_c(g.spanish, "orientation"), ui_text_c(g.spanish, "automatic_portrait_landscape"),
                g.orientation >= 0 && g.orientation <= 2 ? g.orientation : 0);
    // The choices stand in the order of PaperSize, as the selected index is stored as the paper
    // value itself.
    form.choice(ui_text_c(g.spanish, "paper_size"), "Letter;A4;Legal",
                g.paper_size >= 0 && g.paper_size <= 2 ? g.paper_size : 0);
    form.text(ui_text_c(g.spanish, "scale_0_fit"), std::to_string(g.scale_percent), 16);
}

}  // namespace

void CellGrid::set_margins() {
    if (window == nullptr) return;
    const int32_t p = margin_preset;
    const kstv_ui_menu_item items[] = {
        {margin_preset_label(kMarginNormal, spanish), 1, p == kMarginNormal ? KSTV_MENU_CHECKED : 0u},
        {margin_preset_label(kMarginNarrow, spanish), 2, p == kMarginNarrow ? KSTV_MENU_CHECKED : 0u},
        {margin_preset_label(kMarginWide, spanish), 3, p == kMarginWide ? KSTV_MENU_CHECKED : 0u},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "custom_margins"), 4, 0},
    };
    const int32_t id = show_command_menu(items, 5);
    if (id >= 1 && id <= 3) {
        margin_preset = id - 1;
        // A custom margin above 0 wins over the preset in effective_margin, so the old ones are
        // zeroed; otherwise the chosen preset would have no effect.
        std::fill(std::begin(custom_margins), std::end(custom_margins), 0.0);
        static const char* const kEnglish[] = {"Normal", "Narrow", "Wide"};
        static const char* const kSpanish[] = {"Normal", "Estrecho", "Ancho"};
        set_status(std::string(ui_text_c(spanish, "margins")) + spanish_text(kEnglish[id - 1], kSpanish[id - 1]));
        request_repaint();
    } else if (id == 4) {
        DialogForm form;
        const char* labels[4][2] = {{"Left (in)", "Izquierda (pulg.)"},
                                    {"Right (in)", "Derecha (pulg.)"},
                                    {"Top (in)", "Superior (pulg.)"},
                                    {"Bottom (in)", "Inferior (pulg.)"}};
        for (int32_t side = 0; side < 4; ++side)
            form.text(spanish_text(labels[side][0], labels[side][1]), margin_field_text(*this, side), 16);
        if (!form.run(window, ui_text_c(spanish, "custom_margins_title"))) return;
        // Fields show inches and the array holds points: "0.5" is stored as 36. An unreadable,
        // zero or negative entry becomes 0, which hands that side back to the preset.
        for (int32_t side = 0; side < 4; ++side) custom_margins[side] = read_inches(form.text_of(static_cast<size_t>(side)));
        set_status(ui_text(spanish, "custom_margins_applied"));
        request_repaint();
    }
}

void CellGrid::set_orientation() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "portrait"), 1, orientation == kOrientPortrait ? KSTV_MENU_CHECKED : 0u},
        {ui_text_c(spanish, "landscape"), 2, orientation == kOrientLandscape ? KSTV_MENU_CHECKED : 0u},
    };
    const int32_t id = show_command_menu(items, 2);
    if (id != 1 && id != 2) return;
    // The ids equal kOrientPortrait and kOrientLandscape, so the id is stored as it is. Automatic
    // has no item here and leaves both unchecked; the orientation row of Page Style and Printer
    // Setup can bring it back.
    orientation = id;
    if (id == kOrientLandscape) set_status(ui_text(spanish, "orientation_landscape"));
    else set_status(ui_text(spanish, "orientation_portrait"));
    request_repaint();
}

void CellGrid::set_paper_size() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "letter_8_5x11"), 1, paper_size == kPaperLetter ? KSTV_MENU_CHECKED : 0u},
        {"A4 (210x297mm)", 2, paper_size == kPaperA4 ? KSTV_MENU_CHECKED : 0u},
        {ui_text_c(spanish, "legal_8_5x14"), 3, paper_size == kPaperLegal ? KSTV_MENU_CHECKED : 0u},
    };
    const int32_t id = show_command_menu(items, 3);
    if (id < 1 || id > 3) return;
    paper_size = id - 1;
    static const char* const kEnglish[] = {"Letter", "A4", "Legal"};
    static const char* const kSpanish[] = {"Carta", "A4", "Oficio"};
    set_status(std::string(ui_text_c(spanish, "size")) + spanish_text(kEnglish[id - 1], kSpanish[id - 1]));
    request_repaint();
}

void CellGrid::set_print_area() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "set_print_area"), 1, 0},
        {ui_text_c(spanish, "clear_print_area"), 2, 0},
    };
    const int32_t id = show_command_menu(items, 2);
    if (id == 1) {
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        selection_bounds(&c1, &r1, &c2, &r2);
        print_area = Span4{c1, r1, c2, r2};
        set_status(ui_text(spanish, "print_area_set"));
    } else if (id == 2) {
        print_area = Span4{};
        set_status(ui_text(spanish, "print_area_cleared"));
    } else {
        return;
    }
    request_repaint();
}

// An empty or unreadable text clears its part of the titles, unlike apply_print_ranges, where an
// unreadable one keeps the earlier titles.
void CellGrid::apply_print_titles(const std::string& rows, const std::string& cols) {
    int32_t r1 = -1, r2 = -1, c1 = -1, c2 = -1;
    if (!parse_row_span(rows, &r1, &r2)) r1 = r2 = -1;
    if (!parse_column_span(cols, &c1, &c2)) c1 = c2 = -1;
    print_titles = Span4{r1, r2, c1, c2};
    if (r1 < 0 && c1 < 0) {
        if (sheet != nullptr) kstv_sheet_define_name(sheet, "Print_Titles", nullptr);
        set_status(ui_text(spanish, "print_titles_cleared"));
        return;
    }
    int32_t used_col = -1, used_row = -1;
    kstv_sheet_used_bounds(sheet, &used_col, &used_row, nullptr);
    // A part that is not given spans the sheet from its first line to the last used one: rows 1:2
    // alone, with data up to column D, write A1:D2. max turns a bound of -1, nothing used, into
    // the first column or row.
    const int32_t top = r1 >= 0 ? r1 : 0, bottom = r1 >= 0 ? r2 : std::max(used_row, 0);
    const int32_t left = c1 >= 0 ? c1 : 0, right = c1 >= 0 ? c2 : std::max(used_col, 0);
    if (sheet != nullptr) kstv_sheet_define_name(sheet, "Print_Titles", rect_text(left, top, right, bottom).c_str());
    set_status(ui_text(spanish, "print_titles_set"));
}

void CellGrid::set_print_titles() {
    if (window == nullptr) return;
    commit_edit();
    DialogForm form;
    form.text(ui_text_c(spanish, "rows_to_repeat"), rows_text(print_titles), 32);
    form.text(ui_text_c(spanish, "columns_to_repeat"), cols_text(print_titles), 32);
    if (!form.run(window, ui_text_c(spanish, "print_titles"))) return;
    apply_print_titles(form.text_of(0), form.text_of(1));
    request_repaint();
}

// Checks the range before it changes anything: a bad one returns false with the area and titles as
// they were. A blank range is valid and removes the area. Rows and columns are then handled apart,
// so an unreadable text in one does not stop the other.
bool CellGrid::apply_print_ranges(const std::string& range, const std::string& rows, const std::string& cols) {
    const std::string area = trim_print_range(range);
    Span4 new_area;
    if (!area.empty()) {
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        if (!parse_range(area, &c1, &r1, &c2, &r2)) {
            set_status(ui_text(spanish, "invalid_print_range"));
            return false;
        }
        // Corners may come in any order: if parse_range yields columns 3 and 1 and rows 8 and 1,
        // the area becomes columns 1..3 and rows 1..8.
        new_area = Span4{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    }
    print_area = new_area;

    // Rows: the number at the start of each side of the first ":", each a row of the grid.
    const std::string row_text = trim_print_range(rows);
    if (row_text.empty()) {
        print_titles.a = print_titles.b = -1;
    } else {
        const size_t colon = row_text.find(':');
        int64_t a = 0, b = 0;
        // Without a colon substr(0, npos) is the whole text and the second read repeats it, so "3"
        // means row 3 alone.
        const bool read = leading_integer(row_text.substr(0, colon), &a) &&
                          leading_integer(colon == std::string::npos ? row_text : row_text.substr(colon + 1), &b);
        const int64_t rows_in_grid = int64_t{kMaxRow} + 1;
        // Compared in 64 bits before the narrowing cast, so a huge number is refused rather than
        // wrapped. "5:2" stores 1 and 4; "0:3" fails the test and the earlier rows stay.
        if (read && a >= 1 && b >= 1 && a <= rows_in_grid && b <= rows_in_grid) {
            print_titles.a = static_cast<int32_t>(std::min(a, b) - 1);
            print_titles.b = static_cast<int32_t>(std::max(a, b) - 1);
        }
    }
    // Columns: "$" removed, letters on both sides of the first ":".
    const std::string col_text = trim_print_range(cols);
    if (col_text.empty()) {
        print_titles.c = print_titles.d = -1;
    } else {
        int32_t c1 = 0, c2 = 0;
        if (parse_column_span(col_text, &c1, &c2)) {
            print_titles.c = c1;
            print_titles.d = c2;
        }
    }
    if (sheet != nullptr) {
        // Built from the stored titles, so a part kept from before is written too. Rows 0..2 with
        // columns 0..1 give "$1:$3,$A:$B".
        std::string ref;
        if (print_titles.a >= 0)
            ref = "$" + std::to_string(print_titles.a + 1) + ":$" + std::to_string(print_titles.b + 1);
        if (print_titles.c >= 0) {
            if (!ref.empty()) ref += ",";
            ref += "$" + column_letters(print_titles.c) + ":$" + column_letters(print_titles.d);
        }
        if (!ref.empty()) kstv_sheet_define_name(sheet, "Print_Titles", ref.c_str());
    }
    set_status(ui_text(spanish, "print_ranges_updated"));
    return true;
}

void CellGrid::edit_print_area() {
    if (window == nullptr) return;
    commit_edit();
    DialogForm form;
    const std::string area =
        print_area.a >= 0 ? rect_text(print_area.a, print_area.b, print_area.c, print_area.d) : std::string();
    form.text(ui_text_c(spanish, "print_range"),
              area, 64);
    form.text(ui_text_c(spanish, "rows_to_repeat_label"), rows_text(print_titles), 32);
    form.text(ui_text_c(spanish, "columns_to_repeat_label"), cols_text(print_titles),
              32);
    if (!form.run(window, ui_text_c(spanish, "edit_print_ranges"))) return;
    apply_print_ranges(form.text_of(0), form.text_of(1), form.text_of(2));
    request_repaint();
}

void CellGrid::set_scale() {
    if (window == nullptr) return;
    // The prompt offers 100 when the stored scale is 0, the automatic fit, or otherwise outside
    // 10..400.
    const std::string initial = scale_percent >= 10 && scale_percent <= 400 ? std::to_string(scale_percent) : "100";
    char answer[16] = {};
    int32_t length = 0;
    // A prompt that does not return KSTV_OK and an empty answer both leave the scale alone;
    // without the length test an empty answer would be read as 0 and switch to automatic fit.
    if (kstv_ui_prompt_text(window, ui_text_c(spanish, "print_scale"),
                            ui_text_c(spanish, "percent_10_400"), initial.c_str(), answer,
                            static_cast<int32_t>(sizeof answer), &length) != KSTV_OK ||
        length <= 0)
        return;
    apply_scale_text(answer);
    request_repaint();
}

// Shared by the scale prompt and the Scaling dialog. "85%" gives 85; "500" or a text without a
// leading number gives 0, the automatic fit. Unlike read_paper_rows it drops the file's fit even
// when the number is unchanged.
void CellGrid::apply_scale_text(const std::string& text) {
    scale_percent = read_scale(text);
    drop_file_fit(*this);
    if (scale_percent == 0) set_status(ui_text(spanish, "scale_auto_fit"));
    else set_status(std::string(ui_text_c(spanish, "scale")) + std::to_string(scale_percent) + "%");
}

void CellGrid::page_setup() {
    if (window == nullptr) return;
    commit_edit();
    DialogForm form;
    add_paper_rows(*this, form);
    const char* labels[4][2] = {{"Left margin (in)", "Margen izquierdo (pulg.)"},
                                {"Right margin (in)", "Margen derecho (pulg.)"},
                                {"Top margin (in)", "Margen superior (pulg.)"},
                                {"Bottom margin (in)", "Margen inferior (pulg.)"}};
    for (int32_t side = 0; side < 4; ++side)
        form.text(spanish_text(labels[side][0], labels[side][1]), margin_field_text(*this, side), 16);
    form.check(ui_text_c(spanish, "show_gridlines"), show_gridlines);
    form.check(ui_text_c(spanish, "show_row_column_headings"), show_headings);
    if (!form.run(window, ui_text_c(spanish, "page_style"))) return;
    read_paper_rows(*this, form);
    // Rows 3 to 6 follow the three paper rows, in MarginSide order. Each field is read back as a
    // custom margin, so the 0.25 shown for the Normal preset is stored as 18 points even when left
    // untouched.
    for (int32_t side = 0; side < 4; ++side) custom_margins[side] = read_inches(form.text_of(static_cast<size_t>(side) + 3));
    // Rows 7 and 8 are the check boxes; a field added earlier in the form shifts these numbers.
    show_gridlines = form.checked(7);
    show_headings = form.checked(8);
    set_status(ui_text(spanish, "page_style_applied"));
    request_repaint();
}

void CellGrid::printer_setup() {
    if (window == nullptr) return;
    DialogForm form;
    add_paper_rows(*this, form);
    if (!form.run(window, ui_text_c(spanish, "printer_setup"))) return;
    read_paper_rows(*this, form);
    set_status(ui_text(spanish, "printer_setup_applied"));
    request_repaint();
}

void CellGrid::show_header_footer() {
    if (window == nullptr) return;
    commit_edit();
    DialogForm form;
    form.text(ui_text_c(spanish, "header_text"), utf8_prefix(header_text, 255), 256);
    form.text(ui_text_c(spanish, "footer_text"), utf8_prefix(footer_text, 255), 256);
    if (!form.run(window, ui_text_c(spanish, "header_footer"))) return;
    // An empty text is stored as such; the Page Layout view then draws a placeholder in its band.
    header_text = form.text_of(0);
    footer_text = form.text_of(1);
    set_status(ui_text(spanish, "header_footer_updated"));
    request_repaint();
}

}  // namespace kestova::calc
