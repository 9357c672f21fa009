// The conditional-format layer of the grid frame, drawn under the cells: colour scales, data
// bars, icon sets and the highlighting rules, with the statistics each rule's range gives cached
// by the sheet's data revision. Ranges are walked only where the sheet holds cells.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "grid_frame.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

// Turns each conditional-format rule into paint instructions for the cells on screen and carries
// them out on the canvas. paint_cf_overlay and cf_font_colors both go through each_cf_paint, so
// fills and font colours rest on the same rule decisions. That walk takes its range-wide numbers
// from cf_rule_stats, which calls compute_cf_rule_stats again when the sheet, its revision or the
// rule's range, kind, n or formula has changed. Rules run in index order: a later rule's fill is
// painted over an earlier one, while for font colours the first non-zero one stays.
constexpr uint32_t kHighlight = 0x44F8696B;

// Each row holds the colours for the low end, the middle and the high end; a two-colour scale
// reads just the first and last.
constexpr CfScalePreset kPresets[] = {
    {0xFFF8696B, 0xFFFFEB84, 0xFF63BE7B}, {0xFF63BE7B, 0xFFFFEB84, 0xFFF8696B}, {0xFFF8696B, 0xFFFCFCFF, 0xFF5A8AC6},
    {0xFF5A8AC6, 0xFFFCFCFF, 0xFFF8696B}, {0xFFFCFCFF, 0xFFB1C7DE, 0xFF5A8AC6}, {0xFFF8696B, 0xFFFFC77A, 0xFFFCFCFF},
};

// Each row is a bar colour and its background. Both have a low alpha (0x66 and 0x14), and the bar
// is filled on top of the background.
constexpr uint32_t kBars[6][2] = {
    {0x66638EC6, 0x14137E43}, {0x6663BE7B, 0x14137E43}, {0x66F8696B, 0x14808080},
    {0x66FFB44C, 0x14808080}, {0x66B07AD6, 0x14808080}, {0x66808080, 0x14808080},
};

// Indexed by icon level, 0 for the lowest third of the range and 2 for the highest.
constexpr uint32_t kIconColors[3] = {0xFFE53935, 0xFFFFC107, 0xFF4CAF50};

bool is_rule_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The part of a rule's range that can hold cells: the range clipped to the used range.
CellRect rule_walk(const CfRule& rule, const CellRect& used) {
    // A rule that starts past the used range comes out with its last column or row before its
    // first, so callers test empty() before they walk the result.
    return CellRect{std::max(rule.first_col, 0), std::max(rule.first_row, 0), std::min(rule.last_col, used.last_col),
                    std::min(rule.last_row, used.last_row)};
}

// The icon square of a cell, or false when it would be smaller than 5 s.
bool icon_box(float top, float cell_height, float s, float* e, float* y) {
    *e = std::min(cell_height - 6 * s, 12 * s);
    // The side is the cell height less 6 s, at most 12 s: a height of 20 s gives 12 s, 15 s gives
    // 9 s, and below 11 s there is no icon.
    if (*e < 5 * s) return false;
    *y = top + (cell_height - *e) / 2;
    return true;
}

}  // namespace

std::vector<int32_t> drawn_slots(const std::vector<int32_t>& lines, int32_t count) {
    // A negative count has to become 0 before the cast, or it would turn into a huge size_t and
    // let the whole list through. A count of 12 over 10 lines gives 10.
    const size_t n = std::min(lines.size(), static_cast<size_t>(std::max(count, 0)));
    return std::vector<int32_t>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
}

// The array is static, so the pointer stays good for the whole run and the caller must not free
// it. The count may be left out with a null pointer.
const CfScalePreset* cf_scale_presets(size_t* count) {
    if (count != nullptr) *count = std::size(kPresets);
    return kPresets;
}

void cf_bar_colors(int32_t color_index, uint32_t* bar, uint32_t* background) {
    // Indexes 1 to 5 pick their own row; 0, negative and larger ones fall back to row 0, so the
    // table is never read out of bounds.
    const size_t i = color_index >= 1 && color_index <= 5 ? static_cast<size_t>(color_index) : 0;
    if (bar != nullptr) *bar = kBars[i][0];
    if (background != nullptr) *background = kBars[i][1];
}

