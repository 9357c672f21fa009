// Chart data and drawing: the series read from the sheet at every paint, the round-step value
// axis, and the frame, title and kind drawers over the canvas.
#include "chart_render.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "text_helpers.hpp"
#include "sheet_look.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Colours are 0xAARRGGBB with opacity in the top byte: 0x22 gives the shadow about 13 percent.
constexpr uint32_t kShadow = 0x22000000, kFrameFill = 0xFFFFFFFF, kFrameBorder = 0xFFB7B7B7;
constexpr uint32_t kTitleText = 0xFF1A1A1A, kAxisText = 0xFF5A5A5A, kGridLine = 0xFFE6E6E6;
constexpr uint32_t kAxis = 0xFF8A8A8A, kZeroLine = 0xFF9A9A9A, kSeries = 0xFF4472C4;
// The two fills are the series colour at lower opacity, so the grid lines show through them.
constexpr uint32_t kAreaFill = 0x554472C4, kRadarFill = 0x444472C4, kLegendText = 0xFF3A3A3A;
// The ticks of a sane scale number 3 to 12; the cap only bounds a degenerate one.
constexpr int kMaxTicks = 64;

struct ChartMetrics {
    float ascent = 0, descent = 0;
};

// Ascent and descent at a size, 0.8 and 0.25 of it when the canvas gives none.
ChartMetrics metrics_at(kstv_canvas* canvas, float size) {
    ChartMetrics m{0.8f * size, 0.25f * size};
    kstv_canvas_font_metrics(canvas, size, &m.ascent, &m.descent);
    return m;
}

// x is the middle of the text and y its baseline. To centre text on a height, callers add (ascent
// - descent) / 2: at size 10 with the fallback metrics that is (8 - 2.5) / 2 = 2.75 downwards.
void draw_text_centered(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size,
                        uint32_t color) {
    if (text.empty()) return;
    const float tw = kstv_canvas_measure_text(canvas, text.c_str(), -1, size);
    kstv_canvas_draw_text(canvas, text.c_str(), -1, x - tw / 2, baseline, size, color);
}

// x is the right edge of the text, so labels beside the value axis end at the same distance from
// it, whatever their width.
void draw_text_right(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size,
                     uint32_t color) {
    if (text.empty()) return;
    const float tw = kstv_canvas_measure_text(canvas, text.c_str(), -1, size);
    kstv_canvas_draw_text(canvas, text.c_str(), -1, x - tw, baseline, size, color);
}

// Turns centre and radius into the bounding box the canvas takes. Callers pass 0, a fully
// transparent colour, to leave out the fill or the outline.
void circle(kstv_canvas* canvas, float cx, float cy, float r, uint32_t fill, uint32_t stroke, float width) {
    kstv_canvas_draw_ellipse(canvas, cx - r, cy - r, 2 * r, 2 * r, fill, stroke, width, 1);
}

// What every kind drawer works with.
struct ChartContext {
    // Holds references to the series and the chart, so it must not outlive the draw_chart call
    // that builds it.
    kstv_canvas* canvas;
    const ChartSeries& series;
    const Chart& chart;
    // The frame is in canvas units with the zoom already applied; s is that zoom, for margins and
    // line widths, and F the size of the label text.
    float X, Y, W, H, s, F;
};

// The value axis as the plot kinds share it: the scale, a position per value and per category.
struct ValueAxis {
    NiceScale scale;
    double range = 1;
    PlotRect plot;
    // The space one category takes along its axis: a width for upright charts, a height for bars.
    float slot = 0;

    // Canvas y grows downwards, so scale.lo lands on the bottom edge. With a scale of 0 to 100 and
    // a plot at y 22 with height 190, the value 25 gives 22 + 190 - 47.5 = 164.5.
    float y_of(double v) const {
        return plot.y + plot.height - static_cast<float>((v - scale.lo) / range) * plot.height;
    }
    float x_of(double v) const { return plot.x + static_cast<float>((v - scale.lo) / range) * plot.width; }
    // The half puts a mark in the middle of its slot: four points over a width of 300 have slots
    // of 75 and centres at 37.5, 112.5, 187.5 and 262.5 from the left edge.
    float cx(size_t i) const { return plot.x + (static_cast<float>(i) + 0.5f) * slot; }
    float cy(size_t i) const { return plot.y + (static_cast<float>(i) + 0.5f) * slot; }
};

