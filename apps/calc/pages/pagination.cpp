// Pagination at 100 %: the page ends of the print range, the Page Break and Page Layout views over
// the cells, the manual break commands and the Scaling dialog's fit to pages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cell_grid.hpp"
#include "page_setup.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr uint32_t kBreakBlue = 0xFF1F6FD6;
constexpr uint32_t kOutsideShade = 0x40909090;
constexpr uint32_t kLayoutGrey = 0xFFBFC4CC;
constexpr uint32_t kBandFill = 0xFFF3F3F3;

// True when a page break follows the index. The last end closes the range and is not a break: with
// ends 4, 9, 12 only 4 and 9 count. The size test also keeps back() off an empty list, and the
// search needs the rising order in which cut_pages appends.
bool in_ends(const std::vector<int32_t>& ends, int32_t index) {
    return ends.size() > 1 && index != ends.back() && std::binary_search(ends.begin(), ends.end() - 1, index);
}

}  // namespace

// The print area wins over the used cells. Returns false without a sheet, on an empty sheet and
// for an empty area, and then leaves *out untouched.
bool CellGrid::print_range(CellRect* out) const {
    if (sheet == nullptr) return false;
    CellRect r;
    if (print_area.a >= 0) {
        r = CellRect{print_area.a, print_area.b, print_area.c, print_area.d};
    } else {
        r = used_rect();  // kept while the sheet's data is unchanged
        if (r.last_col < 0 || r.last_row < 0) return false;
    }
    if (r.empty()) return false;
    *out = r;
    return true;
}

// Measures the whole print range, since Automatic orientation depends on the content's shape. With
// nothing to print the content counts as 0 x 0.
PageBox CellGrid::page_for_print_range() const {
    CellRect r;
    double cw = 0, ch = 0;
    if (print_range(&r)) {
        // Widths are in pixels and pages in points: at 0.75 a 100 pixel column counts 75 points.
        // col_width(-1) supplies the width of columns without an override.
        cw = LineSizes{&col_widths, col_width(-1), 0.75}.sum(r.first_col, r.last_col);
        ch = LineSizes{&row_heights, row_height(-1), 0.75}.sum(r.first_row, r.last_row);
    }
    return page_box(*this, cw, ch);
}

// Fills both lists with the last column or row of each page; they stay empty without a sheet or
// with an empty print area. The start cell counts only when no print area is set.
void CellGrid::compute_page_breaks(int32_t start_col, int32_t start_row, std::vector<int32_t>& col_ends,
                                   std::vector<int32_t>& row_ends) const {
    col_ends.clear();
    row_ends.clear();
    if (sheet == nullptr) return;
    CellRect range;
    if (print_area.a >= 0) {
        range = CellRect{print_area.a, print_area.b, print_area.c, print_area.d};
        if (range.empty()) return;
    } else {
        const CellRect used = used_rect();
        const int32_t used_col = used.last_col, used_row = used.last_row;
        start_col = std::clamp(start_col, 0, kMaxCol);
        start_row = std::clamp(start_row, 0, kMaxRow);
        range = CellRect{start_col, start_row, std::max(used_col, start_col), std::max(used_row, start_row)};
    }
    // The page comes from the print range and not from the start cell, so Automatic orientation
    // stays the same whatever start is passed.
    const PageBox box = page_for_print_range();
    const double usable_w = box.avail_width(), usable_h = box.avail_height();
    // Columns and rows are cut independently. On portrait Letter with Normal margins 612 - 18 - 18
    // leaves 576 points: seven columns of 75 points fit (525), the eighth would make 600 and opens
    // the next page.
    cut_pages(range.first_col, range.last_col, LineSizes{&col_widths, col_width(-1), 0.75}, col_breaks,
              [usable_w](int32_t) { return usable_w; }, col_ends);
    cut_pages(range.first_row, range.last_row, LineSizes{&row_heights, row_height(-1), 0.75}, row_breaks,
              [usable_h](int32_t) { return usable_h; }, row_ends);
}

