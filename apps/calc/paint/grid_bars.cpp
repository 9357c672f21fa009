// The bands around the cells: the formula bar above them, the sheet-tab strip and the status bar
// below, with the tab hit ranges the mouse handler reads and the selection's count and sum.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "grid_frame.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"
#include "sheet_look.hpp"

namespace kestova::calc {

namespace {

// Paints three bands from one GridFrame and builds the texts shown in them. In the status bar,
// status_summary gives the text at the left and status_indicators the ones at the right. Painting
// also changes state: paint_sheet_tabs stores where the strip, its tabs and the "+" button lie, so
// hit tests follow the last paint, and paint_status_bar counts down a temporary message. The
// selection's sum is kept between paints, keyed by sheet, data revision and the walked rectangle.
constexpr uint32_t kText = 0xFF1A1A1A;

// "%f" without trailing zeros, and without the point when nothing follows it.
std::string short_number(double value) {
    // Large enough for any double: the longest "%f" text has a sign, 309 digits, a point and 6
    // decimals, 317 characters in all.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", value);
    std::string text = buf;
    // Without this test the loop would also eat the zeros of a whole number. Text with no point,
    // such as "inf", passes unchanged.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        // "12.500000" has become "12.5" by now, but "100.000000" has become "100." and still has
        // to lose its point.
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// The key of a format kind's name in the UI texts; nullptr for General (kind 0), which is not shown.
const char* format_kind_key(int32_t kind) {
    static const char* const kKeys[] = {nullptr,         "kind.number", "kind.currency", "kind.percent",
                                        "kind.thousands", "kind.date",   "kind.day_month"};
    if (kind == 0) return nullptr;
    // Kinds outside the table are shown under the General name, unlike kind 0, which is not shown.
    return kind > 0 && kind < static_cast<int32_t>(std::size(kKeys)) ? kKeys[kind] : "kind.general";
}

}  // namespace

std::string CellGrid::status_summary() const {
    if (sheet == nullptr) return {};
    const CellRect sel = selection_rect();
    // Compares the two ends of the selection, so a selection of one cell takes the path below that
    // shows its content.
    const bool several = cursor_col != anchor_col || cursor_row != anchor_row;
    if (several) {
        std::string text = a1_reference(sel.first_col, sel.first_row) + ":" + a1_reference(sel.last_col, sel.last_row);
        // Widened to 64 bits before the multiplication, since a selection of 65,536 by 65,536
        // cells would overflow 32 bits. B2:D5 gives 3 * 4 = 12.
        const int64_t count = (static_cast<int64_t>(sel.last_col) - sel.first_col + 1) *
                              (static_cast<int64_t>(sel.last_row) - sel.first_row + 1);
        text += "   " + fill_ui_text(ui_text(spanish, "status.cells"), {{"count", std::to_string(count)}});
        // Cells past the used range are empty: only the used part is visited, and only again
        // once the data or the selection changes.
        const CellRect walk = selection_walk_rect();
        const uint64_t revision = kstv_sheet_data_revision(sheet);
        // The key is the clipped rectangle, not the selection, so stretching the selection further
        // into the empty area reuses the sum.
        if (sum_cache_sheet_ != sheet || sum_cache_revision_ != revision || !(sum_cache_rect_ == walk)) {
            double sum = 0;
            bool any = false;
            walk_used_cells(sheet, walk, [&](int32_t c, int32_t r) {
                const int32_t kind = kstv_sheet_cell_kind(sheet, c, r);
                if (kind != 1 && kind != 3) return;
                sum += kstv_sheet_cell_number(sheet, c, r);
                any = true;
            });
            sum_cache_sheet_ = sheet;
            sum_cache_revision_ = revision;
            sum_cache_rect_ = walk;
            sum_cache_ = sum;
            sum_cache_any_ = any;
        }
        // Tells a sum of 0 from no numbers at all: cells that add up to 0 show a sum, a selection
        // of texts shows none.
        if (sum_cache_any_)
            text += "   " + fill_ui_text(ui_text(spanish, "status.sum"), {{"value", short_number(sum_cache_)}});
        return text;
    }
    std::string text = a1_reference(cursor_col, cursor_row);
    const std::string shown = cell_display_text(cursor_col, cursor_row);
    if (!shown.empty()) text += "   " + shown;
    const int32_t kind = cell_format_kind(cursor_col, cursor_row);
    // The key is null for General, which leaves the bracketed kind out.
    if (const char* key = format_kind_key(kind)) text += "   [" + ui_text(spanish, key) + "]";
    return text;
}

std::vector<std::string> CellGrid::status_indicators() const {
    std::vector<std::string> out;
    // The order counts: paint_status_bar places the list from the right edge inwards, so this
    // first text ends up rightmost.
    out.push_back(ui_text(spanish, editing ? "status.edit" : "status.ready"));
    if (!cf_rules.empty())
        out.push_back(fill_ui_text(ui_text(spanish, "status.cf_rules"), {{"count", std::to_string(cf_rules.size())}}));
    if (frozen_rows >= 1 || frozen_cols >= 1)
        out.push_back(fill_ui_text(ui_text(spanish, "status.frozen"),
                                   {{"rows", std::to_string(frozen_rows)}, {"cols", std::to_string(frozen_cols)}}));
    if (autofilter_on) {
        int64_t shown = 0, total = 0;
        // Starts below the header row, so the header is in neither count. This visits each row of
        // the filter range whenever the indicators are built.
        for (int32_t r = autofilter_range.header_row + 1; r <= std::min(autofilter_range.last_row, kMaxRow); ++r) {
            ++total;
            if (!is_row_hidden(r)) ++shown;
        }
        int32_t criteria = 0;
        for (const auto& [col, criterion] : autofilter_criteria)
            if (criterion.kind != 0) ++criteria;
        std::string text = fill_ui_text(ui_text(spanish, "status.filter"),
                                        {{"shown", std::to_string(shown)}, {"total", std::to_string(total)}});
        if (criteria > 0) text += "  (" + std::to_string(criteria) + " col.)";
        out.push_back(text);
    }
    return out;
}

void CellGrid::paint_formula_bar(kstv_canvas* canvas, const GridFrame& f) {
    const float s = f.s;
    kstv_canvas_fill_rect(canvas, f.x, f.y, f.G, f.FB, 0xFFFFFFFF);
    kstv_canvas_fill_rect(canvas, f.x, f.y + f.FB - s, f.G, s, 0xFFD4D4D4);
    kstv_canvas_fill_rect(canvas, f.x, f.y, f.NB, f.FB, 0xFFF8F8F8);
    kstv_canvas_fill_rect(canvas, f.x + f.NB - s, f.y, s, f.FB, 0xFFD4D4D4);
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(canvas, f.small_size, &ascent, &descent);
    // Centres the text by its height: with an ascent of 12, a descent of 4 and a band of 28, the
    // baseline is 18 down and the text fills 6 to 22, leaving 6 above and below.
    const float baseline = f.y + (ascent + f.FB - descent) / 2;
    const std::string name = a1_reference(cursor_col, cursor_row);
    kstv_canvas_draw_text(canvas, name.c_str(), -1, f.x + 8 * s, baseline, f.small_size, kText);
    kstv_canvas_draw_text(canvas, "fx", -1, f.x + f.NB + 8 * s, baseline, f.small_size, 0xFF8A8A8A);
    // During an edit the text being typed is shown, as the cell still holds its old input.
    const std::string content = editing ? edit_text : cell_input(cursor_col, cursor_row);
    const float cx = f.x + f.NB + 30 * s;
    if (!content.empty()) kstv_canvas_draw_text(canvas, content.c_str(), -1, cx, baseline, f.formula_size, kText);
    if (editing) {
        // Measured at the formula size, the one the text was drawn with, so the caret lands just
        // after the last character.
        const float tw = kstv_canvas_measure_text(canvas, content.c_str(), -1, f.formula_size);
        kstv_canvas_fill_rect(canvas, cx + tw + s, f.y + 4 * s, 1.5f * s, f.FB - 8 * s, kAccent);
        kstv_canvas_fill_rect(canvas, f.x + f.NB + 6 * s, f.y + f.FB - 2 * s, f.G - f.NB - 12 * s, s, kAccent);
    }
}

void CellGrid::paint_sheet_tabs(kstv_canvas* canvas, const GridFrame& f) {
    // A single sheet gets no strip. The zero height is what marks this, as the stored tab ranges
    // are left as they were.
    if (sheets.size() < 2) {
        tab_strip_y = 0;
        tab_strip_h = 0;
        return;
    }
    const float s = f.s, ts = f.TS, ty = f.y + f.h - f.SB - ts;
    tab_strip_h = ts;
    tab_strip_y = ty;
    // Must be emptied on each paint, or the ranges would pile up and no longer match the sheets by
    // index.
    tab_rects.clear();
    kstv_canvas_fill_rect(canvas, f.x, ty, f.w, ts, 0xFFEDEDED);
    kstv_canvas_fill_rect(canvas, f.x, ty, f.w, s, 0xFFCFCFCF);
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(canvas, f.small_size, &ascent, &descent);
    const float b = ty + (ascent + ts - descent) / 2;
    float tx = f.x + 6 * s;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const SheetState& sheet_state = *sheets[i];
        const bool active = static_cast<int32_t>(i) == active_sheet;
        // The 24 s are the padding, 12 s on either side, which matches the offset the name is
        // drawn at below.
        const float tw = kstv_canvas_measure_text(canvas, sheet_state.name.c_str(), -1, f.small_size) + 24 * s;
        kstv_canvas_fill_rect(canvas, tx, ty + s, tw, ts - s, active ? 0xFFFFFFFF : 0xFFE2E2E2);
        const uint32_t colour = sheet_state.tab_color;
        // An active tab stays white and shows its colour as a strip along the bottom; an inactive
        // one is tinted all over, with the colour's alpha replaced by 0x66 so that the grey shows
        // through.
        if (colour != 0) {
            if (active) kstv_canvas_fill_rect(canvas, tx, ty + ts - 3 * s, tw, 3 * s, colour);
            else kstv_canvas_fill_rect(canvas, tx, ty + s, tw, ts - s, (colour & 0x00FFFFFFu) | 0x66000000u);
        } else if (active) {
            kstv_canvas_fill_rect(canvas, tx, ty + ts - 2 * s, tw, 2 * s, kAccent);
        }
        if (!sheet_state.name.empty())
            kstv_canvas_draw_text(canvas, sheet_state.name.c_str(), -1, tx + 12 * s, b, f.small_size,
                                  active ? kText : 0xFF5A5A5A);
        // One range per sheet in sheet order, so a range's index is the sheet's index. The divider
        // of width s after the tab belongs to no range.
        tab_rects.emplace_back(tx, tx + tw);
        kstv_canvas_fill_rect(canvas, tx + tw, ty + s, s, ts - s, 0xFFCFCFCF);
        tx += tw + s;
    }
    kstv_canvas_fill_rect(canvas, tx, ty + s, ts, ts - s, 0xFFE2E2E2);
    const float pw = kstv_canvas_measure_text(canvas, "+", -1, f.small_size);
    kstv_canvas_draw_text(canvas, "+", -1, tx + (ts - pw) / 2, b, f.small_size, kAccent);
    // The button is as wide as the strip is high and follows the last tab's divider.
    new_tab_x0 = tx;
    new_tab_x1 = tx + ts;
}

void CellGrid::paint_status_bar(kstv_canvas* canvas, const GridFrame& f) {
    if (!show_status_bar) return;
    const float s = f.s, sy = f.y + f.h - 24 * s;
    kstv_canvas_fill_rect(canvas, f.x, sy, f.w, 24 * s, 0xFF0E4A8C);
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(canvas, f.small_size, &ascent, &descent);
    const float b = sy + (24 * s + ascent - descent) / 2;
    // status_ticks counts paints, not time: a value of 3 shows the message in three paints, and
    // the third one clears it.
    if (status_ticks >= 1 && !status_text.empty()) {
        kstv_canvas_draw_text(canvas, status_text.c_str(), -1, f.x + 10 * s, b, f.small_size, 0xFFE0A000);
        if (--status_ticks == 0) status_text.clear();
    } else {
        // The active cell's validation input message stands in for the summary.
        const std::string input_message = validation_input_text();
        const std::string summary = input_message.empty() ? status_summary() : input_message;
        kstv_canvas_draw_text(canvas, summary.c_str(), -1, f.x + 10 * s, b, f.small_size, 0xFFFFFFFF);
    }
    // Works leftwards, with 12 s before the first text and 18 s between the rest. With s = 1, a
    // right edge at 800 and widths of 40 and 60, the texts start at 748 and 670.
    float p = f.x + f.w;
    float gap = 12 * s;
    for (const std::string& text : status_indicators()) {
        const float tw = kstv_canvas_measure_text(canvas, text.c_str(), -1, f.small_size);
        p = p - gap - tw;
        kstv_canvas_draw_text(canvas, text.c_str(), -1, p, b, f.small_size, 0xFFFFFFFF);
        gap = 18 * s;
    }
}

}  // namespace kestova::calc