// The series must have at least one point, as the slot is divided by their number; draw_chart
// handles an empty series before it calls a drawer.
ValueAxis make_axis(const ChartContext& c, bool horizontal) {
    ValueAxis a;
    a.scale = nice_scale(c.series.min, c.series.max);
    a.range = a.scale.hi - a.scale.lo;
    // The negated test also catches a range that is not a number, so y_of and x_of have a positive
    // divisor.
    if (!(a.range > 0)) a.range = 1;
    a.plot = chart_plot_rect(c.X, c.Y, c.W, c.H, c.s);
    const float n = static_cast<float>(c.series.points.size());
    a.slot = (horizontal ? a.plot.height : a.plot.width) / n;
    return a;
}

// Ticks lo, lo + step, ... up to hi (half a step of slack for rounding).
template <class Fn>
void for_each_tick(const NiceScale& scale, Fn fn) {
    // Multiplying by i keeps rounding errors from adding up. For lo = -50, hi = 100 and step = 50
    // the ticks are -50, 0, 50 and 100; 150 exceeds the limit of 125 and ends the loop.
    for (int i = 0; i < kMaxTicks; ++i) {
        const double t = scale.lo + i * scale.step;
        if (!(t <= scale.hi + scale.step / 2)) break;
        fn(t);
    }
}

// Must run before the marks of a chart are drawn, so that they lie over the grid lines.
void draw_vertical_axis(const ChartContext& c, const ValueAxis& a) {
    const float s = c.s;
    const ChartMetrics m = metrics_at(c.canvas, c.F);
    const PlotRect& p = a.plot;
    for_each_tick(a.scale, [&](double t) {
        const float y = a.y_of(t);
        kstv_canvas_draw_line(c.canvas, p.x, y, p.x + p.width, y, kGridLine, s, 1);
        draw_text_right(c.canvas, chart_value_text(t), p.x - 4 * s, y + (m.ascent - m.descent) / 2, c.F, kAxisText);
    });
    kstv_canvas_draw_line(c.canvas, p.x, p.y, p.x, p.y + p.height, kAxis, s, 1);
    kstv_canvas_draw_line(c.canvas, p.x, p.y + p.height, p.x + p.width, p.y + p.height, kAxis, s, 1);
    // Without negative values nice_scale starts at 0, and the bottom axis is already the zero
    // line.
    if (c.series.has_negative) {
        const float y0 = a.y_of(0);
        kstv_canvas_draw_line(c.canvas, p.x, y0, p.x + p.width, y0, kZeroLine, s, 1);
    }
    // Puts the category labels just below the plot, in the bottom margin that chart_plot_rect
    // leaves free.
    const float label_y = p.y + p.height + (m.ascent - m.descent) + 3 * s;
    for (size_t i = 0; i < c.series.points.size(); ++i)
        draw_text_centered(c.canvas, c.series.points[i].label, a.cx(i), label_y, c.F, kAxisText);
}

void draw_column_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, false);
    draw_vertical_axis(c, a);
    // Columns start at the zero line, not at the bottom of the plot. They take 64 percent of the
    // slot; the rest is the gap between neighbours.
    const float y0 = a.y_of(0), bw = 0.64f * a.slot;
    for (size_t i = 0; i < c.series.points.size(); ++i) {
        const float yv = a.y_of(c.series.points[i].value);
        // The smaller y is the top, so a positive value rises from the zero line and a negative
        // one hangs from it. The minimum height of 1 keeps a zero value visible.
        kstv_canvas_fill_rect(c.canvas, a.cx(i) - bw / 2, std::min(y0, yv), bw, std::max(std::fabs(yv - y0), 1.0f),
                              chart_palette(static_cast<int32_t>(i)));
    }
}

void draw_series_line(const ChartContext& c, const ValueAxis& a) {
    const auto& pts = c.series.points;
    // Starts at the second point, joining each to the one before; a single point gets a marker and
    // no line.
    for (size_t i = 1; i < pts.size(); ++i)
        kstv_canvas_draw_line(c.canvas, a.cx(i - 1), a.y_of(pts[i - 1].value), a.cx(i), a.y_of(pts[i].value), kSeries,
                              2 * c.s, 1);
    // The markers come in a second pass, so that they cover the joints of the line.
    for (size_t i = 0; i < pts.size(); ++i) circle(c.canvas, a.cx(i), a.y_of(pts[i].value), 3 * c.s, kSeries, kWhite, c.s);
}

