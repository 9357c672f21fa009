// ScrollList: rows or grid cells of texts with a selection, wheel scrolling and a thumb.
#include <algorithm>

#include "draw_text.hpp"
#include "widgets.hpp"

namespace kestova::ui::internal {

namespace {

// Implements a scrolling list or grid that shows a window of visible_rows_ rows starting at
// first_row_. Items lie in row order, so an index is row times columns plus column, and a plain
// list is the case of one column. Selection changes from keys and clicks go through set_current,
// which clamps the index, scrolls it into view and notifies the host. The wheel moves first_row_
// alone, and paint derives cells, selection and thumb from this state.
constexpr int32_t kWheelRows = 3;

}  // namespace

// Columns, row height and visible rows are raised to at least 1, because later code divides by the
// first two and expects at least one row to show.
ScrollList::ScrollList(WidgetHost& host, int32_t id, std::vector<std::string> items, int32_t columns,
                       int32_t cell_width, int32_t row_height, int32_t visible_rows)
    : Widget(host, id), items_(std::move(items)), columns_(std::max(1, columns)), cell_width_(cell_width),
      row_height_(std::max(1, row_height)), visible_rows_(std::max(1, visible_rows)) {
    tab_stop = true;
    // Brings the selection into range without telling the host, which is still adding the widget
    // at this point.
    select_rule();
}

// Starts over with the first item selected and scrolled to the top. Unlike set_current, it does
// not report a change to the host.
void ScrollList::set_items(std::vector<std::string> items) {
    items_ = std::move(items);
    current_ = 0;
    first_row_ = 0;
    select_rule();
    host_.invalidate_content(false);
}

int32_t ScrollList::rows() const {
    const int32_t n = static_cast<int32_t>(items_.size());
    // Rounds up for a part-filled last row: 9 items in 4 columns make 3 rows. An empty list counts
    // as one row.
    return std::max(1, (n + columns_ - 1) / columns_);
}

// The upper limit is the position where the last row sits at the bottom; if everything fits, it is
// 0.
void ScrollList::clamp_first_row() { first_row_ = std::clamp(first_row_, 0, std::max(0, rows() - visible_rows_)); }

void ScrollList::select_rule() {
    // With no items the clamp below would have an upper bound of -1, under its lower bound, which
    // std::clamp does not permit.
    if (items_.empty()) {
        first_row_ = 0;
        return;
    }
    current_ = std::clamp(current_, 0, static_cast<int32_t>(items_.size()) - 1);
    const int32_t row = current_ / columns_;
    // Scrolls no further than needed. With 5 visible rows from row 0, selecting row 7 makes
    // first_row_ 7 - 5 + 1 = 3, so the item shows at the bottom.
    if (row < first_row_) first_row_ = row;
    else if (row >= first_row_ + visible_rows_) first_row_ = row - visible_rows_ + 1;
    clamp_first_row();
}

// Takes an index outside the range and lets select_rule clamp it. The host is notified even if the
// index stays the same.
void ScrollList::set_current(int32_t index) {
    current_ = index;
    select_rule();
    host_.changed(id());
    host_.invalidate_content(false);
}

int32_t ScrollList::item_at(int32_t x, int32_t y) const {
    if (!rect.contains(x, y)) return -1;
    const int32_t row = (y - rect.y) / row_height_;
    // The rectangle can be taller than the rows it shows; the strip below them belongs to no item.
    if (row >= visible_rows_) return -1;
    // In a grid, space to the right of the last column counts as that column.
    const int32_t col = columns_ == 1 || cell_width_ <= 0 ? 0 : std::clamp((x - rect.x) / cell_width_, 0, columns_ - 1);
    // With 4 columns, scrolled down by 2 rows, a click in visible row 1 and column 3 gives 3 + 4 *
    // (1 + 2) = 15. The sum is formed in 64 bits so it cannot overflow before the range check.
    const int64_t item = static_cast<int64_t>(col) + static_cast<int64_t>(columns_) * (row + first_row_);
    return item < static_cast<int64_t>(items_.size()) ? static_cast<int32_t>(item) : -1;
}

bool ScrollList::key(const KeyInput& k) {
    if (items_.empty()) {
        // An empty list still consumes the navigation keys, so they do not change their meaning
        // for the dialog when there are no items.
        switch (k.key) {
        case SDLK_PAGEUP: case SDLK_PAGEDOWN: case SDLK_HOME: case SDLK_END:
        case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT: return true;
        default: return false;
        }
    }
    const int32_t last = static_cast<int32_t>(items_.size()) - 1;
    int32_t next = current_;
    switch (k.key) {
    case SDLK_PAGEUP: next = std::max(0, current_ - visible_rows_); break;
    case SDLK_PAGEDOWN: next = std::min(last, current_ + visible_rows_); break;
    case SDLK_HOME: next = 0; break;
    case SDLK_END: next = last; break;
    // From the top row, Up goes to the first item instead of staying in its column: with 4
    // columns, item 2 moves to 0.
    case SDLK_UP: next = current_ - columns_ >= 0 ? current_ - columns_ : 0; break;
    // Stops at the last item if the cell below is missing: of 10 items in 4 columns, item 7 would
    // move to 11 and lands on 9.
    case SDLK_DOWN: next = std::min(last, current_ + columns_); break;
    case SDLK_LEFT:
        // In a single column, sideways keys are consumed without an effect.
        if (columns_ == 1) return true;
        next = std::max(0, current_ - 1);
        break;
    case SDLK_RIGHT:
        if (columns_ == 1) return true;
        next = std::min(last, current_ + 1);
        break;
    default: return false;
    }
    set_current(next);
    return true;
}

void ScrollList::press(int32_t x, int32_t y, bool, int32_t clicks) {
    const int32_t item = item_at(x, y);
    if (item < 0) return;
    // The selection is set before activated is called, because the list dialog answers that call
    // by reading current. A press that hits no item changes nothing.
    set_current(item);
    if (clicks >= 2) host_.activated(id());
}

void ScrollList::wheel(int32_t notches) {
    // Positive notches scroll towards the top. The selection stays where it is and may scroll out
    // of sight until the next key press brings it back.
    first_row_ -= notches * kWheelRows;
    clamp_first_row();
    host_.invalidate_content(false);
}

void ScrollList::paint(kstv_canvas* c, bool, bool) {
    const Style& st = style();
    const float s = st.scale;
    const float lx = static_cast<float>(rect.x), ly = static_cast<float>(rect.y);
    const float lw = static_cast<float>(rect.w), lh = static_cast<float>(rect.h);
    kstv_canvas_fill_rect(c, lx, ly, lw, lh, area_color);
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, lx, ly, lw, lh);
    const float z = 13 * s;
    float a = 0, d = 0;
    kstv_canvas_font_metrics(nullptr, z, &a, &d);
    const float rh = static_cast<float>(row_height_);
    // A cell width marks a grid even with one column; it decides both the width of the selection
    // bar and whether texts are centred.
    const bool grid = columns_ > 1 || cell_width_ > 0;
    const float cw = grid ? static_cast<float>(cell_width_) : lw;
    const int32_t n = static_cast<int32_t>(items_.size());
    for (int32_t r = first_row_; r < first_row_ + visible_rows_ && r < rows(); ++r) {
        for (int32_t col = 0; col < columns_; ++col) {
            const int64_t item = static_cast<int64_t>(r) * columns_ + col;
            // The last row may be part-filled, and its remaining cells stay in the background
            // colour.
            if (item >= n) break;
            const float cx = lx + static_cast<float>(col) * cw;
            const float cy = ly + static_cast<float>(r - first_row_) * rh;
            const bool selected = item == current_;
            if (selected) kstv_canvas_fill_rect(c, cx, cy, cw, rh, selection_color);
            const std::string& text = items_[static_cast<std::size_t>(item)];
            if (text.empty()) continue;
            // Centres ascent plus descent in the row. With a row of 24, an ascent of 12 and a
            // descent of 4 the baseline is 16 below the top, leaving 4 pixels free on each side.
            const float baseline = cy + (rh + a - d) / 2;
            const int32_t len = static_cast<int32_t>(text.size());
            const float tx = grid ? cx + (cw - kstv_canvas_measure_text(nullptr, text.data(), len, z)) / 2 : lx + 8 * s;
            kstv_canvas_draw_text(c, text.data(), len, tx, baseline, z, selected ? 0xFFFFFFFF : item_color);
        }
    }
    // The placeholder takes the position of the first row's text.
    if (items_.empty())
        kstv_canvas_draw_text(c, placeholder.data(), static_cast<int32_t>(placeholder.size()), lx + 8 * s,
                              ly + (rh + a - d) / 2, z, placeholder_color);
    kstv_canvas_restore(c);
    const float e = std::max(s, 1.0f);
    // Drawn after the cells, so a selected row does not cover the border.
    kstv_canvas_fill_rect(c, lx, ly, lw, e, border_color);
    kstv_canvas_fill_rect(c, lx, ly + lh - e, lw, e, border_color);
    kstv_canvas_fill_rect(c, lx, ly, e, lh, border_color);
    kstv_canvas_fill_rect(c, lx + lw - e, ly, e, lh, border_color);
    const int32_t r = rows();
    // No thumb is drawn if all rows fit, which also keeps the division by r - visible_rows_ below
    // from being one by zero.
    if (r > visible_rows_) {
        const float tw = 8 * s;
        // The thumb's share of the track equals the share of rows in view, but not less than 16
        // scaled pixels. With 12 of 24 rows in a list 288 high at scale 1 it is 143; at first row
        // 12 it starts halfway and ends at the bottom border.
        const float th = std::max(16 * s, static_cast<float>(visible_rows_) / static_cast<float>(r) * (lh - 2 * e));
        const float tx = lx + lw - 8 * s - e;
        const float ty = ly + e + (lh - 2 * e - th) * static_cast<float>(first_row_) / static_cast<float>(r - visible_rows_);
        kstv_canvas_fill_rect(c, tx, ty, tw, th, thumb_color);
    }
}

}  // namespace kestova::ui::internal
