// The .xlsx readers: the whole reader with every callback (cells, settings, notes, validations,
// links and drawings), the plain and multi-sheet readers, the pictures reader and the names and
// tables reader, over one package (an archive, or a part list packed into one).
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_fmt_ooxml.h"

namespace {

// Caps an input at 1 MiB (1 << 20 = 1048576 bytes); the entry point turns away anything longer
// before a reader sees it.
constexpr size_t kMaxInput = 1 << 20;

// One instance is made per input and handed to every reader as the user pointer, so the callbacks
// share it. The styled import also gets the address of sheets as its output, and the callbacks
// that range-check a sheet index compare it with that field, which therefore has to be set before
// they run.
struct Seen {
    int64_t cells = 0;
    // Collects string lengths and sampled byte values. No check looks at the total; it gives the
    // reads of reported memory somewhere to go.
    int64_t bytes = 0;
    int32_t sheets = 0;
};

// Walks the string up to its terminator, so text that is unterminated or already freed is really
// read here and not merely passed on. Null counts as an absent text and adds nothing.
void touch(const char* s, Seen* seen) {
    if (s != nullptr) seen->bytes += static_cast<int64_t>(std::strlen(s));
}

// Indices are zero-based: a sheet has 1048576 rows and 16384 columns, so the last valid pair is
// 1048575 and 16383.
void check_cell(int32_t row, int32_t col) {
    if (row < 0 || row > 1048575 || col < 0 || col > 16383) KSTV_FUZZ_FAIL("unexpected result");
}

void on_sheet(int32_t, const char* name, void* user) { touch(name, static_cast<Seen*>(user)); }

// The codes beyond the coarse fields stay within their kinds.
void check_file_style(const kstv_xlsx_style& s) {
    // 0 means no pattern and 2 to 18 are accepted. A 1 fails, as does anything negative or above
    // 18.
    if (s.fill_pattern != 0 && (s.fill_pattern < 2 || s.fill_pattern > 18)) KSTV_FUZZ_FAIL("pattern kind");
    // A pattern and a plain fill_color exclude each other: once fill_pattern is set, fill_color
    // must be 0.
    if (s.fill_pattern != 0 && s.fill_color != 0) KSTV_FUZZ_FAIL("pattern beside a solid fill");
    for (const int32_t theme : {s.font_theme, s.fill_theme, s.background_theme, s.border_left_theme, s.border_right_theme,
                                s.border_top_theme, s.border_bottom_theme})
        if (theme < 0 || theme > 12) KSTV_FUZZ_FAIL("theme slot");
    // The range test is written as a negated "inside" so that NaN fails too: each comparison with
    // NaN is false, whereas testing for below -1 or above 1 would let it pass.
    for (const double tint : {s.font_tint, s.fill_tint, s.background_tint, s.border_left_tint, s.border_right_tint,
                              s.border_top_tint, s.border_bottom_tint})
        if (!(tint >= -1 && tint <= 1)) KSTV_FUZZ_FAIL("tint");
    if (s.h_align_file != 0 && (s.h_align_file < 5 || s.h_align_file > 7)) KSTV_FUZZ_FAIL("horizontal kind");
    if (s.v_align_file != 0 && s.v_align_file != 4 && s.v_align_file != 5) KSTV_FUZZ_FAIL("vertical kind");
    // The rule runs one way: stacked text must carry rotation 90, but a rotation of 90 does not
    // require stacked.
    if (s.stacked != 0 && s.rotation != 90) KSTV_FUZZ_FAIL("stacked");
}

// Receives the cells that hold a value or formula from the styled reader; cells with formatting
// alone go to on_blank.
void on_cell_ms(const kstv_xlsx_cell_ms* c, void* user) {
    auto* seen = static_cast<Seen*>(user);
    check_cell(c->row, c->col);
    // Relies on the reader having stored the sheet count in seen->sheets before its first cell;
    // with the count still 0, every index would fail.
    if (c->sheet < 0 || c->sheet >= seen->sheets) KSTV_FUZZ_FAIL("unexpected result");
    // For type 0 exactly one of text and formula may be set. Both null or both non-null make the
    // two sides equal and fail; "Name" with a null formula gives false == true and passes.
    if (c->type == 0 && (c->text == nullptr) == (c->formula == nullptr)) KSTV_FUZZ_FAIL("exactly one");
    touch(c->text, seen);
    touch(c->formula, seen);
    touch(c->style.font_name, seen);
    if (c->style.rotation < -90 || c->style.rotation > 90) KSTV_FUZZ_FAIL("unexpected result");
    // Only spill 1, the cell that owns the spilled block, has its size checked. The last row is
    // row + spill_rows - 1, so row 6 with 3 rows ends at 8. Widening to 64 bits first keeps a huge
    // spill size from overflowing the sum and slipping under the limit.
    if (c->spill == 1 && (c->spill_rows < 1 || c->spill_cols < 1 ||
                          int64_t{c->row} + c->spill_rows - 1 > 1048575 || int64_t{c->col} + c->spill_cols - 1 > 16383))
        KSTV_FUZZ_FAIL("spill outside the sheet");
    touch(c->num_fmt_code, seen);
    check_file_style(c->style);
    ++seen->cells;
}

// A blank carries formatting only, so text and formula must be null and the type 0. Its style has
// to meet the same rules as that of a filled cell.
void on_blank(const kstv_xlsx_cell_ms* c, void* user) {
    check_cell(c->row, c->col);
    if (c->text != nullptr || c->formula != nullptr || c->type != 0) KSTV_FUZZ_FAIL("a blank with a value");
    touch(c->style.font_name, static_cast<Seen*>(user));
    touch(c->num_fmt_code, static_cast<Seen*>(user));
    check_file_style(c->style);
}

void on_cols(int32_t, const kstv_xlsx_col* cols, int32_t count, double, void* user) {
    for (int32_t i = 0; i < count; ++i) {
        static_cast<Seen*>(user)->bytes += cols[i].first + cols[i].last;
        touch(cols[i].style.font_name, static_cast<Seen*>(user));
        check_file_style(cols[i].style);
    }
}

// Both corners are inclusive cells, so each one has to lie on the sheet by itself.
void on_merges(int32_t, const kstv_xlsx_merge* m, int32_t count, void* user) {
    for (int32_t i = 0; i < count; ++i) {
        check_cell(m[i].first_row, m[i].first_col);
        check_cell(m[i].last_row, m[i].last_col);
    }
}

void on_rows(int32_t, const kstv_xlsx_row* rows, int32_t count, double, void* user) {
    for (int32_t i = 0; i < count; ++i) {
        static_cast<Seen*>(user)->bytes += rows[i].row;
        touch(rows[i].num_fmt_code, static_cast<Seen*>(user));
        check_file_style(rows[i].style);
    }
}

// Zero in scale or zoom stands for a value that was not given and skips the 10 to 400 percent
// test. The fit counts may go down to -1 but no lower.
void on_page_setup(int32_t, const kstv_xlsx_pagesetup* p, void*) {
    if (p->scale != 0 && (p->scale < 10 || p->scale > 400)) KSTV_FUZZ_FAIL("unexpected result");
    if (p->zoom != 0 && (p->zoom < 10 || p->zoom > 400)) KSTV_FUZZ_FAIL("zoom");
    if (p->fit_width < -1 || p->fit_height < -1) KSTV_FUZZ_FAIL("fit");
}

// Callback of the plain reader, which passes no sheet index, so only the position and the text can
// be checked.
void on_cell(int32_t row, int32_t col, int32_t, double, const char* text, void* user) {
    check_cell(row, col);
    touch(text, static_cast<Seen*>(user));
}

// Callback of the multi-sheet reader. That reader stores its sheet count in a separate local of
// the entry point, not in Seen.
void on_sheet_cell(int32_t, int32_t row, int32_t col, int32_t, double, const char* text, void* user) {
    check_cell(row, col);
    touch(text, static_cast<Seen*>(user));
}

void on_image(int32_t, const kstv_xlsx_image* image, void* user) {
    // An empty image may come with a null pointer; one with a positive size may not, because the
    // loop below dereferences it.
    if (image->size < 0 || (image->size > 0 && image->data == nullptr)) KSTV_FUZZ_FAIL("unexpected result");
    int64_t sum = 0;
    for (int32_t i = 0; i < image->size; i += 64) sum += image->data[i];  // the bytes are readable
    // Unlike the texts that go through touch, format is measured directly and so must not be null.
    static_cast<Seen*>(user)->bytes += sum + static_cast<int64_t>(std::strlen(image->format));
    check_cell(image->from_row, image->from_col);
}

// Both ends are inclusive, so a single cell with equal corners is a valid range; a reversed one
// fails.
void check_range(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    check_cell(first_row, first_col);
    check_cell(last_row, last_col);
    if (last_row < first_row || last_col < first_col) KSTV_FUZZ_FAIL("unexpected result");
}

// The second corner is looked at only when two_cell is set, since a one-cell anchor takes its
// extent from width_emu and height_emu. Offsets and sizes may be zero but not negative.
void check_anchor(const kstv_xlsx_anchor& a) {
    check_cell(a.from_row, a.from_col);
    if (a.two_cell) check_cell(a.to_row, a.to_col);
    if (a.from_col_off < 0 || a.from_row_off < 0 || a.width_emu < 0 || a.height_emu < 0) KSTV_FUZZ_FAIL("negative");
}

// Samples one byte in every 64 to show that the block is really there without the cost of a full
// pass: for size 130 it reads offsets 0, 64 and 128. Size 0 with a null pointer is accepted and
// gives 0.
int64_t readable(const uint8_t* data, int32_t size) {
    if (size < 0 || (size > 0 && data == nullptr)) KSTV_FUZZ_FAIL("unexpected result");
    int64_t sum = 0;
    for (int32_t i = 0; i < size; i += 64) sum += data[i];
    return sum;
}

void on_book(const kstv_xlsx_book* b, void* user) {
    touch(b->default_font_name, static_cast<Seen*>(user));
    // Only a negative size fails. NaN also makes the first test true, but the isnan term lets it
    // through.
    if (!(b->default_font_size >= 0) && !std::isnan(b->default_font_size)) KSTV_FUZZ_FAIL("unexpected result");
    // Pointer and size must agree: null exactly when the size is 0. The loop below depends on
    // this, as it reads every byte of the part.
    if ((b->theme_part == nullptr) != (b->theme_part_size == 0)) KSTV_FUZZ_FAIL("theme part");
    for (int32_t i = 0; i < b->theme_part_size; ++i) static_cast<Seen*>(user)->bytes += b->theme_part[i];
}

void on_note(const kstv_xlsx_note* n, void* user) {
    check_cell(n->row, n->col);
    touch(n->text, static_cast<Seen*>(user));
    touch(n->author, static_cast<Seen*>(user));
}

void on_validation(const kstv_xlsx_validation* v, void* user) {
    check_range(v->first_row, v->first_col, v->last_row, v->last_col);
    if (v->type < 0 || v->type > 7 || v->op < 0 || v->op > 7 || v->error_style < 0 || v->error_style > 2)
        KSTV_FUZZ_FAIL("unexpected result");
    // Any of the six texts may be null, because touch skips those.
    for (const char* t : {v->formula1, v->formula2, v->error_title, v->error, v->prompt_title, v->prompt})
        touch(t, static_cast<Seen*>(user));
}

void on_link(const kstv_xlsx_link* l, void* user) {
    check_range(l->first_row, l->first_col, l->last_row, l->last_col);
    for (const char* t : {l->target, l->location, l->tooltip}) touch(t, static_cast<Seen*>(user));
}

void on_picture(const kstv_xlsx_picture* p, void* user) {
    static_cast<Seen*>(user)->bytes += readable(p->data, p->size);
    touch(p->format, static_cast<Seen*>(user));
    check_anchor(p->anchor);
}

void on_chart(const kstv_xlsx_chart* c, void* user) {
    auto* seen = static_cast<Seen*>(user);
    if (c->kind < -1 || c->kind > 8) KSTV_FUZZ_FAIL("unexpected result");
    // A negative first_row marks a chart without a data range, so the other three bounds are not
    // examined in that case.
    if (c->first_row >= 0) check_range(c->first_row, c->first_col, c->last_row, c->last_col);
    touch(c->title, seen);
    check_anchor(c->anchor);
    seen->bytes += readable(c->part, c->part_size);
    // The parts that belong to the chart are reported with it; each one needs readable data, and
    // its id and content type are walked as strings.
    for (int32_t i = 0; i < c->related_count; ++i) {
        seen->bytes += readable(c->related[i].data, c->related[i].size);
        touch(c->related[i].id, seen);
        touch(c->related[i].content_type, seen);
    }
}

void on_shape(const kstv_xlsx_shape* s, void* user) {
    touch(s->geometry, static_cast<Seen*>(user));
    touch(s->text, static_cast<Seen*>(user));
    check_anchor(s->anchor);
}

// Sheet -1 is allowed here, for a report tied to no single sheet; otherwise the index must be
// below the sheet count. The code in what runs from 1 to 10.
void on_unread(int32_t sheet, int32_t what, void* user) {
    if (what < 1 || what > 10 || sheet < -1 || sheet >= static_cast<Seen*>(user)->sheets) KSTV_FUZZ_FAIL("unexpected result");
}

void on_tab_color(const kstv_xlsx_tab_color* t, void* user) {
    // The shift leaves the top byte, the alpha, which must be fully opaque: 0xFF00B050 >> 24 is
    // 0xFF.
    if (t->color >> 24 != 0xFF || t->sheet < 0 || t->sheet >= static_cast<Seen*>(user)->sheets)
        KSTV_FUZZ_FAIL("unexpected result");
}

void on_autofilter(const kstv_xlsx_autofilter* f, void* user) {
    check_range(f->first_row, f->first_col, f->last_row, f->last_col);
    // There can be at most one criterion per filtered column: a range from column 0 to 3 allows up
    // to 4.
    if (f->column_count < 0 || (f->column_count > 0 && f->columns == nullptr) || f->column_count > f->last_col - f->first_col + 1)
        KSTV_FUZZ_FAIL("unexpected result");
    for (int32_t i = 0; i < f->column_count; ++i) {
        const kstv_xlsx_filter_column& c = f->columns[i];
        // c.col is a sheet column, not an offset into the range. Kind 1 is checked through its
        // value list; kind 2 needs a first operator from 1 to 6, while op2 may be 0 when there is
        // no second comparison.
        if (c.col < f->first_col || c.col > f->last_col || c.kind < 1 || c.kind > 2 || c.value_count < 0 ||
            (c.value_count > 0 && c.values == nullptr) || (c.kind == 2 && (c.op1 < 1 || c.op1 > 6 || c.op2 < 0 || c.op2 > 6)))
            KSTV_FUZZ_FAIL("unexpected result");
        for (int32_t v = 0; v < c.value_count; ++v) touch(c.values[v], static_cast<Seen*>(user));
        touch(c.value1, static_cast<Seen*>(user));
        touch(c.value2, static_cast<Seen*>(user));
    }
}

// State 0 fails, so a sheet may be reported here only with state 1 or 2.
void on_sheet_state(int32_t sheet, int32_t state, void* user) {
    if (sheet < 0 || sheet >= static_cast<Seen*>(user)->sheets || state < 1 || state > 2) KSTV_FUZZ_FAIL("unexpected result");
}

// Builds a seed with the library's own exporter and returns the file's bytes. The plain form has
// five cells on one sheet; the rich form adds a second sheet and one or more samples of each
// optional feature. Both use the same scratch path, so the file is read back before the next call
// overwrites it.
std::string written_workbook(bool rich) {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.xlsx";
    std::vector<kstv_xlsx_cell_ms> cells;
    // Returns a pointer into the vector, valid only until the next call, because push_back may
    // move the elements. That is why c is assigned anew after each cell and never kept.
    auto cell = [&](int32_t sheet, int32_t row, int32_t col, int32_t type, double number, const char* text,
                    const char* formula) {
        kstv_xlsx_cell_ms c{};
        c.sheet = sheet;
        c.row = row;
        c.col = col;
        c.type = type;
        c.number = number;
        c.text = text;
        c.formula = formula;
        cells.push_back(c);
        return &cells.back();
    };
    cell(0, 0, 0, 0, 0, "Name", nullptr);
    cell(0, 0, 1, 1, 3.5, nullptr, nullptr);
    // Text that begins with an equals sign but has a null formula, so the writer has to keep it as
    // text.
    cell(0, 1, 0, 0, 0, "=not a formula", nullptr);
    // The stored result fits the formula: B1 holds 3.5, and 3.5 * 2 is 7.
    cell(0, 1, 1, 1, 7, nullptr, "=SUM(B1:B1)*2");
    cell(0, 2, 2, 0, 0, "TRUE", nullptr);
    if (rich) {
        kstv_xlsx_cell_ms* c = cell(0, 3, 0, 1, 45000.25, nullptr, nullptr);
        c->num_fmt = 5;
        c = cell(0, 3, 1, 0, 0, "styled \xC3\xB1", nullptr);
        c->style.font_name = "Carlito";
        c->style.font_size = 14;
        c->style.bold = c->style.italic = c->style.underline = c->style.strike = 1;
        c->style.font_color = 0xFF336699;
        c->style.fill_color = 0xFFEEEEEE;
        c->style.h_align = 2;
        c->style.v_align = 1;
        c->style.wrap = 1;
        c->style.indent = 2;
        c->style.border_left = 1;
        c->style.border_right = 2;
        c->style.border_top = 5;
        c->style.border_bottom = 6;
        c->style.script = 1;
        c->style.rotation = 45;
        c = cell(0, 4, 0, 1, 0.125, nullptr, nullptr);
        c->num_fmt = 3;
        c = cell(1, 0, 0, 0, 0, "second sheet", nullptr);
        c = cell(1, 5, 3, 0, 0, nullptr, "=Sheet1!A1&\"x\"");
    }
    // The second name has a space and brackets, so a reference to it needs quotes, as in the link
    // location 'Data [2]'!A1 below.
    const char* names[] = {"Sheet1", "Data [2]"};
    const kstv_xlsx_range_ms merges[] = {{0, 5, 0, 6, 2}};
    const kstv_xlsx_colw_ms widths[] = {{0, 0, 20.5}, {0, 3, 8}};
    const kstv_xlsx_rowh_ms heights[] = {{0, 2, 30}};
    kstv_xlsx_pagesetup_ms setup{};
    setup.orientation = 2;
    setup.scale = 80;
    setup.fit_width = 1;
    setup.has_margins = 1;
    setup.margin_left = setup.margin_right = 0.5;
    const kstv_xlsx_range_ms print_areas[] = {{0, 0, 0, 10, 3}};
    const kstv_xlsx_freeze_ms freezes[] = {{0, 1, 1}};
    const kstv_xlsx_headerfooter_ms hf[] = {{0, "&CTitle", "&P of &N"}};
    // Count for the one-element arrays: the plain workbook passes the same arrays with length 0,
    // which leaves them out.
    const int n = rich ? 1 : 0;
    if (rich) {
        // SEQUENCE(3) fills rows 6 to 8 of column 0 with 1, 2 and 3. The owner has spill 1 and a
        // size of 3 by 1; the two cells below it carry only their values and spill 2.
        kstv_xlsx_cell_ms* c = cell(0, 6, 0, 1, 1, nullptr, "=SEQUENCE(3)");
        c->spill = 1;
        c->spill_rows = 3;
        c->spill_cols = 1;
        cell(0, 7, 0, 1, 2, nullptr, nullptr)->spill = 2;
        cell(0, 8, 0, 1, 3, nullptr, nullptr)->spill = 2;
        cell(0, 6, 1, 3, 0, "#DIV/0!", "=1/0");
        cell(0, 6, 2, 2, 1, nullptr, "=1>0");
        // Here a type 0 cell is written with both a formula and its text result, whereas
        // on_cell_ms accepts just one of them when the file is read.
        cell(0, 6, 3, 0, 0, "yes", "=IF(1,\"yes\",\"no\")");
        // As a date serial this is 2023-03-15 at noon, shown through a literal format code instead
        // of a num_fmt number.
        c = cell(0, 6, 4, 1, 45000.5, nullptr, nullptr);
        c->num_fmt_code = "yyyy-mm-dd hh:mm";
    }
    const kstv_xlsx_note notes[] = {{0, 0, 0, "a note", "me"}};
    // The first rule has two bounds and all its messages; the second has a quoted literal list and
    // empty messages, so both full and empty strings get written.
    const kstv_xlsx_validation validations[] = {
        {0, 1, 2, 5, 2, 1, 0, "1", "10", 1, 0, 1, 1, 0, "Bad", "1 to 10", "Qty", "Type 1 to 10"},
        {0, 1, 3, 1, 3, 3, 0, "\"a,b\"", "", 0, 0, 1, 1, 1, "", "", "", ""}};
    // One link leads to an outside target and the other to a place in the workbook; each leaves
    // the other field empty.
    const kstv_xlsx_link links[] = {{0, 0, 4, 0, 4, "https://example.com", "", "tip"}, {0, 1, 4, 1, 4, "", "'Data [2]'!A1", ""}};
    // The PNG signature followed by plain text, not a decodable picture. The string must live
    // until the export, because the picture entry points into it.
    const std::string png = "\x89PNG\r\n\x1a\n picture bytes";
    kstv_xlsx_anchor at{};
    at.from_col = 5;
    // 95250 EMU is 10 pixels at 96 dpi, at 9525 EMU per pixel.
    at.width_emu = 95250;
    at.height_emu = 95250;
    const kstv_xlsx_picture pictures[] = {
        {0, reinterpret_cast<const uint8_t*>(png.data()), static_cast<int32_t>(png.size()), "png", "P", at, 0}};
    kstv_xlsx_anchor frame = at;
    frame.two_cell = 1;
    frame.to_col = 9;
    frame.to_row = 12;
    const kstv_xlsx_chart charts[] = {{0, 0, 0, 0, 4, 1, 1, "Chart", 1, frame, nullptr, 0, nullptr, 0},
                                      {0, 5, 0, 1, 4, 1, 0, "", 0, frame, nullptr, 0, nullptr, 0}};
    const kstv_xlsx_shape shapes[] = {{0, "ellipse", 0, "", 0xFF00FF00, 0xFF000000, at, 1},
                                      {0, "rect", 1, "text\nbox", 0, 0, at, 2}};
    const kstv_xlsx_hidden_ms hidden[] = {{0, 0, 3}, {0, 1, 3}};
    kstv_xlsx_export_extras extras{};
    // The struct states its own byte size. Fields not assigned below stay zero or null from the
    // empty initializer.
    extras.size = sizeof extras;
    extras.default_font_name = "Arial";
    extras.default_font_size = 10;
    extras.hidden = hidden;
    extras.hidden_count = 2;
    extras.notes = notes;
    extras.note_count = 1;
    extras.validations = validations;
    extras.validation_count = 2;
    extras.links = links;
    extras.link_count = 2;
    extras.pictures = pictures;
    extras.picture_count = 1;
    extras.charts = charts;
    extras.chart_count = 2;
    extras.shapes = shapes;
    extras.shape_count = 2;
    const kstv_xlsx_tab_color tabs[] = {{0, 0xFF00B050}, {1, 0xFFC00000}};
    extras.tab_colors = tabs;
    extras.tab_color_count = 2;
    // The empty string is a kept value of its own, so the list's length is 2.
    const char* kept[] = {"Name", ""};
    const kstv_xlsx_filter_column filter_columns[] = {{0, 1, kept, 2, 1, 0, nullptr, 0, nullptr, 0},
                                                      {1, 2, nullptr, 0, 0, 4, "2", 6, "9", 1}};
    // Sheet 1's own filter, and one over sheet 0's table, which goes into the table's part.
    const kstv_xlsx_autofilter filters[] = {{1, 0, 0, 5, 3, filter_columns, 2}, {0, 0, 0, 2, 1, filter_columns, 2}};
    extras.autofilters = filters;
    extras.autofilter_count = 2;
    const kstv_xlsx_sheet_state states[] = {{1, 1}};
    extras.sheet_states = states;
    extras.sheet_state_count = 1;
    // Defined names of both scopes and a table with a totals row.
    const kstv_xlsx_defined_name defined[] = {{"tax_rate", -1, "0.2", 0},
                                              {"local", 0, "_xlfn.CONCAT(\"a\",Sheet1!$A$1)", 1},
                                              {"_xlnm.Print_Titles", 0, "Sheet1!$1:$1", 0}};
    const kstv_xlsx_table_column columns[] = {{"Item", "", "Total"}, {"Qty", "sum", ""}};
    // Zeroed, so the table starts at row 0, column 0. With last_row 3, one header row and one
    // totals row, rows 1 and 2 are left for data; last_col 1 makes two columns, matching
    // column_count.
    kstv_xlsx_table table{};
    table.name = "Table1";
    table.last_col = 1;
    table.last_row = 3;
    table.header_rows = table.totals_rows = 1;
    table.columns = columns;
    table.column_count = 2;
    table.style = "TableStyleMedium2";
    table.autofilter = 1;
    // Names and tables do not travel in extras; they are set by this separate call, which has to
    // come before the export.
    if (rich) kstv_xlsx_export_names_arm(defined, 3, &table, 1);
    // cells.data() is taken only after the last cell was added, so the vector can no longer move.
    // The plain form passes one sheet name, zero counts and null extras.
    kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, rich ? 2 : 1, cells.data(), static_cast<int32_t>(cells.size()),
                                   merges, n, widths, rich ? 2 : 0, heights, n, &setup, n, print_areas, n, freezes, n,
                                   hf, n, nullptr, 0, rich ? &extras : nullptr, nullptr);
    // Runs for both forms, so nothing stays armed for a later export or after the arrays given to
    // it go out of scope.
    kstv_xlsx_export_names_disarm();
    return kstv::fuzz::read_whole(path);
}