void draw_line_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, false);
    draw_vertical_axis(c, a);
    draw_series_line(c, a);
}

void draw_area_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, false);
    draw_vertical_axis(c, a);
    const auto& pts = c.series.points;
    // If no path can be made, the fill is left out and the line is still drawn.
    if (kstv_path* path = kstv_path_create()) {
        const float y0 = a.y_of(0);
        // The outline starts on the zero line below the first point and returns to it at the last,
        // so the closing edge runs along zero and negative stretches are filled up to it.
        kstv_path_move_to(path, a.plot.x + a.slot / 2, y0);
        for (size_t i = 0; i < pts.size(); ++i) kstv_path_line_to(path, a.cx(i), a.y_of(pts[i].value));
        kstv_path_line_to(path, a.cx(pts.size() - 1), y0);
        kstv_path_close(path);
        kstv_canvas_fill_path(c.canvas, path, kAreaFill, 1);
        kstv_path_destroy(path);
    }
    draw_series_line(c, a);
}

void draw_scatter_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, false);
    draw_vertical_axis(c, a);
    for (size_t i = 0; i < c.series.points.size(); ++i) {
        const uint32_t colour = chart_palette(static_cast<int32_t>(i));
        // The horizontal place is the position of the point in the series; its label plays no part
        // in it.
        circle(c.canvas, a.cx(i), a.y_of(c.series.points[i].value), 4 * c.s, colour, colour, c.s);
    }
}

void draw_bubble_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, false);
    draw_vertical_axis(c, a);
    double m = 0;
    for (const ChartPoint& p : c.series.points) m = std::max(m, std::fabs(p.value));
    // When all values are zero, this avoids dividing zero by zero in the radius.
    if (!(m > 0)) m = 1;
    // The largest radius is limited by the plot height and by the slot width, but is at least 6 *
    // s, which keeps it above the base radius of 3 * s.
    const float rmax = std::max(std::min(0.18f * a.plot.height, 0.45f * a.slot), 6 * c.s);
    for (size_t i = 0; i < c.series.points.size(); ++i) {
        const double v = c.series.points[i].value;
        // The square root makes the area of a bubble, rather than its radius, roughly follow the
        // size of the value. With s = 1, rmax = 23 and m = 100, the value 25 gives 3 + 0.5 * 20 =
        // 13. The sign shows only in the position.
        const float r = 3 * c.s + static_cast<float>(std::sqrt(std::fabs(v) / m)) * (rmax - 3 * c.s);
        const uint32_t colour = chart_palette(static_cast<int32_t>(i));
        // The fill keeps the hue at 40 percent opacity, so overlapping bubbles remain visible,
        // while the outline is opaque.
        circle(c.canvas, a.cx(i), a.y_of(v), r, colour, (colour & 0x00FFFFFFu) | 0x66000000u, 1.5f * c.s);
    }
}

// The upright chart with its axes swapped: values run along x through x_of, and categories go down
// the left side, the first at the top.
void draw_bar_chart(const ChartContext& c) {
    const ValueAxis a = make_axis(c, true);
    const float s = c.s;
    const ChartMetrics m = metrics_at(c.canvas, c.F);
    const PlotRect& p = a.plot;
    const float tick_y = p.y + p.height + (m.ascent - m.descent) + 3 * s;
    for_each_tick(a.scale, [&](double t) {
        const float x = a.x_of(t);
        kstv_canvas_draw_line(c.canvas, x, p.y, x, p.y + p.height, kGridLine, s, 1);
        draw_text_centered(c.canvas, chart_value_text(t), x, tick_y, c.F, kAxisText);
    });
    kstv_canvas_draw_line(c.canvas, p.x, p.y, p.x, p.y + p.height, kAxis, s, 1);
    kstv_canvas_draw_line(c.canvas, p.x, p.y + p.height, p.x + p.width, p.y + p.height, kAxis, s, 1);
    const float x0 = a.x_of(0);
    if (c.series.has_negative) kstv_canvas_draw_line(c.canvas, x0, p.y, x0, p.y + p.height, kZeroLine, s, 1);
    const float bh = 0.64f * a.slot;
    for (size_t i = 0; i < c.series.points.size(); ++i) {
        const float xv = a.x_of(c.series.points[i].value);
        // The smaller x is the left edge, so negative bars extend left from the zero line; a zero
        // value is still 1 wide.
        kstv_canvas_fill_rect(c.canvas, std::min(x0, xv), a.cy(i) - bh / 2, std::max(std::fabs(xv - x0), 1.0f), bh,
                              chart_palette(static_cast<int32_t>(i)));
        draw_text_right(c.canvas, c.series.points[i].label, p.x - 4 * s, a.cy(i) + (m.ascent - m.descent) / 2, c.F,
                        kAxisText);
    }
}

