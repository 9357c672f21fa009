// Opening .xlsx workbooks: the styled import through staging records, and Reload. Which file
// opens how, and what a failed open tells the user, is open_flow.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_runtime.h"
#include "page_setup.hpp"
#include "formatting.hpp"
#include "text_helpers.hpp"
#include "wmf_decoder.hpp"
#include "workbook_names.hpp"
#include "xlsx_staging.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// A row height of 15 points becomes 20 pixels.
constexpr double kXlsxPointsToPixels = 1.3333333333333333;

// The user pointer is the ImportedBook that open_xlsx hands to the import call. The cast checks
// nothing, so each callback given this pointer relies on that type.
ImportedBook& book_of(void* user) { return *static_cast<ImportedBook*>(user); }

ImportedSheet* staged(void* user, int32_t index) { return staged_sheet(user, index); }

// Compares byte by byte after the lengths match, which keeps both indexes in range. The casts to
// unsigned char are needed because std::tolower is undefined for negative values other than EOF.
bool same_name_ignoring_case(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Rows the file hides where a sheet's AutoFilter hides them are the filter's, not hidden rows of
// their own: clearing the filter shows them, as in the program that hid them.
void give_filtered_rows_to_filters(CellGrid& grid, const std::vector<ImportedSheet>& staging) {
    // Staged and live sheets are paired by index, so this runs after the new sheets are in place
    // and in staging order. Only sheets with filter criteria are visited.
    std::vector<int32_t> filtered_sheets;
    for (size_t i = 0; i < staging.size() && i < grid.sheets.size(); ++i)
        if (!staging[i].autofilter_criteria.empty()) filtered_sheets.push_back(static_cast<int32_t>(i));
    grid.on_sheets(filtered_sheets, [&](int32_t) {
        if (grid.hidden_rows.empty()) return;
        // Held as a separate value, so erasing from hidden_rows does not disturb the loop. With
        // rows 3 to 5 and 9 hidden and a filter hiding 3 to 5, only row 9 stays hidden on its own.
        const LineRuns filtered = grid.autofilter_hidden_rows();
        for (const auto& [first, last] : filtered.runs()) grid.hidden_rows.erase(first, last);
    });
}

}  // namespace

// Grows the list on demand, so records may name sheets in any order: index 2 arriving first makes
// entries 0, 1 and 2, and open_xlsx names those that stay unnamed. Growing may move the entries,
// so use the returned pointer at once and do not keep it past a call with a higher index.
ImportedSheet* staged_sheet(void* user, int32_t index) {
    if (index < 0) return nullptr;
    auto& list = book_of(user).sheets;
    if (static_cast<size_t>(index) >= list.size()) list.resize(static_cast<size_t>(index) + 1);
    return &list[static_cast<size_t>(index)];
}

// Tells whether a code says more than its kind already does. "0.00%" with kind 3 is dropped, while
// the same code with kind 0, or "0.0" with kind 1, is kept. The comparison is exact, and the range
// test comes first because kind indexes the table.
bool keeps_format_code(int32_t kind, const char* code) {
    if (code == nullptr || code[0] == '\0') return false;
    // The codes the writer gives Calc's kinds 1 to 6.
    static const char* const kKindCodes[] = {nullptr, "0.00", "\"$\"#,##0.00", "0.00%", "#,##0.00", "mm-dd-yy", "d-mmm"};
    return !(kind >= 1 && kind <= 6 && std::strcmp(code, kKindCodes[kind]) == 0);
}

