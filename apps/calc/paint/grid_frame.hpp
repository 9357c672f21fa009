// GridFrame: the layout of one painted frame of the grid, computed once at the start of the
// frame and shared by every layer (headers, cells, bars). Positions are device pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestova::calc {

struct GridFrame {
    float x = 0, y = 0, w = 0, h = 0;  // client rectangle
    float s = 1, z = 1;                // scale and zoom
    float FB = 0, RH = 0, CH = 0, NB = 0, SB = 0, TS = 0, SC = 0, P = 0, G = 0;
    float L = 0, T = 0, R = 0, B = 0;  // cell area
    std::vector<float> CE, RE;         // edge offsets from L and T, one more than the drawn slots
    std::vector<int32_t> cols, rows;   // the column and row of each drawn slot
    int32_t nc = 1, nr = 1;            // drawn slots
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool several = false;
    float small_size = 0;              // small UI text size
    float formula_size = 0;            // formula bar text size

    // Drawn-slot geometry on an axis (0 columns, 1 rows): the left (top) and right (bottom) edge
    // of a drawn slot, -1 for a slot outside the drawn count; and the width (height) of a slot,
    // 0 outside.
    float slot_left_edge(int32_t axis, int32_t slot) const {
        return drawn(axis, slot) ? origin(axis) + edges(axis)[static_cast<size_t>(slot)] : -1.0f;
    }
    float slot_right_edge(int32_t axis, int32_t slot) const {
        return drawn(axis, slot) ? origin(axis) + edges(axis)[static_cast<size_t>(slot) + 1] : -1.0f;
    }
    float slot_span(int32_t axis, int32_t slot) const {
        if (!drawn(axis, slot)) return 0;
        return edges(axis)[static_cast<size_t>(slot) + 1] - edges(axis)[static_cast<size_t>(slot)];
    }
    // A line's slot, or the frozen count when it has none (-1), capped at the last drawn slot.
    int32_t clamped_slot(int32_t axis, int32_t slot, int32_t frozen) const {
        const int32_t last = (axis == 0 ? nc : nr) - 1;
        return std::max(0, std::min(slot < 0 ? frozen : slot, last));
    }

    // Layout of the bands for a client rectangle; the slots are filled by the frame.
    static GridFrame layout(float x, float y, float w, float h, float s, float z, bool headings, bool status_bar,
                            bool panel_visible);
    // Another row-header width, with the name box and the cell area's left edge that follow it.
    void set_row_header_width(float width);

private:
    const std::vector<float>& edges(int32_t axis) const { return axis == 0 ? CE : RE; }
    float origin(int32_t axis) const { return axis == 0 ? L : T; }
    bool drawn(int32_t axis, int32_t slot) const {
        return slot >= 0 && slot < (axis == 0 ? nc : nr) && static_cast<size_t>(slot) + 1 < edges(axis).size();
    }
};

}  // namespace kestova::calc