void draw_pie_chart(const ChartContext& c, bool doughnut) {
    const float s = c.s, X = c.X, Y = c.Y, W = c.W, H = c.H;
    // Sums only the positive values. The slice loop skips the others by the same test, so the
    // shares add up to the full circle.
    double total = 0;
    for (const ChartPoint& p : c.series.points)
        if (p.value > 0) total += p.value;
    // The legend takes its width from the circle. In a 360 by 240 frame at s = 1 it gets 120,
    // leaving 220 by 208 for the circle, whose radius is then 208 / 2 - 4 = 100.
    const float legend_w = c.chart.show_legend ? std::min(120 * s, 0.4f * W) : 0.0f;
    const float aw = W - 20 * s - legend_w, ah = H - 22 * s - 10 * s;
    const float cx = X + 10 * s + aw / 2, cy = Y + 22 * s + ah / 2;
    const float R = std::max(std::min(aw, ah) / 2 - 4 * s, 4.0f);
    // With no positive value, or a sum that overflowed, no share can be computed; an empty circle
    // is drawn instead.
    if (!(total > 0) || !std::isfinite(total)) {
        circle(c.canvas, cx, cy, R, 0, kAxis, s);
        return;
    }
    const ChartMetrics m = metrics_at(c.canvas, c.F);
    const double tau = 2 * std::numbers::pi;
    // Starts at twelve o'clock; as y grows downwards, rising angles go clockwise.
    double angle = -std::numbers::pi / 2;
    float legend_y = Y + 22 * s;
    const float legend_x = X + W - legend_w + 5 * s;
    for (size_t j = 0; j < c.series.points.size(); ++j) {
        const double v = c.series.points[j].value;
        if (!(v > 0)) continue;
        const double share = v / total, sweep = share * tau;
        // The colour goes by the index in the series, skipped points included, so a point has the
        // same colour here as in a column chart.
        const uint32_t colour = chart_palette(static_cast<int32_t>(j));
        // The arc is approximated by straight pieces, 64 for a full circle: a quarter gets 16, and
        // the thinnest slice still gets 2.
        const int k = std::clamp(static_cast<int>(std::ceil(share * 64)), 2, 64);
        if (kstv_path* path = kstv_path_create()) {
            kstv_path_move_to(path, cx, cy);
            // The loop includes k, so the last point lies on the end of the arc, where the next
            // slice begins. Closing the path returns to the centre.
            for (int i = 0; i <= k; ++i) {
                const double a = angle + sweep * i / k;
                kstv_path_line_to(path, cx + static_cast<float>(std::cos(a)) * R, cy + static_cast<float>(std::sin(a)) * R);
            }
            kstv_path_close(path);
            kstv_canvas_fill_path(c.canvas, path, colour, 1);
            kstv_canvas_stroke_path(c.canvas, path, kWhite, s, 0, 1, 1);
            kstv_path_destroy(path);
        }
        const double mid = angle + sweep / 2;
        char percent[32];
        // Each percentage is rounded by itself, so the sum may miss 100: three equal values show
        // 33% each.
        std::snprintf(percent, sizeof percent, "%.0f%%", share * 100);
        draw_text_centered(c.canvas, percent, cx + static_cast<float>(std::cos(mid)) * 0.62f * R,
                           cy + static_cast<float>(std::sin(mid)) * 0.62f * R + (m.ascent - m.descent) / 2, c.F, kWhite);
        // Only drawn slices get a legend row. Rows that run past the bottom of the frame are cut
        // by the clip set in draw_chart.
        if (c.chart.show_legend) {
            kstv_canvas_fill_rect(c.canvas, legend_x, legend_y, c.F, c.F, colour);
            const std::string& label = c.series.points[j].label;
            kstv_canvas_draw_text(c.canvas, label.c_str(), -1, legend_x + c.F + 4 * s, legend_y + m.ascent, c.F,
                                  kLegendText);
            legend_y += c.F + 4 * s;
        }
        angle += sweep;
    }
    // The hole is a white disc laid over the finished slices, so it must come after the loop.
    if (doughnut) circle(c.canvas, cx, cy, 0.55f * R, kWhite, 0, 0);
}