// Shared by cells, columns and rows. Values outside the accepted ranges mostly fall back to 0, and
// what equals the book's default font is left unset, so that is_default can spot a style that adds
// nothing. The defaults are read from the book at call time: a style converted before
// open_xlsx_on_book has run is measured against Calibri 11.
CellStyle style_from_xlsx(const kstv_xlsx_style& s, const ImportedBook& book) {
    CellStyle style;
    style.bold = s.bold != 0;
    style.italic = s.italic != 0;
    // Codes 1 and 3 are single lines, 2 and 4 double ones, and 3 and 4 also set accounting. A code
    // outside 0 to 4 still shows as a single underline.
    style.underline = s.underline == 1 || s.underline == 3 || s.underline < 0 || s.underline > 4;
    style.double_underline = s.underline == 2 || s.underline == 4;
    style.accounting = s.underline == 3 || s.underline == 4;
    style.strike = s.strike != 0;
    style.font_color = s.font_color;
    style.fill_color = s.fill_color;
    style.h_align = s.h_align >= 1 && s.h_align <= 4 ? static_cast<uint8_t>(s.h_align) : 0;
    style.v_align = s.v_align >= 1 && s.v_align <= 3 ? static_cast<uint8_t>(s.v_align) : 0;
    style.wrap = s.wrap != 0;
    // The ribbon steps up to 15; a file's larger indents stay as they are.
    style.indent = s.indent >= 1 && s.indent <= 254 ? static_cast<uint8_t>(s.indent) : 0;
    // The order fixes the bits of borders: top 1, right 2, bottom 4, left 8. Top and bottom
    // together give 5, and all four give the 15 used for border_all below.
    const int32_t sides[4] = {s.border_top, s.border_right, s.border_bottom, s.border_left};
    int32_t widest = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t v = std::clamp(sides[i], 0, 6);
        if (v != 0) style.borders = static_cast<uint8_t>(style.borders | (1 << i));
        // Styles 4 to 6 are larger numbers but not heavier lines, so they take no part in the
        // maximum: top 6 with left 2 gives a border_line of 2.
        if (v == 2 || v == 3) widest = std::max(widest, v);
    }
    if (style.borders != 0) {
        style.top_style = static_cast<uint8_t>(std::clamp(s.border_top, 0, 6));
        style.right_style = static_cast<uint8_t>(std::clamp(s.border_right, 0, 6));
        style.bottom_style = static_cast<uint8_t>(std::clamp(s.border_bottom, 0, 6));
        style.left_style = static_cast<uint8_t>(std::clamp(s.border_left, 0, 6));
        // The weight of the heaviest side: double, dashed and dotted lines are thin ones.
        style.border_line = static_cast<uint8_t>(widest == 3 ? 3 : (widest == 2 ? 2 : 0));
        // A side without a line keeps color 0, which also leaves its theme color unset further
        // down.
        style.top_color = s.border_top != 0 ? s.border_top_color : 0;
        style.right_color = s.border_right != 0 ? s.border_right_color : 0;
        style.bottom_color = s.border_bottom != 0 ? s.border_bottom_color : 0;
        style.left_color = s.border_left != 0 ? s.border_left_color : 0;
    } else if (s.border_all != 0) {
        // Reached only when no single side has a line; border_all then draws all four sides in
        // style 1.
        style.borders = 15;
        style.top_style = style.right_style = style.bottom_style = style.left_style = 1;
    }
    // The book keeps 0 and an empty name for the usual font, so they are turned back into values
    // here. With a default of 10, a cell of size 11 stores 11; with none given, the same cell
    // stores nothing.
    const double default_size = book.default_font_size > 0 ? book.default_font_size : 11;
    const std::string default_name = book.default_font_name.empty() ? "Calibri" : book.default_font_name;
    if (s.font_size > 0 && s.font_size != default_size) style.font_size = static_cast<float>(s.font_size);
    if (s.font_name != nullptr && s.font_name[0] != '\0' && !same_name_ignoring_case(s.font_name, default_name))
        style.font_name = s.font_name;
    style.script = s.script == 1 || s.script == 2 ? static_cast<uint8_t>(s.script) : 0;
    style.rotation = s.rotation >= -90 && s.rotation <= 90 ? static_cast<int16_t>(s.rotation) : 0;
    // A solid fill wins over a pattern. This must stay ahead of the theme lines, which look at
    // fill_pattern to choose the color they belong to.
    if (style.fill_color == 0 && s.fill_pattern >= 2 && s.fill_pattern <= 18) {
        style.fill_pattern = static_cast<uint8_t>(s.fill_pattern);
        style.pattern_color = s.pattern_color;
        style.pattern_background = s.pattern_background;
    }
    // A slot counts only together with a color that was really set, and that color is stored
    // beside the slot and tint. Slots outside 1 to 12 give an empty ThemeColor.
    const auto theme = [](int32_t slot, double tint, uint32_t color) {
        ThemeColor t;
        if (slot >= 1 && slot <= 12 && color != 0) t = ThemeColor{static_cast<uint8_t>(slot), tint, color};
        return t;
    };
    style.font_theme = theme(s.font_theme, s.font_tint, style.font_color);
    // With a pattern, the fill's theme slot belongs to the pattern's own color and the background
    // slot to the color behind it; without one, it belongs to the solid fill.
    style.fill_theme = theme(s.fill_theme, s.fill_tint, style.fill_pattern != 0 ? style.pattern_color : style.fill_color);
    if (style.fill_pattern != 0) style.background_theme = theme(s.background_theme, s.background_tint, style.pattern_background);
    style.top_theme = theme(s.border_top_theme, s.border_top_tint, style.top_color);
    style.right_theme = theme(s.border_right_theme, s.border_right_tint, style.right_color);
    style.bottom_theme = theme(s.border_bottom_theme, s.border_bottom_tint, style.bottom_color);
    style.left_theme = theme(s.border_left_theme, s.border_left_tint, style.left_color);
    // Codes 5 to 7 lie outside what h_align accepts, so they are kept in a field of their own; the
    // vertical codes 4 and 5 on the next line are treated the same way.
    if (s.h_align_file >= 5 && s.h_align_file <= 7) style.h_align_file = static_cast<uint8_t>(s.h_align_file);
    if (s.v_align_file == 4 || s.v_align_file == 5) style.v_align_file = static_cast<uint8_t>(s.v_align_file);
    style.shrink = s.shrink != 0;
    // Relies on the rotation set above: the stacked flag is dropped unless the checked rotation is
    // 90.
    style.stacked = s.stacked != 0 && style.rotation == 90;
    return style;
}

