// Charts over the grid: the data of a chart read from its sheet, and the drawing of its frame,
// title and one of nine kinds (column, line, pie, bar, area, scatter, doughnut, bubble, radar)
// through the toolkit's canvas. The data are read again at every paint; nothing is cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_compute.h"
#include "kstv_ui.h"
#include "sheet_state.hpp"

namespace kestova::calc {

struct ChartPoint {
    std::string label;
    double value = 0;
};

// One value per data row that holds a number; min and max over the values.
struct ChartSeries {
    std::vector<ChartPoint> points;
    double min = 0, max = 0;
    bool has_negative = false;
};

// A value axis of round steps that holds 0: lo..hi in steps of step.
struct NiceScale {
    double lo = 0, hi = 1, step = 0.25;
};

struct PlotRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The name of a chart kind in the UI language; empty outside 0..8.
const char* chart_kind_name(int32_t kind, bool spanish);

// Reads the chart's range: one point per row whose data cells hold numbers or formulas (their
// sum), labelled by the labels column or by its ordinal. The range is limited to the sheet's used
// cells (max_col, max_row; negative: none), so a whole-sheet or hostile range reads only what
// exists.
ChartSeries extract_chart_series(kstv_sheet* sheet, const Chart& chart, int32_t max_col, int32_t max_row);
// As above, asking the engine for the used bounds.
ChartSeries extract_chart_series(kstv_sheet* sheet, const Chart& chart);

// "%.4f" without trailing zeros (2.5, 3, 0.125); "#NUM!" for a value that is not finite.
std::string chart_value_text(double value);
NiceScale nice_scale(double min, double max);
PlotRect chart_plot_rect(float X, float Y, float W, float H, float s);
uint32_t chart_palette(int32_t index);

// Draws one chart into its frame: the frame's fields times the scale, offset by the origin (ox,
// oy). A frame that is empty or not finite draws nothing. max_col and max_row bound the data read
// as in extract_chart_series; the overload without them asks the engine.
void draw_chart(kstv_canvas* canvas, kstv_sheet* sheet, const Chart& chart, bool selected, float ox, float oy,
                float s, bool spanish, int32_t max_col, int32_t max_row);
void draw_chart(kstv_canvas* canvas, kstv_sheet* sheet, const Chart& chart, bool selected, float ox, float oy,
                float s, bool spanish);

// Whether a window point lies on a chart's delete button (a 16 s square 20 s from the right edge
// and 4 s below the top) or on its resize grip (the 9 s square in the bottom-right corner); the
// chart drawn with origin (view_x, view_y) and scale s, edges included.
bool chart_hit_button(const Chart& chart, float view_x, float view_y, float s, float x, float y);
bool chart_hit_resize(const Chart& chart, float view_x, float view_y, float s, float x, float y);

}  // namespace kestova::calc
