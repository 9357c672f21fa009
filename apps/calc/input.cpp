// The mouse callback: selection by pressing and dragging, Shift+press to extend, double click to
// edit.
#include <algorithm>
#include <cmath>

#include "cell_grid.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr float kRowHeaderWidth = 42.0f;
constexpr float kColHeaderHeight = 22.0f;
constexpr float kBandAboveHeaders = 26.0f;

}  // namespace

namespace {

// The slot whose span holds `pos`, walking from `origin`; -1 past the last visible slot.
template <class At, class Size>
int32_t slot_at(float pos, float origin, int32_t count, At at, Size size) {
    if (pos < origin) return -1;
    float edge = origin;
    for (int32_t s = 0; s < count; ++s) {
        const int32_t index = at(s);
        if (index < 0) return -1;
        edge += size(index);
        if (pos < edge) return index;
    }
    return -1;
}

}  // namespace

void CellGrid::on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t flags) {
    const float unit = scale * zoom;
    // The cell origin the last frame published; before any frame, the same bands computed here.
    const bool painted = view_w > 0;
    const float left = painted ? header_bands[4] : view_x + (show_headings ? kRowHeaderWidth * scale : 0.0f);
    const float top = painted ? header_bands[5]
                              : view_y + kBandAboveHeaders * scale + (show_headings ? kColHeaderHeight * scale : 0.0f);
    // The frame draws one slot past the whole ones: the partly shown column and row take clicks too.
    const int32_t col = slot_at(static_cast<float>(x), left, visible_cols + 1, [this](int32_t s) { return column_at_slot(s); },
                                [&](int32_t c) { return col_width(c) * unit; });
    const int32_t row = slot_at(static_cast<float>(y), top, visible_rows + 1, [this](int32_t s) { return row_at_slot(s); },
                                [&](int32_t r) { return row_height(r) * unit; });
    hover_col = col;
    hover_row = row;
    if (kind == 2) {
        selecting = false;
        return;
    }
    if (col < 0 || row < 0) return;
    if (kind == 0) {
        commit_edit();
        if (flags & 4) extend_selection_to(col, row);
        else set_active_cell(col, row);
        selecting = true;
    } else if (kind == 1 && selecting) {
        extend_selection_to(col, row);
    } else if (kind == 3) {
        set_active_cell(col, row);
        begin_edit(cell_input(col, row));
    } else {
        return;
    }
    request_repaint();
}

}  // namespace kestova::calc