namespace {

// The number format a whole line gives, as a cell's kind and code are kept.
NumberFormat line_format(int32_t kind, const char* code) {
    // The kind is brought into range before the code is judged. Kind 4 with "#,##0.00" needs no
    // custom code, while an unknown kind 9 with "0.0" becomes kind 0 with "0.0" as its custom
    // code.
    NumberFormat f;
    f.kind = kind >= 1 && kind <= 6 ? kind : 0;
    if (keeps_format_code(f.kind, code)) f.custom = code;
    return f;
}

}  // namespace

void open_xlsx_on_sheet(int32_t index, const char* name, void* user) {
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    // Index 0 without a name becomes "Sheet1". The sum is made in 64 bits so that the largest
    // index does not overflow.
    sheet->name = name != nullptr && name[0] != '\0' ? name : "Sheet" + std::to_string(static_cast<int64_t>(index) + 1);
}

// Stages one cell. Its text, format code and style go into the sheet's side lists and the cell
// keeps only their indexes, which open_xlsx later resolves. The position is checked before staged
// is called, so a cell off the grid does not create a sheet entry.
void open_xlsx_on_cell(const kstv_xlsx_cell_ms* cell, void* user) {
    if (cell == nullptr || cell->row < 0 || cell->row > kMaxRow || cell->col < 0 || cell->col > kMaxCol) return;
    ImportedSheet* sheet = staged(user, cell->sheet);
    if (sheet == nullptr) return;
    ImportedCell c;
    c.row = cell->row;
    c.col = cell->col;
    c.type = static_cast<int8_t>(cell->type == 1 || cell->type == 2 ? cell->type : 0);
    c.number = cell->number;
    c.spill_member = cell->spill == 2;
    const char* text = nullptr;
    // A formula wins over the cell's type and value: store_imported_cell writes its text and
    // leaves the stored number aside. Plain text is taken only from type 0.
    if (cell->formula != nullptr && cell->formula[0] != '\0') {
        text = cell->formula;
        c.is_formula = true;
    } else if (cell->type == 0 && cell->text != nullptr) {
        text = cell->text;
    }
    if (text != nullptr) {
        c.text = static_cast<int32_t>(sheet->texts.size());
        sheet->texts.emplace_back(text);
    }
    c.number_format = static_cast<int8_t>(cell->num_fmt >= 1 && cell->num_fmt <= 6 ? cell->num_fmt : 0);
    if (keeps_format_code(c.number_format, cell->num_fmt_code)) {
        // Only the last entry is compared, which is enough for neighbors sharing a code and avoids
        // a search. Codes A, A, B, A make three entries, the second A sharing the first.
        if (sheet->codes.empty() || sheet->codes.back() != cell->num_fmt_code) sheet->codes.emplace_back(cell->num_fmt_code);
        c.code = static_cast<int32_t>(sheet->codes.size()) - 1;
    }
    CellStyle style = style_from_xlsx(cell->style, book_of(user));
    if (!style.is_default()) {
        // Shared with the previous styled cell in the same way as the codes. A default style gets
        // no entry, and open_xlsx then decides whether the cell needs an explicit plain style to
        // stand against its row or column.
        if (sheet->styles.empty() || !(sheet->styles.back() == style)) sheet->styles.push_back(std::move(style));
        c.style = static_cast<int32_t>(sheet->styles.size()) - 1;
    }
    sheet->cells.push_back(c);
}

