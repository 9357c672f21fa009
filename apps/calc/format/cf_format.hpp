// Conditional formats as the grid paints them: the statistics a rule's range gives, their cache
// between frames, the colour presets, the comparison texts of formula rules and colour blending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kstv_compute.h"
#include "kstv_ui.h"
#include "sheet_state.hpp"

namespace kestova::calc {

// What a rule's range holds: valid when at least one number or formula cell lies in it.
struct CfRuleStats {
    bool valid = false;
    double min = 0, max = 0, average = 0;
    double threshold = 0;  // top N: the N-th largest value; every other kind the N-th smallest
};

// One statistics record per rule, kept while the sheet, its data revision and the rule's kind,
// range, N and formula stay the same.
struct CfRuleCache {
    kstv_sheet* sheet = nullptr;
    uint64_t revision = 0;
    bool filled = false;
    int32_t kind = 0, first_col = 0, first_row = 0, last_col = 0, last_row = 0, n = 0;
    std::string formula;
    CfRuleStats stats;
};

// A colour-scale preset: A and C for two colours, A, B and C for three.
struct CfScalePreset {
    uint32_t a = 0, b = 0, c = 0;
};

// What one rule paints on one cell.
struct CfPaint {
    int32_t what = 0;         // 0 a fill, 1 a data bar, 2 an icon
    uint32_t fill = 0;        // what 0: the fill (0 none); what 1: the bar's background
    uint32_t font_color = 0;  // a highlighting rule's text colour; 0 none
    uint32_t bar = 0;         // what 1: the bar's colour
    double ratio = 0;         // what 1: the bar's share of the cell's width, 0..1
    int32_t level = 0;        // what 2: 0 low, 1 middle, 2 high
    bool circles = false;     // what 2: circles, else arrows
};

// The first `count` lines of a frame's drawn slots.
std::vector<int32_t> drawn_slots(const std::vector<int32_t>& lines, int32_t count);

// The six presets; `count` (when given) receives 6.
const CfScalePreset* cf_scale_presets(size_t* count);

// Bar and background colours of a data bar; an index outside 1..5 takes the first pair.
void cf_bar_colors(int32_t color_index, uint32_t* bar, uint32_t* background);

// Each 8-bit channel moved from a toward b by t, which is kept within 0..1.
uint32_t lerp_color(uint32_t a, uint32_t b, double t);

// Reads a comparison such as ">=5" (blanks around it and one leading "=" allowed). Answers the
// operator: 0 >, 1 >=, 2 <, 3 <=, 4 =, 5 <> or !=; 6 when the text is no comparison, and then
// `number` is left alone.
int32_t parse_cf_comparison(const std::string& text, double* number);

// v against e by the operator; equal is false and not-equal true when either is NaN.
bool cf_compare(int32_t op, double v, double e);

// Icon-set marks of level 0..2 (red, amber, green) in the cell's top-left corner: a circle, or a
// triangle pointing down, right or up. Nothing is drawn when the icon would be below 5 s.
void draw_cf_icon_circle(kstv_canvas* canvas, int32_t level, float left, float top, float cell_height, float s);
void draw_cf_icon_arrow(kstv_canvas* canvas, int32_t level, float left, float top, float cell_height, float s);

}  // namespace kestova::calc