uint32_t lerp_color(uint32_t a, uint32_t b, double t) {
    if (!(t >= 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    uint32_t out = 0;
    // Starts at shift 24, so alpha is blended like the three colour channels.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Adding 0.5 before the cast rounds to the nearest value: from 0xF8 (248) to 0x63 (99) at
        // t = 0.5 gives 173.5, then 174.
        const int v = static_cast<int>((cb - ca) * t + ca + 0.5);
        out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    return out;
}

// Returns the operator code that cf_compare takes, or 6 when the text is no comparison; on 6 the
// caller's number is left unchanged.
int32_t parse_cf_comparison(const std::string& text, double* number) {
    size_t b = 0, e = text.size();
    while (b < e && is_rule_blank(text[b])) ++b;
    while (e > b && is_rule_blank(text[e - 1])) --e;
    // One leading '=' is taken as the formula sign, so "=>=10" reads as >= 10 and "==5" as equal
    // to 5.
    if (b < e && text[b] == '=') ++b;
    int32_t op = 6;
    auto next_is = [&](const char* two) { return e - b >= 2 && text[b] == two[0] && text[b + 1] == two[1]; };
    // The two-character operators must be tried first; otherwise ">=10" would match '>' and leave
    // "=10" to be parsed as the number.
    if (next_is(">=")) op = 1, b += 2;
    else if (next_is("<=")) op = 3, b += 2;
    else if (next_is("<>") || next_is("!=")) op = 5, b += 2;
    else if (b < e && text[b] == '>') op = 0, ++b;
    else if (b < e && text[b] == '<') op = 2, ++b;
    else if (b < e && text[b] == '=') op = 4, ++b;
    if (op == 6) return 6;
    double v = 0;
    if (!parse_number(text.substr(b, e - b), &v)) return 6;
    if (number != nullptr) *number = v;
    return op;
}

// Equality is exact, with no tolerance, so a computed 0.1 + 0.2 does not match 0.3. Code 6 and
// unknown codes match nothing.
bool cf_compare(int32_t op, double v, double e) {
    switch (op) {
        case 0: return v > e;
        case 1: return v >= e;
        case 2: return v < e;
        case 3: return v <= e;
        case 4: return v == e;
        case 5: return !(v == e);
        default: return false;
    }
}

CfRuleStats CellGrid::compute_cf_rule_stats(const CfRule& rule) const {
    CfRuleStats stats;
    if (sheet == nullptr) return stats;
    const CellRect walk = rule_walk(rule, used_rect());
    if (walk.empty()) return stats;
    std::vector<double> values;
    double sum = 0;
    walk_used_cells(sheet, walk, [&](int32_t c, int32_t r) {
        const int32_t kind = kstv_sheet_cell_kind(sheet, c, r);
        // Kinds 1 and 3 are the numeric ones, as in cell_is_numeric. Other cells are left out of
        // the count too, so they do not pull the average down.
        if (kind != 1 && kind != 3) return;
        const double v = kstv_sheet_cell_number(sheet, c, r);
        // The first number seeds both ends, so the struct's starting values cannot end up as the
        // minimum or maximum.
        if (values.empty()) stats.min = stats.max = v;
        stats.min = std::min(stats.min, v);
        stats.max = std::max(stats.max, v);
        sum += v;
        values.push_back(v);
    });
    // Returning before valid is set lets callers tell a range without numbers from one whose
    // numbers are all 0; it also avoids a division by zero.
    if (values.empty()) return stats;
    stats.valid = true;
    stats.average = sum / static_cast<double>(values.size());
    if (rule.kind == 5 || rule.kind == 6) {
        // An n below 1 means 10, and n is cut to the number of values. As values is not empty
        // here, k is at least 1 and the index below stays in range.
        const size_t k = std::min(static_cast<size_t>(rule.n < 1 ? 10 : rule.n), values.size());
        // Kind 5 wants the k-th largest and kind 6 the k-th smallest value. With 8 values and n =
        // 3, the index is 5 for the top three and 2 for the bottom three.
        const size_t at = rule.kind == 5 ? values.size() - k : k - 1;
        // Puts just this one element in its sorted place, which is cheaper than a full sort; the
        // order of values is lost, but nothing later needs it.
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
        stats.threshold = values[at];
    }
    return stats;
}

// Computes afresh without touching cf_cache, which is why it can be const. Returns false and
// leaves both outputs alone when the range has no numbers; either pointer may be null.
bool CellGrid::cf_range_min_max(const CfRule& rule, double* min, double* max) const {
    CfRule plain = rule;
    plain.kind = 0;  // no threshold needed
    const CfRuleStats stats = compute_cf_rule_stats(plain);
    if (!stats.valid) return false;
    if (min != nullptr) *min = stats.min;
    if (max != nullptr) *max = stats.max;
    return true;
}

// The returned reference points into cf_cache, so it must not be kept across a change in the
// number of rules, which resizes the vector.
const CfRuleStats& CellGrid::cf_rule_stats(size_t index, const CfRule& rule) {
    if (cf_cache.size() != cf_rules.size()) cf_cache.resize(cf_rules.size());
    if (index >= cf_cache.size()) cf_cache.resize(index + 1);
    CfRuleCache& entry = cf_cache[index];
    const uint64_t revision = sheet != nullptr ? kstv_sheet_data_revision(sheet) : 0;
    // The entry is matched by content and not just by index, so an edited or reordered rule is
    // recomputed. The sheet is compared as well, since two sheets may have the same revision.
    // Colours and rule.value are not part of the key because the statistics do not depend on them.
    const bool fresh = entry.filled && entry.sheet == sheet && entry.revision == revision && entry.kind == rule.kind &&
                       entry.first_col == rule.first_col && entry.first_row == rule.first_row &&
                       entry.last_col == rule.last_col && entry.last_row == rule.last_row && entry.n == rule.n &&
                       entry.formula == rule.formula;
    if (!fresh) {
        entry.sheet = sheet;
        entry.revision = revision;
        entry.kind = rule.kind;
        entry.first_col = rule.first_col;
        entry.first_row = rule.first_row;
        entry.last_col = rule.last_col;
        entry.last_row = rule.last_row;
        entry.n = rule.n;
        entry.formula = rule.formula;
        entry.stats = compute_cf_rule_stats(rule);
        entry.filled = true;
    }
    return entry.stats;
}

void draw_cf_icon_circle(kstv_canvas* canvas, int32_t level, float left, float top, float cell_height, float s) {
    float e = 0, y = 0;
    if (!icon_box(top, cell_height, s, &e, &y)) return;
    // Clamping keeps a level outside 0 to 2 from reading past the three colours.
    const uint32_t color = kIconColors[std::clamp(level, 0, 2)];
    kstv_canvas_draw_ellipse(canvas, left + 3 * s, y, e, e, color, 0, 0, 1);
}

void draw_cf_icon_arrow(kstv_canvas* canvas, int32_t level, float left, float top, float cell_height, float s) {
    float e = 0, y = 0;
    if (!icon_box(top, cell_height, s, &e, &y)) return;
    level = std::clamp(level, 0, 2);
    const float x = left + 3 * s;
    float pts[6];
    // The triangle points up for level 2, right for level 1 and down for level 0; y grows
    // downwards, so y is the top edge of the icon square.
    if (level == 2) {
        const float p[6] = {x + e / 2, y, x + e, y + e, x, y + e};
        std::copy(p, p + 6, pts);
    } else if (level == 1) {
        const float p[6] = {x, y, x + e, y + e / 2, x, y + e};
        std::copy(p, p + 6, pts);
    } else {
        const float p[6] = {x, y, x + e, y, x + e / 2, y + e};
        std::copy(p, p + 6, pts);
    }
    kstv_canvas_draw_polygon(canvas, pts, 3, 1, kIconColors[level], 0, 0, 1);
}

// Calls paint with positions in cols and rows, not with sheet columns and rows. A cell matched by
// several rules is reported once for each of them, in rule order.
void CellGrid::each_cf_paint(const std::vector<int32_t>& cols, const std::vector<int32_t>& rows,
                             const std::function<void(size_t, size_t, const CfPaint&)>& paint) {
    if (sheet == nullptr || cf_rules.empty()) return;
    if (cf_cache.size() != cf_rules.size()) cf_cache.resize(cf_rules.size());
    const CellRect used = used_rect();
    for (size_t index = 0; index < cf_rules.size(); ++index) {
        const CfRule& rule = cf_rules[index];
        // A file's rule fills in its own colour; one with only a font colour fills nothing.
        const uint32_t highlight_fill =
            rule.fill != 0 ? rule.fill | 0xFF000000u : (rule.font_color != 0 ? 0u : kHighlight);
        // Setting the top byte makes the colour opaque, while 0 must stay 0 because it means that
        // the rule has no font colour.
        const uint32_t highlight_font = rule.font_color != 0 ? rule.font_color | 0xFF000000u : 0u;
        const CfRuleStats& stats = cf_rule_stats(index, rule);
        const int32_t kind = rule.kind;
        // Kinds 3, 9 and 10 compare with a fixed value, the shown texts or the formula's operand,
        // so they can run without statistics; the others have nothing to measure against.
        if (!stats.valid && kind != 3 && kind != 9 && kind != 10) continue;

        // The given columns and rows inside the rule's range.
        std::vector<size_t> slot_cols, slot_rows;
        // Keeps positions rather than column numbers, because the callback uses them to index the
        // frame's edges or its own result.
        for (size_t j = 0; j < cols.size(); ++j)
            if (cols[j] >= rule.first_col && cols[j] <= rule.last_col) slot_cols.push_back(j);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] >= rule.first_row && rows[i] <= rule.last_row) slot_rows.push_back(i);
        // Leaving here, before the duplicate count, saves a walk over the range for a rule that is
        // out of view.
        if (slot_cols.empty() || slot_rows.empty()) continue;

        // Duplicate values count the shown texts of the part of the range that holds cells.
        std::unordered_map<std::string, int32_t> counts;
        // Counts the whole used part of the range, not just the drawn cells, so a value whose twin
        // is scrolled out of view is still marked. Numbers that differ but show the same text
        // count as duplicates.
        if (kind == 9) {
            const CellRect walk = rule_walk(rule, used);
            for (int32_t r = walk.first_row; !walk.empty() && r <= walk.last_row; ++r)
                for (int32_t c = walk.first_col; c <= walk.last_col; ++c) {
                    if (kstv_sheet_cell_kind(sheet, c, r) == 0) continue;
                    std::string text = cell_display_text(c, r);
                    if (!text.empty()) ++counts[std::move(text)];
                }
        }
        double operand = 0;
        int32_t op = 6;
        if (kind == 10) {
            op = parse_cf_comparison(rule.formula, &operand);
            if (op == 6) continue;
        }
        const size_t preset = rule.color_index >= 1 && rule.color_index <= 5 ? static_cast<size_t>(rule.color_index) : 0;
        // The rule's own three colours win over the preset; the preset index follows the same
        // fallback to 0 as cf_bar_colors.
        const CfScalePreset colors = rule.has_scale_colors()
                                         ? CfScalePreset{rule.scale_low, rule.scale_mid, rule.scale_high}
                                         : kPresets[preset];
        uint32_t bar = 0, background = 0;
        cf_bar_colors(rule.color_index, &bar, &background);
        const double span = stats.max - stats.min;
        CfPaint highlighted;
        highlighted.fill = highlight_fill;
        highlighted.font_color = highlight_font;

        for (size_t j : slot_cols) {
            const int32_t c = cols[j];
            for (size_t i : slot_rows) {
                const int32_t r = rows[i];
                if (c > used.last_col || r > used.last_row) continue;  // nothing there
                const int32_t cell_kind = kstv_sheet_cell_kind(sheet, c, r);
                // Must come before the numeric test below, since text cells can be duplicates too.
                if (kind == 9) {
                    if (cell_kind == 0) continue;
                    const auto it = counts.find(cell_display_text(c, r));
                    if (it != counts.end() && it->second > 1) paint(j, i, highlighted);
                    continue;
                }
                if (cell_kind != 1 && cell_kind != 3) continue;
                const double v = kstv_sheet_cell_number(sheet, c, r);
                // The value's place between minimum and maximum: with 10 and 50, a 20 gives 0.25.
                // When all values are equal the span is 0, and 1.0 stands in for the division,
                // giving the high colour or the top icon.
                const double d = span > 0 ? (v - stats.min) / span : 1.0;
                bool highlight = false;
                CfPaint out;
                switch (kind) {
                    case 0:
                        out.fill = lerp_color(colors.a, colors.c, d);
                        paint(j, i, out);
                        break;
                    case 4:
                        // Each half of the scale is stretched to 0..1: d = 0.25 is halfway from a
                        // to b, 0.75 halfway from b to c, and 0.5 is exactly b.
                        out.fill = d <= 0.5 ? lerp_color(colors.a, colors.b, 2 * d) : lerp_color(colors.b, colors.c, 2 * (d - 0.5));
                        paint(j, i, out);
                        break;
                    case 1:
                        out.what = 1;
                        // Bars are measured from zero, not from the minimum: with a maximum of
                        // 200, a 50 gives 0.25. Zero and negative values get 0, which leaves just
                        // the background.
                        out.ratio = stats.max > 0 && v > 0 ? std::clamp(v / stats.max, 0.0, 1.0) : 0.0;
                        out.fill = background;
                        out.bar = bar;
                        paint(j, i, out);
                        break;
                    case 2:
                        out.what = 2;
                        // Splits the span into thirds: with a minimum of 0 and a maximum of 90, 60
                        // gets level 2, 30 level 1 and 29 level 0.
                        out.level = d >= 2.0 / 3.0 ? 2 : d >= 1.0 / 3.0 ? 1 : 0;
                        out.circles = rule.n == 1;
                        paint(j, i, out);
                        break;
                    case 3: highlight = v > rule.value; break;
                    // Values equal to the threshold count as well, so ties can mark more than n
                    // cells.
                    case 5: highlight = v >= stats.threshold; break;
                    case 6: highlight = v <= stats.threshold; break;
                    case 7: highlight = v > stats.average; break;
                    case 8: highlight = v < stats.average; break;
                    case 10: highlight = cf_compare(op, v, operand); break;
                    default: break;
                }
                if (highlight) paint(j, i, highlighted);
            }
        }
    }
}