// Goes over the spans twice: first for widths and hidden columns, then for styles and formats. The
// passes skip spans on different grounds, so a span without a width can still give a style.
void open_xlsx_on_columns(int32_t index, const kstv_xlsx_col* cols, int32_t count, double, void* user) {
    if (cols == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        const kstv_xlsx_col& span = cols[i];
        if (!(span.width > 0 || span.hidden != 0) || span.first > kMaxCol) continue;
        const int32_t first = std::max(span.first, 0);
        // A span whose end lies before its start counts as one column: first 5 and last 3 touch
        // only column 5. Ends past the grid are cut to kMaxCol.
        const int32_t last = span.last < span.first ? first : std::min(span.last, kMaxCol);
        if (span.width > 0)
            for (int32_t c = first; c <= last; ++c) sheet->col_widths[c] = static_cast<float>(span.width * 7);
        if (span.hidden != 0) sheet->hidden_cols.insert(first, last);
    }
    for (int32_t i = 0; i < count; ++i) {
        const kstv_xlsx_col& span = cols[i];
        if (span.styled == 0 || span.first < 0 || span.first > kMaxCol) continue;
        // The test above guarantees that first is not beyond kMaxCol; std::clamp is undefined when
        // its lower bound exceeds the upper one.
        const int32_t last = std::clamp(span.last, span.first, kMaxCol);
        const CellStyle style = style_from_xlsx(span.style, book_of(user));
        const NumberFormat format = line_format(span.num_fmt, span.num_fmt_code);
        // A span over the whole grid is kept once for the sheet and not once per column, so it
        // costs nothing from the budget below. If several such spans come, the last one stands.
        if (span.first == 0 && last == kMaxCol) {
            sheet->all_cols_style = style;
            sheet->all_cols_format = format;
            continue;
        }
        // The budget is shared by all sheets of the book and bounds the per-column copies. Columns
        // 2 to 5 cost 4, even when their style is the default. A span that does not fit is skipped
        // whole, but a smaller one after it may still fit.
        int64_t& budget = book_of(user).staged_col_formats;
        if (budget + (last - span.first + 1) > kMaxStagedColFormats) continue;
        budget += last - span.first + 1;
        for (int32_t c = span.first; c <= last; ++c) {
            if (!style.is_default()) sheet->col_styles[c] = style;
            if (!format.is_default()) sheet->col_formats[c] = format;
        }
    }
}

void open_xlsx_on_merges(int32_t index, const kstv_xlsx_merge* merges, int32_t count, void* user) {
    if (merges == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        const kstv_xlsx_merge& m = merges[i];
        // Ranges that are reversed or start off the grid are dropped; one that starts on the grid
        // and runs past it is trimmed to its edge.
        if (m.first_col < 0 || m.first_row < 0 || m.last_col < m.first_col || m.last_row < m.first_row ||
            m.first_col > kMaxCol || m.first_row > kMaxRow)
            continue;
        sheet->merges.push_back(MergeRange{m.first_col, m.first_row, std::min(m.last_col, kMaxCol), std::min(m.last_row, kMaxRow)});
    }
}