void draw_radar_chart(const ChartContext& c) {
    const auto& pts = c.series.points;
    if (pts.empty()) return;
    const float s = c.s;
    // The centre stands for scale.lo, which is below zero when there are negative values: on a
    // scale from -50 to 100, zero lies a third of the way out.
    const NiceScale scale = nice_scale(c.series.min, c.series.max);
    double range = scale.hi - scale.lo;
    if (!(range > 0)) range = 1;
    const float ah = c.H - 22 * s - 8 * s, aw = c.W - 16 * s;
    // The 16 * s taken off leaves room for the labels around the rim; the minimum of 8 keeps a
    // tiny chart from getting a negative radius.
    const float R = std::max(std::min(aw, ah) / 2 - 16 * s, 8.0f);
    const float cx = c.X + 8 * s + aw / 2, cy = c.Y + 22 * s + ah / 2;
    const size_t n = pts.size();
    // Spreads the points evenly, clockwise from the top: with four points the spokes go up, right,
    // down and left.
    auto spoke = [&](size_t i) { return static_cast<double>(i) * 2 * std::numbers::pi / static_cast<double>(n) - std::numbers::pi / 2; };
    // The clamp keeps rounding from pushing a point beyond the rim or through the centre.
    auto radius_of = [&](double v) { return static_cast<float>(std::clamp((v - scale.lo) / range, 0.0, 1.0)) * R; };
    const ChartMetrics m = metrics_at(c.canvas, c.F);
    for_each_tick(scale, [&](double t) {
        const float r = radius_of(t);
        // The tick at the centre has no ring and no label. The return leaves only this tick; the
        // following ones are still drawn.
        if (!(r > 0.5f)) return;
        if (kstv_path* path = kstv_path_create()) {
            for (size_t i = 0; i < n; ++i) {
                const float px = cx + static_cast<float>(std::cos(spoke(i))) * r;
                const float py = cy + static_cast<float>(std::sin(spoke(i))) * r;
                if (i == 0) kstv_path_move_to(path, px, py);
                else kstv_path_line_to(path, px, py);
            }
            kstv_path_close(path);
            kstv_canvas_stroke_path(c.canvas, path, kGridLine, s, 0, 1, 1);
            kstv_path_destroy(path);
        }
        // The tick values stand along the upward spoke, just above their rings and slightly to the
        // right of the line.
        draw_text_centered(c.canvas, chart_value_text(t), cx + 2 * s, cy - r - s, 0.9f * c.F, kAxisText);
    });
    for (size_t i = 0; i < n; ++i) {
        const float ux = static_cast<float>(std::cos(spoke(i))), uy = static_cast<float>(std::sin(spoke(i)));
        kstv_canvas_draw_line(c.canvas, cx, cy, cx + ux * R, cy + uy * R, kAxis, s, 1);
        draw_text_centered(c.canvas, pts[i].label, cx + ux * (R + 10 * s),
                           cy + uy * (R + 10 * s) + (m.ascent - m.descent) / 2, c.F, kAxisText);
    }
    // Holds x and y in turn, two floats per point, while the polygon call takes the number of
    // points. The markers reuse the same coordinates, so they sit on the corners.
    std::vector<float> poly;
    poly.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const float r = radius_of(pts[i].value);
        poly.push_back(cx + static_cast<float>(std::cos(spoke(i))) * r);
        poly.push_back(cy + static_cast<float>(std::sin(spoke(i))) * r);
    }
    kstv_canvas_draw_polygon(c.canvas, poly.data(), static_cast<int32_t>(n), 1, kRadarFill, kSeries, 2 * s, 1);
    for (size_t i = 0; i < n; ++i) circle(c.canvas, poly[2 * i], poly[2 * i + 1], 3 * s, kSeries, kSeries, s);
}