// The rich workbook's parts with a drawing holding two anchored pictures added to its first sheet.
std::string with_drawing(const std::string& parts) {
    std::string out = parts;
    auto add = [&](const std::string& name, const std::string& body) {
        // A part is appended as a zero byte, its name, another zero byte and its body. Neither a
        // name nor a body added here contains a zero byte, which would read as a separator.
        out.push_back('\0');
        out += name;
        out.push_back('\0');
        out += body;
    };
    // The target is relative to the sheet's folder: from xl/worksheets, ../drawings/drawing1.xml
    // leads to the part added next.
    add("xl/worksheets/_rels/sheet1.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\""
        " Target=\"../drawings/drawing1.xml\"/></Relationships>");
    // The first picture is pinned between two cells, column 1 row 2 to column 4 row 9; the second
    // has one cell and an explicit size. Their embed ids, rId1 and rId2, are resolved by the
    // relationships part that follows.
    add("xl/drawings/drawing1.xml",
        "<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>10</xdr:colOff><xdr:row>2</xdr:row>"
        "<xdr:rowOff>20</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff>"
        "<xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/>"
        "</xdr:blipFill><xdr:spPr><a:xfrm><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></xdr:spPr></xdr:pic>"
        "<xdr:clientData/></xdr:twoCellAnchor><xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0"
        "</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"200\"/>"
        "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId2\"/></xdr:blipFill></xdr:pic><xdr:clientData/>"
        "</xdr:oneCellAnchor></xdr:wsDr>");
    // One target is relative to the drawing's folder and the other starts at the package root, so
    // both ways of resolving a path are used.
    add("xl/drawings/_rels/drawing1.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\""
        " Target=\"../media/image1.png\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/image\" Target=\"/xl/media/image2.jpeg\"/></Relationships>");
    add("xl/media/image1.png", "\x89PNG\r\n\x1a\n picture bytes");
    add("xl/media/image2.jpeg", "\xFF\xD8\xFF picture bytes");
    return out;
}