void open_xlsx_on_rows(int32_t index, const kstv_xlsx_row* rows, int32_t count, double, void* user) {
    if (rows == nullptr || count <= 0) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        if (rows[i].row < 0 || rows[i].row > kMaxRow) continue;
        // A height of 0 or less stores nothing, so the row keeps the default height. Hiding and
        // styling are handled apart from it, so a row may give any mix of the three.
        if (rows[i].height > 0) sheet->row_heights[rows[i].row] = static_cast<float>(rows[i].height * kXlsxPointsToPixels);
        if (rows[i].hidden != 0) sheet->hidden_rows.insert(rows[i].row);
        if (rows[i].styled == 0) continue;
        const CellStyle style = style_from_xlsx(rows[i].style, book_of(user));
        const NumberFormat format = line_format(rows[i].num_fmt, rows[i].num_fmt_code);
        if (!style.is_default()) sheet->row_styles[rows[i].row] = style;
        if (!format.is_default()) sheet->row_formats[rows[i].row] = format;
    }
}

// Only print settings count. Zoom, grid and frozen panes are left out because open_xlsx applies
// those to each sheet, while this test picks the one record that gives the workbook its page
// setup.
static bool page_setup_sets_something(const kstv_xlsx_pagesetup& p) {
    return p.orientation == 1 || p.orientation == 2 || p.scale > 0 || p.paper_size > 0 || p.margin_left > 0 ||
           p.margin_right > 0 || p.margin_top > 0 || p.margin_bottom > 0 || p.h_centered != 0 || p.v_centered != 0 ||
           p.print_first_col >= 0;
}

void open_xlsx_on_page_setup(int32_t index, const kstv_xlsx_pagesetup* setup, void* user) {
    if (setup == nullptr) return;
    ImportedSheet* sheet = staged(user, index);
    if (sheet == nullptr) return;
    // Marks a record that was really reported. Without the flag open_xlsx applies neither the
    // frozen panes nor the view settings, and passes the sheet over when it looks for the page
    // setup.
    sheet->has_page_setup = true;
    sheet->page = *setup;
}

void open_xlsx_on_cf_rule(const kstv_xlsx_cf_rule* rule, void* user) {
    if (rule == nullptr) return;
    ImportedSheet* sheet = staged(user, rule->sheet);
    if (sheet == nullptr) return;
    // The rule names its own sheet, and rules are kept in the order they arrive.
    sheet->cf_rules.push_back(cf_rule_from_xlsx(*rule));
}

void open_xlsx_on_book(const kstv_xlsx_book* book, void* user) {
    if (book == nullptr) return;
    ImportedBook& staging = book_of(user);
    staging.default_font_name = book->default_font_name != nullptr ? book->default_font_name : "";
    // Calibri 11 is what an empty name and no size stand for.
    if (same_name_ignoring_case(staging.default_font_name.c_str(), "Calibri")) staging.default_font_name.clear();
    // Size 11 is stored as 0, just as a missing size is; style_from_xlsx reads 0 as 11 again.
    staging.default_font_size = book->default_font_size > 0 && book->default_font_size != 11 ? book->default_font_size : 0;
    // Copied with its explicit size, because a string built from the bare pointer would stop at
    // the first zero byte.
    if (book->theme_part != nullptr && book->theme_part_size > 0)
        staging.theme_part.assign(reinterpret_cast<const char*>(book->theme_part), static_cast<size_t>(book->theme_part_size));
}

// Writes one staged cell's content; open_xlsx adds format and style itself, so a cell that returns
// early here still gets those. The order matters: logical values and numbers are settled first,
// and only formulas and texts reach the lookup in the text list.
void store_imported_cell(kstv_sheet* sheet, const ImportedSheet& from, const ImportedCell& cell) {
    // A stored value would block the spill that gives it.
    if (cell.spill_member) return;
    // Goes through a call of its own, since the number path below would turn a logical value into
    // a plain 1 or 0.
    if (cell.type == 2 && !cell.is_formula) {
        kstv_sheet_set_cell_logical(sheet, cell.col, cell.row, cell.number != 0 ? 1 : 0, nullptr);
        return;
    }
    if (cell.type != 0 && !cell.is_formula) {
        kstv_sheet_set_cell(sheet, cell.col, cell.row, number_input_text(cell.number).c_str(), nullptr);
        return;
    }
    // The index is checked against the list before use; a cell with no text stays empty.
    if (cell.text < 0 || static_cast<size_t>(cell.text) >= from.texts.size()) return;
    const std::string& text = from.texts[static_cast<size_t>(cell.text)];
    if (text.empty()) return;
    if (cell.is_formula) {
        // A formula goes in as it is, without the apostrophe guard that store_text_cell gives to
        // texts.
        kstv_sheet_set_cell(sheet, cell.col, cell.row, text.c_str(), nullptr);
        return;
    }
    store_text_cell(sheet, cell.col, cell.row, text);
}