// The border is drawn inside the frame. The 9 * s grip in the lower right corner and the 16 * s
// delete button, 20 * s from the right edge, are repeated as numbers in chart_hit_resize and
// chart_hit_button; change them together.
void draw_chart_selection(kstv_canvas* canvas, float X, float Y, float W, float H, float s) {
    const float g = 1.5f * s;
    kstv_canvas_fill_rect(canvas, X, Y, W, g, kSelection);
    kstv_canvas_fill_rect(canvas, X, Y + H - g, W, g, kSelection);
    kstv_canvas_fill_rect(canvas, X, Y, g, H, kSelection);
    kstv_canvas_fill_rect(canvas, X + W - g, Y, g, H, kSelection);
    const float q = 9 * s, gx = X + W - q, gy = Y + H - q;
    kstv_canvas_fill_rect(canvas, gx, gy, q, q, kSelection);
    kstv_canvas_draw_line(canvas, gx, gy, gx + q, gy, kWhite, s, 0);
    kstv_canvas_draw_line(canvas, gx, gy, gx, gy + q, kWhite, s, 0);
    const float b = 16 * s, bx = X + W - 20 * s, by = Y + 4 * s, inset = 0.28f * b;
    kstv_canvas_fill_rect(canvas, bx, by, b, b, kDeleteHandle);
    kstv_canvas_draw_line(canvas, bx + inset, by + inset, bx + b - inset, by + b - inset, kWhite, 1.5f * s, 1);
    kstv_canvas_draw_line(canvas, bx + b - inset, by + inset, bx + inset, by + b - inset, kWhite, 1.5f * s, 1);
}

struct Frame {
    float X = 0, Y = 0, W = 0, H = 0;
    bool usable = false;
};

// Maps chart units to the canvas: with s = 2 and ox = 100, a chart at x = 60 starts at 220.
// Drawing and hit tests both go through it, so they agree on the place.
Frame chart_frame(const Chart& chart, float ox, float oy, float s) {
    Frame f{ox + s * chart.x, oy + s * chart.y, s * chart.width, s * chart.height, false};
    // Rejects sizes that are zero, negative or not finite; callers then draw nothing and report no
    // hit.
    f.usable = std::isfinite(f.X) && std::isfinite(f.Y) && std::isfinite(f.W) && std::isfinite(f.H) && f.W > 0 &&
               f.H > 0;
    return f;
}

}  // namespace

const char* chart_kind_name(int32_t kind, bool spanish) {
    // The row is the kind number, in the same order as the switch in draw_chart; a new kind needs
    // both, and the limits of 8 raised.
    static const char* const kNames[9][2] = {
        {"Column", "Columnas"}, {"Line", "Líneas"},      {"Pie", "Circular"},
        {"Bar", "Barras"},      {"Area", "Área"},        {"Scatter", "Dispersión"},
        {"Doughnut", "Anillo"}, {"Bubble", "Burbujas"}, {"Radar", "Radar"},
    };
    if (kind < 0 || kind > 8) return "";
    return kNames[kind][spanish ? 1 : 0];
}

// Turns each row with at least one number into one point, the sum of its numeric cells: a row with
// 3, a text and 4 gives 7.
ChartSeries extract_chart_series(kstv_sheet* sheet, const Chart& chart, int32_t max_col, int32_t max_row) {
    ChartSeries out;
    const int32_t c0 = std::clamp(std::min(chart.first_col, chart.last_col), 0, kMaxCol);
    const int32_t c1 = std::clamp(std::max(chart.first_col, chart.last_col), 0, kMaxCol);
    const int32_t r0 = std::clamp(std::min(chart.first_row, chart.last_row), 0, kMaxRow);
    const int32_t r1 = std::clamp(std::max(chart.first_row, chart.last_row), 0, kMaxRow);
    // A range one column wide ignores the label flag, since no data column would be left.
    const bool labels = chart.first_col_labels != 0 && c0 < c1;
    const int32_t data_first = labels ? c0 + 1 : c0;
    // Beyond the used cells there is nothing to read.
    const int32_t data_last = std::min(c1, max_col), row_last = std::min(r1, max_row);
    for (int32_t r = r0; r <= row_last; ++r) {
        double sum = 0;
        bool any = false;
        for (int32_t c = data_first; c <= data_last; ++c) {
            const int32_t kind = kstv_sheet_cell_kind(sheet, c, r);
            if (kind != 1 && kind != 3) continue;
            sum += kstv_sheet_cell_number(sheet, c, r);
            any = true;
        }
        // Rows without a number are left out, so there may be fewer points than rows.
        if (!any) continue;
        ChartPoint p;
        p.value = sum;
        if (labels) p.label = read_api_string(&kstv_sheet_cell_display, sheet, c0, r);
        // The substitute label counts the points kept so far, not the sheet rows: the first point
        // is 1, even if its row is the fifth.
        if (p.label.empty()) p.label = std::to_string(out.points.size() + 1);
        // The first point sets both limits; otherwise the zeros they start from could enter a
        // series of only positive or only negative sums.
        if (out.points.empty()) out.min = out.max = sum;
        out.min = std::min(out.min, sum);
        out.max = std::max(out.max, sum);
        out.has_negative |= sum < 0;
        out.points.push_back(std::move(p));
    }
    return out;
}