void on_defined_name(const kstv_xlsx_defined_name* n, void* user) {
    Seen* seen = static_cast<Seen*>(user);
    // The null tests come first so that the later reads are valid. Sheet -1 is workbook scope, and
    // 4096 is the same ceiling the entry point puts on the sheet count.
    if (n == nullptr || n->name == nullptr || n->definition == nullptr || n->sheet < -1 || n->sheet >= 4096)
        KSTV_FUZZ_FAIL("unexpected result");
    touch(n->name, seen);
    touch(n->definition, seen);
}

void on_table(const kstv_xlsx_table* t, void* user) {
    Seen* seen = static_cast<Seen*>(user);
    // Bounds are inclusive, so columns 0 to 1 need a column_count of 2. The loop below indexes
    // columns by that count, which is why a null array with a positive count fails first.
    if (t == nullptr || t->name == nullptr || t->first_col > t->last_col || t->first_row > t->last_row ||
        t->first_col < 0 || t->first_row < 0 || t->column_count != t->last_col - t->first_col + 1 ||
        (t->column_count > 0 && t->columns == nullptr))
        KSTV_FUZZ_FAIL("unexpected result");
    for (int32_t i = 0; i < t->column_count; ++i) {
        touch(t->columns[i].name, seen);
        touch(t->columns[i].totals_function, seen);
        touch(t->columns[i].totals_label, seen);
    }
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    spdlog::set_level(spdlog::level::off);
    kstv::fuzz::add_package_seed(seeds, "plain", written_workbook(false));
    // Kept in a variable because it serves twice: as a package seed and, taken apart into its part
    // list, as the base for the drawing seed.
    const std::string rich = written_workbook(true);
    kstv::fuzz::add_package_seed(seeds, "rich", rich);
    seeds.push_back({"drawing.parts", with_drawing(kstv::fuzz::parts_of_package(rich))});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initializer runs once per process, so logging is switched off at the first input
    // and not again for each one; the comma expression just yields true.
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    // Returning -1 tells libFuzzer to keep this input out of the corpus.
    if (size > kMaxInput) return -1;
    const std::string package = kstv::fuzz::package_from_input(data, size);
    // All readers below open this one file, so they are tested on identical bytes.
    const std::string& path = kstv::fuzz::input_file(package.data(), package.size());
    Seen seen;
    kstv_error err{};
    kstv_xlsx_read_callbacks callbacks{};
    // As with the export extras, the struct carries its own size, and the empty initializer leaves
    // unset callbacks null.
    callbacks.size = sizeof callbacks;
    callbacks.sheet = on_sheet;
    callbacks.cell = on_cell_ms;
    callbacks.cols = on_cols;
    callbacks.merges = on_merges;
    callbacks.rows = on_rows;
    callbacks.page_setup = on_page_setup;
    callbacks.book = on_book;
    callbacks.note = on_note;
    callbacks.validation = on_validation;
    callbacks.link = on_link;
    callbacks.picture = on_picture;
    callbacks.chart = on_chart;
    callbacks.shape = on_shape;
    callbacks.unread = on_unread;
    callbacks.tab_color = on_tab_color;
    callbacks.autofilter = on_autofilter;
    callbacks.sheet_state = on_sheet_state;
    callbacks.blank = on_blank;
    // seen goes in twice: as the user pointer for the callbacks and, through its sheets field, as
    // the place for the sheet count they check against.
    kstv_result rc = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &callbacks, &seen, &seen.sheets, &err);
    // Damaged content inside an archive must still end in KSTV_OK; the only other result accepted
    // is KSTV_ERR_NOT_FOUND.
    if (rc != KSTV_OK && rc != KSTV_ERR_NOT_FOUND) KSTV_FUZZ_FAIL("unexpected result");
    if (rc == KSTV_ERR_NOT_FOUND) return 0;  // not an archive: the other readers would say the same
    if (seen.sheets < 0 || seen.sheets > 4096) KSTV_FUZZ_FAIL("unexpected result");
    // The results of the remaining readers are not examined; what counts is that they finish and
    // that their callbacks' checks hold.
    kstv_fmt_import_xlsx(path.c_str(), on_cell, &seen, &err);
    int32_t count = 0;
    kstv_fmt_import_xlsx_multi(path.c_str(), on_sheet, on_sheet_cell, &seen, &count, &err);
    kstv_fmt_import_xlsx_images(path.c_str(), on_image, &seen, &err);
    kstv_fmt_import_xlsx_names(path.c_str(), on_defined_name, on_table, &seen, &err);
    return 0;
}