// Gives one colour per cell, row after row, with 0 where no rule sets one. The result is empty
// when no rule has a font colour, so a caller must check that before indexing.
std::vector<uint32_t> CellGrid::cf_font_colors(const std::vector<int32_t>& cols, const std::vector<int32_t>& rows) {
    std::vector<uint32_t> out;
    if (!std::any_of(cf_rules.begin(), cf_rules.end(), [](const CfRule& r) { return r.font_color != 0; })) return out;
    out.assign(cols.size() * rows.size(), 0);
    each_cf_paint(cols, rows, [&](size_t j, size_t i, const CfPaint& p) {
        // With 5 columns, the cell at column position 3 and row position 2 is element 13.
        uint32_t& color = out[i * cols.size() + j];
        if (color == 0) color = p.font_color;
    });
    return out;
}

void CellGrid::paint_cf_overlay(kstv_canvas* canvas, const GridFrame& f) {
    if (sheet == nullptr || cf_rules.empty()) return;
    const float s = f.s;
    const std::vector<int32_t> cols = drawn_slots(f.cols, f.nc), rows = drawn_slots(f.rows, f.nr);
    each_cf_paint(cols, rows, [&](size_t j, size_t i, const CfPaint& p) {
        const float left = f.L + f.CE[j];
        // Reads the edge after the slot too, so CE needs one entry more than the drawn columns,
        // and RE one more than the drawn rows.
        const float cw = f.CE[j + 1] - f.CE[j];
        const float top = f.T + f.RE[i];
        const float rh = f.RE[i + 1] - f.RE[i];
        if (p.what == 0) {
            // A fill of 0 comes from a rule with just a font colour. Taking s off both sizes
            // leaves a strip along the right and bottom edges unpainted.
            if (p.fill != 0) kstv_canvas_fill_rect(canvas, left, top, cw - s, rh - s, p.fill);
        } else if (p.what == 1) {
            kstv_canvas_fill_rect(canvas, left, top, cw - s, rh - s, p.fill);
            float width = static_cast<float>(p.ratio) * (cw - s);
            // Small positive values still get a visible bar: 1% of a 100 s width would be 1 s and
            // is raised to 2 s. A ratio of 0 gets none.
            if (p.ratio > 0) width = std::max(width, 2 * s);
            if (width > 0) kstv_canvas_fill_rect(canvas, left, top, width, rh - s, p.bar);
        } else if (p.circles) {
            draw_cf_icon_circle(canvas, p.level, left, top, rh, s);
        } else {
            draw_cf_icon_arrow(canvas, p.level, left, top, rh, s);
        }
    });
}

}  // namespace kestova::calc