void CellGrid::paint_page_layout(kstv_canvas* canvas, float x0, float y0, float x1, float y1,
                                 const std::vector<float>& col_offsets, const std::vector<float>& row_offsets,
                                 int32_t slot_cols, int32_t slot_rows, float ui_scale) {
    if (canvas == nullptr || view_mode == 0 || sheet == nullptr || slot_cols < 1 || slot_rows < 1) return;
    // The offsets hold one more edge than there are slots, because a right or bottom edge is read
    // at slot + 1. The clamp keeps that read inside the vector; an empty vector gives -1 and ends
    // at the next test.
    slot_cols = std::min<int32_t>(slot_cols, static_cast<int32_t>(col_offsets.size()) - 1);
    slot_rows = std::min<int32_t>(slot_rows, static_cast<int32_t>(row_offsets.size()) - 1);
    if (slot_cols < 1 || slot_rows < 1) return;
    std::vector<int32_t> col_ends, row_ends;
    compute_page_breaks(column_at_slot(0), row_at_slot(0), col_ends, row_ends);

    // Screen edges of a column or row; -1 when it is not in a visible slot.
    auto col_left = [&](int32_t c) {
        const int32_t slot = slot_of_column(c);
        return slot < 0 || slot >= slot_cols ? -1.0f : x0 + col_offsets[static_cast<size_t>(slot)];
    };
    auto col_right = [&](int32_t c) {
        const int32_t slot = slot_of_column(c);
        return slot < 0 || slot >= slot_cols ? -1.0f : x0 + col_offsets[static_cast<size_t>(slot) + 1];
    };
    auto row_top = [&](int32_t r) {
        const int32_t slot = slot_of_row(r);
        return slot < 0 || slot >= slot_rows ? -1.0f : y0 + row_offsets[static_cast<size_t>(slot)];
    };
    auto row_bottom = [&](int32_t r) {
        const int32_t slot = slot_of_row(r);
        return slot < 0 || slot >= slot_rows ? -1.0f : y0 + row_offsets[static_cast<size_t>(slot) + 1];
    };
    // The break lines, found by walking the visible slots rather than the (possibly long) lists.
    auto break_lines = [&](float t, uint32_t color, bool doubled) {
        for (int32_t i = 0; i < slot_cols; ++i) {
            if (!in_ends(col_ends, column_at_slot(i))) continue;
            const float x = x0 + col_offsets[static_cast<size_t>(i) + 1];
            kstv_canvas_fill_rect(canvas, x - t / 2, y0, t, y1 - y0, color);
            // The first line is centred on the edge and ends at x + t / 2; the second starts at x
            // + t, which leaves a gap of half the first line's thickness.
            if (doubled) kstv_canvas_fill_rect(canvas, x + t, y0, ui_scale, y1 - y0, color);
        }
        for (int32_t j = 0; j < slot_rows; ++j) {
            if (!in_ends(row_ends, row_at_slot(j))) continue;
            const float y = y0 + row_offsets[static_cast<size_t>(j) + 1];
            kstv_canvas_fill_rect(canvas, x0, y - t / 2, x1 - x0, t, color);
            if (doubled) kstv_canvas_fill_rect(canvas, x0, y + t, x1 - x0, ui_scale, color);
        }
    };

    if (view_mode == 1) {
        const float t = 2 * ui_scale;
        CellRect range;
        if (print_area.a >= 0) {
            range = CellRect{print_area.a, print_area.b, print_area.c, print_area.d};
        } else {
            const CellRect used = used_rect();
            range = CellRect{0, 0, std::max(used.last_col, 0), std::max(used.last_row, 0)};
        }
        const float right_x = col_right(range.last_col), bottom_y = row_bottom(range.last_row);
        if (right_x >= 0 && right_x < x1) kstv_canvas_fill_rect(canvas, right_x, y0, x1 - right_x, y1 - y0, kOutsideShade);
        if (bottom_y >= 0 && bottom_y < y1)
            kstv_canvas_fill_rect(canvas, x0, bottom_y, x1 - x0, y1 - bottom_y, kOutsideShade);
        break_lines(t, kBreakBlue, false);
        const float L = col_left(range.first_col), R = right_x, T = row_top(range.first_row), B = bottom_y;
        // Where a border edge is out of view the lines run to the edge of the cell area instead,
        // and only the visible sides are drawn. R - t and B - t keep the right and bottom lines
        // inside the range.
        const float top = std::max(T >= 0 ? T : y0, y0), bottom = B >= 0 ? B : y1;
        const float left = L >= 0 ? L : x0, right = R >= 0 ? R : x1;
        if (L >= 0) kstv_canvas_fill_rect(canvas, L, top, t, bottom - top, kBreakBlue);
        if (R >= 0) kstv_canvas_fill_rect(canvas, R - t, top, t, bottom - top, kBreakBlue);
        if (T >= 0) kstv_canvas_fill_rect(canvas, left, T, right - left, t, kBreakBlue);
        if (B >= 0) kstv_canvas_fill_rect(canvas, left, B - t, right - left, t, kBreakBlue);
        return;
    }

    // Page Layout: doubled lines between pages, the header and footer bands.
    break_lines(1.5f * ui_scale, kLayoutGrey, true);
    const float band = 18 * ui_scale, size = 11 * ui_scale;
    auto band_text = [&](const std::string& text, const char* english, const char* spanish, float top) {
        kstv_canvas_fill_rect(canvas, x0, top, x1 - x0, band, kBandFill);
        const bool placeholder = text.empty();
        const std::string label = placeholder ? spanish_text(english, spanish) : text;
        const float width = kstv_canvas_measure_text(canvas, label.c_str(), -1, size);
        kstv_canvas_draw_text(canvas, label.c_str(), -1, x0 + ((x1 - x0) - width) * 0.5f, top + band * 0.72f, size,
                              placeholder ? 0xFFBFBFBF : 0xFF444444);
    };
    band_text(header_text, "Header", "Encabezado", y0);
    band_text(footer_text, "Footer", "Pie de página", y1 - band);
}