void store_text_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text) {
    // A text is never read as typed input: what would become a formula, a number or a date, or
    // lose a leading apostrophe, is stored behind one.
    if (text[0] != '=' && text[0] != '\'') {
        // Tries the text as typed input and asks what came of it. Unless the answer is kind 2, the
        // cell is written again behind an apostrophe: "007" read as a number ends up stored as
        // "'007". Texts starting with "=" or an apostrophe skip the trial.
        kstv_sheet_set_cell(sheet, col, row, text.c_str(), nullptr);
        if (kstv_sheet_cell_kind(sheet, col, row) == 2) return;
    }
    kstv_sheet_set_cell(sheet, col, row, ("'" + text).c_str(), nullptr);
}

// Reads the file into staging, builds the new sheets beside the old ones and swaps them in at
// replace_sheets. Each failing return comes before the old sheets lose their names, so a failed
// open leaves them and file_path as they were, apart from the canceled edit. Keep new failure
// checks ahead of that point.
bool CellGrid::open_xlsx(const std::string& path) {
    if (sheet == nullptr) return false;
    cancel_edit();
    ImportedBook book;
    std::vector<ImportedSheet>& staging = book.sheets;
    int32_t sheet_count = 0;
    kstv_error err{};
    const kstv_xlsx_read_callbacks callbacks = open_xlsx_callbacks();
    const kstv_result r = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &callbacks, &book, &sheet_count, &err);
    if (r != KSTV_OK) {
        kstv_log_warn("calc", err.message[0] != '\0' ? err.message : "xlsx import failed");
        open_error = xlsx_import_failure(err.message, spanish);
        return false;
    }
    if (staging.empty()) {
        kstv_log_warn("calc", "xlsx had no worksheets");
        open_error = xlsx_import_failure("no worksheets", spanish);
        return false;
    }
    // A successful import can still carry a message. The prefix marks a file read in part, and the
    // text is kept for the status line and the save guard at the end.
    std::string partial = std::strncmp(err.message, "partial import:", 15) == 0 ? err.message : "";
    // A package whose workbook part did not read, or of which nothing read, is no workbook.
    if (const std::string unusable = xlsx_unusable_import(partial, staging, spanish); !unusable.empty()) {
        kstv_log_warn("calc", partial.c_str());
        open_error = unusable;
        return false;
    }
    WorkbookNames workbook_names;
    read_workbook_names(path, workbook_names);

    // Every sheet is made and named first, so formulas reading other sheets find them.
    std::vector<std::unique_ptr<SheetState>> fresh;
    // Entries that got no name, such as gaps filled by staged_sheet, are named by position: index
    // 2 becomes "Sheet3".
    for (size_t i = 0; i < staging.size(); ++i) {
        const std::string name = staging[i].name.empty() ? "Sheet" + std::to_string(i + 1) : staging[i].name;
        std::unique_ptr<SheetState> state = make_sheet(name, false);
        if (!state) {
            kstv_log_warn("calc", "open_xlsx: sheet create failed");
            // The sheet handles made so far are destroyed explicitly before the vector drops their
            // SheetState objects.
            for (auto& made : fresh) kstv_sheet_destroy(made->sheet);
            open_error = "sheet create failed";
            return false;
        }
        apply_sheet_look(staging[i], *state);
        fresh.push_back(std::move(state));
    }
    // The old sheets give up their names before the new ones take them.
    for (auto& old : sheets)
        if (old->sheet != nullptr) kstv_sheet_set_name(old->sheet, nullptr);
    for (auto& state : fresh) kstv_sheet_set_name(state->sheet, state->name.c_str());
    // Names before cells: the first calculation finds them.
    apply_workbook_names(workbook_names, fresh, table_looks);

    int64_t formats = 0, styles = 0, widths = 0, heights = 0, merge_count = 0, images = 0;
    for (size_t i = 0; i < staging.size(); ++i) {
        ImportedSheet& in = staging[i];
        SheetState& out = *fresh[i];
        // Bulk mode is ended in a separate loop, once every sheet has its cells. Ending it inside
        // this loop would close the first sheet while later ones that its formulas may read are
        // still empty.
        kstv_sheet_begin_bulk(out.sheet);
        // A cell of a formatted row or column has its own format in the file, the default one
        // included: it does not show the line's.
        const bool all_styled = !in.all_cols_style.is_default(), all_formatted = !in.all_cols_format.is_default();
        const bool styled_lines = !in.col_styles.empty() || !in.row_styles.empty() || all_styled;
        const bool formatted_lines = !in.col_formats.empty() || !in.row_formats.empty() || all_formatted;
        const auto on_line = [](const auto& cols, const auto& rows, const ImportedCell& cell) {
            return cols.count(cell.col) != 0 || rows.count(cell.row) != 0;
        };
        for (const ImportedCell& cell : in.cells) {
            store_imported_cell(out.sheet, in, cell);
            const uint64_t key = cell_key(cell.col, cell.row);
            // Writes the cell's format even when it is 0, with an empty custom code if it has
            // none. In a column formatted "0.00%", a cell of kind 0 gets an explicit 0 and so does
            // not turn into a percentage.
            if (formatted_lines && (all_formatted || on_line(in.col_formats, in.row_formats, cell))) {
                out.number_formats[key] = cell.number_format;
                if (cell.code < 0) out.custom_formats[key] = "";
            }
            if (cell.number_format != 0) {
                out.number_formats[key] = cell.number_format;
                ++formats;
            }
            if (cell.style >= 0) {
                out.cell_styles[key] = in.styles[static_cast<size_t>(cell.style)];
                ++styles;
            } else if (styled_lines && (all_styled || on_line(in.col_styles, in.row_styles, cell))) {
                // The same for styles: a plain cell in a styled row or column gets an explicit
                // default style to cover the line's.
                out.cell_styles[key] = CellStyle{};
            }
            if (cell.code >= 0) out.custom_formats[key] = in.codes[static_cast<size_t>(cell.code)];
        }
        out.style_layers.sheet = in.all_cols_style;
        out.format_layers.sheet = in.all_cols_format;
        // The line maps are emptied into the layers only after the cell loop, whose on_line test
        // reads them.
        for (auto& [c, style] : in.col_styles) out.style_layers.cols[c] = std::move(style);
        for (auto& [r, style] : in.row_styles) out.style_layers.rows[r] = std::move(style);
        for (auto& [c, format] : in.col_formats) out.format_layers.cols[c] = std::move(format);
        for (auto& [r, format] : in.row_formats) out.format_layers.rows[r] = std::move(format);
        out.col_widths = std::move(in.col_widths);
        out.row_heights = std::move(in.row_heights);
        out.hidden_rows = std::move(in.hidden_rows);
        out.hidden_cols = std::move(in.hidden_cols);
        // Keyed by the top left cell; of two merges sharing that corner, the later one stands.
        for (const MergeRange& m : in.merges) out.merges[cell_key(m.first_col, m.first_row)] = m;
        out.cf_rules = std::move(in.cf_rules);
        if (in.has_page_setup) {
            // Each sheet's own frozen panes; the view starts just after them.
            out.frozen_rows = std::clamp(in.page.frozen_rows, 0, kMaxRow);
            out.frozen_cols = std::clamp(in.page.frozen_cols, 0, kMaxCol);
            out.scroll_row = out.frozen_rows;
            out.scroll_col = out.frozen_cols;
            out.file_view = SheetState::FileView{in.page.zoom, in.page.hide_grid != 0, in.page.fit_to_page != 0,
                                                 in.page.fit_width, in.page.fit_height};
        }
        out.objects = std::move(in.objects);
        out.charts = std::move(in.charts);
        apply_sheet_extras(in, out);
        // Counted on the new sheet, because the staged maps have been moved from by now.
        widths += static_cast<int64_t>(out.col_widths.size());
        heights += static_cast<int64_t>(out.row_heights.size());
        merge_count += static_cast<int64_t>(out.merges.size());
        images += static_cast<int64_t>(out.objects.size());
    }
    for (auto& state : fresh) kstv_sheet_end_bulk(state->sheet);

    replace_sheets(std::move(fresh));
    // Must follow replace_sheets, as it matches the grid's sheets with the staged ones by index.
    give_filtered_rows_to_filters(*this, staging);
    book_font_name = book.default_font_name;
    book_theme = std::move(book.theme_part);
    book_font_size = static_cast<float>(book.default_font_size);
    unread_content = book.unread;

    // The workbook's one page setup was saved on the sheet that was active then, and the reader
    // reports every other sheet with zeros: take the first sheet whose record sets something, else
    // the first reported one.
    const ImportedSheet* setup_sheet = nullptr;
    for (const ImportedSheet& in : staging) {
        if (!in.has_page_setup) continue;
        if (setup_sheet == nullptr) setup_sheet = &in;
        if (page_setup_sets_something(in.page)) {
            setup_sheet = &in;
            break;
        }
    }
    if (setup_sheet != nullptr) {
        const kstv_xlsx_pagesetup& p = setup_sheet->page;
        // Values out of range become 0, here and for margins and scale; a scale of 450 is not cut
        // to 400 but dropped. A paper code that paper_of_file_code answers with a negative number
        // leaves paper_size as it is.
        orientation = p.orientation == 1 || p.orientation == 2 ? p.orientation : 0;
        if (const int32_t paper = paper_of_file_code(p.paper_size); paper >= 0) paper_size = paper;
        const double margins[4] = {p.margin_left, p.margin_right, p.margin_top, p.margin_bottom};
        // A margin of 0.75 in the file is kept as 54.
        for (int i = 0; i < 4; ++i) custom_margins[i] = margins[i] > 0 ? margins[i] * 72 : 0;
        scale_percent = p.scale >= 10 && p.scale <= 400 ? p.scale : 0;
        center_horizontally = p.h_centered != 0 ? 1 : 0;
        center_vertically = p.v_centered != 0 ? 1 : 0;
        if (p.print_first_col >= 0 && p.print_last_col >= p.print_first_col && p.print_first_row >= 0 &&
            p.print_last_row >= p.print_first_row)
            print_area = Span4{p.print_first_col, p.print_first_row, p.print_last_col, p.print_last_row};
    }
    kstv_log_info("calc", ("opened " + path + " (" + std::to_string(formats) + " number formats, " +
                           std::to_string(styles) + " cell styles, " + std::to_string(widths) + " col widths, " +
                           std::to_string(heights) + " row heights, " + std::to_string(merge_count) + " merges, " +
                           std::to_string(images) + " images)")
                              .c_str());
    load_properties(path);
    file_path = path;
    save_loss_warned = false;
    // The import's own message comes first; trouble reading the workbook names is reported only
    // when the import had none. Either one sets save_as_next below.
    if (partial.empty()) partial = workbook_names.partial;
    // A workbook read only in part is never saved over its file without asking.
    save_as_next = !partial.empty();
    if (!partial.empty()) set_status(partial);
    cursor_col = cursor_row = anchor_col = anchor_row = 0;
    scroll_col = frozen_cols;
    scroll_row = frozen_rows;
    ensure_cursor_visible();
    request_repaint();
    return true;
}

void CellGrid::reload_workbook() {
    if (file_path.empty()) {
        set_status(ui_text(spanish, "nothing_to_reload_workbook"));
        request_repaint();
        return;
    }
    if (!ask_yes_no(*this, ui_text_c(spanish, "discard_and_reload")))
        return;
    // A copy, because opening assigns file_path and the argument should not refer to the member
    // being changed.
    const std::string path = file_path;
    if (open_by_extension(path)) {
        // When save_as_next is set, the open has put its message about a partial read in the
        // status line, and "reloaded" must not cover it.
        if (!save_as_next) set_status(ui_text(spanish, "file_reloaded"));
    } else {
        // open_error holds the reason the failed open left behind.
        set_status(std::string(ui_text_c(spanish, "could_not_reload")) + open_error);
    }
    request_repaint();
}

}  // namespace kestova::calc