// Looks up the used bounds itself, for callers such as insert_chart that do not have them at hand.
ChartSeries extract_chart_series(kstv_sheet* sheet, const Chart& chart) {
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    return extract_chart_series(sheet, chart, max_col, max_row);
}

std::string chart_value_text(double value) {
    if (!std::isfinite(value)) return "#NUM!";
    // The largest double has 309 digits before the point; with sign, point and four decimals that
    // is 315 characters, well within the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string text = buf;
    // Strips the padding: 12.5000 becomes 12.5, and 100.0000 loses its decimals and then the
    // point, but not the zeros of 100.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // A tiny negative value such as -0.00001 rounds to -0.0000 and is stripped to -0; the sign is
    // dropped here.
    if (text == "-0") text = "0";
    return text;
}

NiceScale nice_scale(double min, double max) {
    // Zero is brought into the scale, since columns, bars and areas start from it.
    double lo = std::min(min, 0.0), hi = std::max(max, 0.0);
    // When all values are zero the span becomes 0 to 1, which keeps the logarithm below defined.
    if (lo >= hi) hi = lo + 1;
    // Aims at about four steps and rounds the step up to 1, 2, 5 or 10 times a power of ten. For
    // -20 to 87, d is 26.75, e is 10 and r is 2.675, so the step is 50 and the scale runs from -50
    // to 100.
    const double d = (hi - lo) / 4, e = std::pow(10.0, std::floor(std::log10(d))), r = d / e;
    const double step = r <= 1 ? e : r <= 2 ? 2 * e : r <= 5 ? 5 * e : 10 * e;
    NiceScale out{std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
    if (out.lo >= out.hi) out.hi = out.lo + step;
    // Values near the limits of a double give no usable scale; an empty axis is drawn instead.
    if (!std::isfinite(out.lo) || !std::isfinite(out.hi) || !std::isfinite(step) || !(step > 0)) return NiceScale{};
    return out;
}

PlotRect chart_plot_rect(float X, float Y, float W, float H, float s) {
    // The margins hold the value labels on the left, the title above and the category labels
    // below. A 360 by 240 frame at s = 1 leaves a plot of 300 by 190; the minimum of 1 keeps a
    // tiny frame from giving a negative size.
    return PlotRect{X + 50 * s, Y + 22 * s, std::max(W - 60 * s, 1.0f), std::max(H - 50 * s, 1.0f)};
}

uint32_t chart_palette(int32_t index) {
    static const uint32_t kPalette[12] = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47,
                                          0xFF264478, 0xFF9E480E, 0xFF636363, 0xFF997300, 0xFF255E91, 0xFF43682B};
    // The colours repeat after twelve. In C++ the remainder of a negative index is negative, so 12
    // is added: -1 gives the last colour.
    const int32_t i = index % 12;
    return kPalette[i < 0 ? i + 12 : i];
}