void CellGrid::insert_page_break() {
    if (window == nullptr) return;
    const int32_t c = cursor_col, r = cursor_row;
    // A break is stored on the last line before it: with the cursor at C5 the lists get column 1
    // and row 3, so pages end after column B and row 4. Column A and row 1 have nothing before
    // them, hence the tests against 0.
    if (c > 0) add_page_break(col_breaks, c - 1);
    if (r > 0) add_page_break(row_breaks, r - 1);
    if (c > 0 || r > 0) set_status(ui_text(spanish, "page_break_inserted"));
    else set_status(ui_text(spanish, "place_cursor_below_right"));
    request_repaint();
}

void CellGrid::page_breaks_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "insert_page_break"), 1, 0},
        {ui_text_c(spanish, "remove_page_break"), 2, 0},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {ui_text_c(spanish, "reset_all_page_breaks"), 3, 0},
    };
    const int32_t id = show_command_menu(items, 4);
    const int32_t c = cursor_col, r = cursor_row;
    if (id == 1) {
        if (c > 0) add_page_break(col_breaks, c - 1);
        if (r > 0) add_page_break(row_breaks, r - 1);
        set_status(ui_text(spanish, "page_break_inserted"));
    } else if (id == 2) {
        // The same index as on insertion, so a column break goes only if the cursor stands in the
        // column right after it, and likewise for rows.
        if (c > 0) remove_page_break(col_breaks, c - 1);
        if (r > 0) remove_page_break(row_breaks, r - 1);
        set_status(ui_text(spanish, "page_break_removed"));
    } else if (id == 3) {
        // These lists hold only the manual breaks; page ends that come from the paper size are
        // computed in compute_page_breaks and remain.
        col_breaks.clear();
        row_breaks.clear();
        set_status(ui_text(spanish, "page_breaks_reset"));
    } else {
        return;
    }
    request_repaint();
}

bool CellGrid::fit_to_pages(int64_t wide, int64_t tall) {
    wide = std::max<int64_t>(wide, 1);
    tall = std::max<int64_t>(tall, 1);
    std::vector<int32_t> col_ends, row_ends;
    compute_page_breaks(0, 0, col_ends, row_ends);
    const double across = static_cast<double>(std::max<size_t>(1, col_ends.size()));
    const double down = static_cast<double>(std::max<size_t>(1, row_ends.size()));
    const double ratio = std::min(static_cast<double>(tall) / down, static_cast<double>(wide) / across) * 100.0;
    // Very large requests can give a ratio beyond int64_t, where the cast would be undefined, so
    // it is capped first.
    const int64_t d = ratio >= 1e9 ? int64_t{1000000000} : static_cast<int64_t>(ratio);
    int64_t p = d > 100 ? 100 : std::max<int64_t>(d / 5 * 5, 10);
    for (; p >= 10; p -= 5) {
        // A scale at or under the ratio already fits; the test matters when p was raised to 10.
        // With 20 pages across and 1 wanted, 10 % still needs 2, so the loop ends and the scale
        // stays as it was. The small subtraction keeps rounding noise above a whole number from
        // adding a page.
        if (std::ceil(across * static_cast<double>(p) / 100.0 - 0.000001) <= static_cast<double>(wide) &&
            std::ceil(down * static_cast<double>(p) / 100.0 - 0.000001) <= static_cast<double>(tall)) {
            scale_percent = static_cast<int32_t>(p);
            drop_file_fit(*this);
            char text[128];
            std::snprintf(text, sizeof text, ui_text_c(spanish, "fit_to_pages"),
                          static_cast<long long>(wide), static_cast<long long>(tall), static_cast<int>(p));
            set_status(text);
            return true;
        }
    }
    set_status(ui_text(spanish, "could_not_fit_to"));
    return false;
}

void CellGrid::scaling_dialog() {
    if (window == nullptr) return;
    commit_edit();
    kstv_ui_form_field fields[4] = {};
    char percent[16] = {}, wide[8] = "1", tall[8] = "1";
    const std::string initial = scale_percent >= 10 && scale_percent <= 400 ? std::to_string(scale_percent) : "100";
    std::snprintf(percent, sizeof percent, "%s", initial.c_str());
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "mode");
    fields[0].choices = ui_text_c(spanish, "adjust_to_fit_to");
    // The dialog edits these local buffers, so the 16 and 8 given here must match their array
    // sizes.
    fields[1] = {0, ui_text_c(spanish, "percent_10_400_title"), percent, 16, 0, nullptr, 0};
    fields[2] = {0, ui_text_c(spanish, "pages_wide"), wide, 8, 0, nullptr, 0};
    fields[3] = {0, ui_text_c(spanish, "pages_tall"), tall, 8, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "scaling_fit_to_page"), fields, 4) != 1)
        return;
    if (fields[0].selected == 1) {
        int64_t w = 1, t = 1;
        // An unreadable page count becomes 0, which fit_to_pages raises to 1.
        if (!leading_integer(wide, &w)) w = 0;
        if (!leading_integer(tall, &t)) t = 0;
        fit_to_pages(w, t);
    } else {
        apply_scale_text(percent);
    }
    request_repaint();
}

}  // namespace kestova::calc