// Paints from back to front: shadow, frame, title, data, then the selection marks. The caller
// passes the used bounds of the sheet, which limit how far the series is read.
void draw_chart(kstv_canvas* canvas, kstv_sheet* sheet, const Chart& chart, bool selected, float ox, float oy,
                float s, bool spanish, int32_t max_col, int32_t max_row) {
    const Frame fr = chart_frame(chart, ox, oy, s);
    if (!fr.usable) return;
    const float X = fr.X, Y = fr.Y, W = fr.W, H = fr.H;
    kstv_canvas_fill_rect(canvas, X + 3 * s, Y + 3 * s, W, H, kShadow);
    kstv_canvas_fill_rect(canvas, X, Y, W, H, kFrameFill);
    kstv_canvas_draw_line(canvas, X, Y, X + W, Y, kFrameBorder, s, 0);
    kstv_canvas_draw_line(canvas, X, Y + H, X + W, Y + H, kFrameBorder, s, 0);
    kstv_canvas_draw_line(canvas, X, Y, X, Y + H, kFrameBorder, s, 0);
    kstv_canvas_draw_line(canvas, X + W, Y, X + W, Y + H, kFrameBorder, s, 0);

    // The clip keeps long titles, labels and legends inside the frame. The restore below must be
    // reached on every path, or the clip would stay on for later drawing.
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, X, Y, W, H);
    // Title and labels are 11 and 8 points, converted to pixels and then zoomed.
    const float T = s * 11 * kPointsToPixels, F = s * 8 * kPointsToPixels;
    const std::string title = chart.title.empty() ? chart_kind_name(chart.kind, spanish) : chart.title;
    const ChartMetrics tm = metrics_at(canvas, T);
    // Centres the title in the top strip of 22 * s that chart_plot_rect and the round charts keep
    // free.
    draw_text_centered(canvas, title, X + W / 2, Y + (22 * s + tm.ascent - tm.descent) / 2, T, kTitleText);

    // A kind read from a workbook that Calc does not draw: its frame and title hold its place.
    const bool drawn = chart.kind >= 0 && chart.kind <= 8;
    const ChartSeries series = drawn ? extract_chart_series(sheet, chart, max_col, max_row) : ChartSeries{};
    if (!drawn) {
        draw_text_centered(canvas, ui_text_c(spanish, "chart_not_drawn"),
                           X + W / 2, Y + H / 2, F, kAxisText);
    } else if (series.points.empty()) {
        draw_text_centered(canvas, ui_text_c(spanish, "no_numeric_data"), X + W / 2, Y + H / 2, F,
                           kAxisText);
    } else {
        // Reached only with at least one point, which make_axis and the area outline depend on.
        const ChartContext c{canvas, series, chart, X, Y, W, H, s, F};
        switch (chart.kind) {
            case 0: draw_column_chart(c); break;
            case 1: draw_line_chart(c); break;
            case 2: draw_pie_chart(c, false); break;
            case 3: draw_bar_chart(c); break;
            case 4: draw_area_chart(c); break;
            case 5: draw_scatter_chart(c); break;
            case 6: draw_pie_chart(c, true); break;
            case 7: draw_bubble_chart(c); break;
            case 8: draw_radar_chart(c); break;
            default: break;
        }
    }
    kstv_canvas_restore(canvas);
    // Drawn after the restore and on top of the chart, so the handles are not hidden by the data.
    if (selected) draw_chart_selection(canvas, X, Y, W, H, s);
}

void draw_chart(kstv_canvas* canvas, kstv_sheet* sheet, const Chart& chart, bool selected, float ox, float oy,
                float s, bool spanish) {
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    draw_chart(canvas, sheet, chart, selected, ox, oy, s, spanish, max_col, max_row);
}

// Tests the square of the delete button, edges included. The point and the view origin must be in
// the same canvas units as at painting, with the same zoom.
bool chart_hit_button(const Chart& chart, float view_x, float view_y, float s, float x, float y) {
    const Frame f = chart_frame(chart, view_x, view_y, s);
    if (!f.usable) return false;
    const float bx = f.X + f.W - 20 * s, by = f.Y + 4 * s;
    return x >= bx && x <= bx + 16 * s && y >= by && y <= by + 16 * s;
}

// Tests the grip in the lower right corner; points beyond the frame do not count, even right next
// to it.
bool chart_hit_resize(const Chart& chart, float view_x, float view_y, float s, float x, float y) {
    const Frame f = chart_frame(chart, view_x, view_y, s);
    if (!f.usable) return false;
    return x >= f.X + f.W - 9 * s && x <= f.X + f.W && y >= f.Y + f.H - 9 * s && y <= f.Y + f.H;
}

}  // namespace kestova::calc
