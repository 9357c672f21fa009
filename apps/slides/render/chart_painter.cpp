// Chart frames on the slide: laid out by kstv_chart in units of a 1280-wide slide, so a chart
// keeps its look at every zoom, then drawn as bars, lines or wedges with the title, value ticks,
// category names and legend. A chart of a kind we cannot draw is a placeholder frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "draw_helpers.hpp"
#include "kstv_chart.h"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Opaque ARGB values. Their number must match the 6 in series_colour, which wraps the index.
constexpr uint32_t kPalette[] = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47};
constexpr uint32_t kAxisColour = 0xFF7F7F7F;
constexpr uint32_t kLabelColour = 0xFF404040;

// Lets a unique_ptr own the layout, so the early returns in paint_chart release it too.
struct ChartDeleter {
    void operator()(kstv_chart* c) const { kstv_chart_destroy(c); }
};

// Kind 0 reaches the default and becomes columns; kinds outside 0 to 3 are drawn as a placeholder
// before this is called.
kstv_chart_kind layout_kind(int32_t kind) {
    switch (kind) {
    case 1: return KSTV_CHART_BAR;
    case 2: return KSTV_CHART_POINTS;
    case 3: return KSTV_CHART_PIE;
    default: return KSTV_CHART_COLUMN;
    }
}

// The series colour k: the deck's accent colours when its theme gives them, else the default ones.
uint32_t series_colour(const Theme& theme, size_t k) {
    // The accents are read from scheme slots 4 to 9 and repeat after six: k = 7 reads slot 5, as k
    // = 1 does. A slot holding 0 counts as not given.
    const uint32_t accent = theme.scheme[4 + k % 6];
    return accent != 0 ? accent : kPalette[k % 6];
}

// With centred set, x is the middle of the text, otherwise its left edge: the width stays 0 then
// and the shift by half of it vanishes.
void draw_label(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t colour, bool centred) {
    if (text.empty() || !drawable_text_size(size)) return;
    // The same byte count, at most 256, goes to measuring and drawing, so a shortened text is
    // centred by the part that is shown.
    const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), 256));
    const float w = centred ? kstv_canvas_measure_text_font(c, text.c_str(), n, size, 0, "Calibri") : 0;
    kstv_canvas_draw_text_font(c, text.c_str(), n, x - w / 2, y, size, colour, 0, "Calibri");
}

// Builds the wedge as a polygon: the centre first, then points along the arc. The wedge is in
// layout units; f turns them into pixels and ox, oy is the chart's top left corner.
void draw_wedge(kstv_canvas* c, const kstv_chart_wedge& wedge, float f, float ox, float oy, uint32_t colour) {
    std::vector<float> pts;
    const float cx = ox + static_cast<float>(wedge.center_x) * f, cy = oy + static_cast<float>(wedge.center_y) * f;
    const float r = static_cast<float>(wedge.radius) * f;
    pts.push_back(cx);
    pts.push_back(cy);
    // One step for every 3 degrees begun: a sweep of 90 gives 30 steps, so 31 arc points plus the
    // centre. The minimum of 1 keeps a sweep of 0 from dividing by zero below.
    const int steps = std::max(1, static_cast<int>(std::ceil(wedge.sweep_degrees / 3.0)));
    for (int i = 0; i <= steps; ++i) {
        // From twelve o'clock, clockwise.
        const double deg = wedge.start_degrees + wedge.sweep_degrees * i / steps - 90.0;
        // With y growing downwards, the -90 shift puts angle 0 at (cx, cy - r), straight above the
        // centre, and larger angles move to the right from there.
        pts.push_back(cx + r * static_cast<float>(std::cos(deg * kPi / 180.0)));
        pts.push_back(cy + r * static_cast<float>(std::sin(deg * kPi / 180.0)));
    }
    // The vector holds x and y in turn, so half its size is the number of points.
    kstv_canvas_draw_polygon(c, pts.data(), static_cast<int32_t>(pts.size() / 2), 1, colour, 0xFFFFFFFF, 1, 1);
}

}  // namespace

// Drawing order is stacking order: the title and grid lines come first, then the data, then the
// zero line over the bars or lines, and the legend last. The chart's position and size are
// fractions of the slide, and opacity is applied to every colour through fade.
void MainWindow::paint_chart(kstv_canvas* c, const Chart& chart, float s, float opacity) {
    // Written as a negated comparison so that a NaN opacity is turned away too; the size test
    // below does the same.
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    const float x = slide_x + slide_w * chart.x, y = slide_y + slide_h * chart.y;
    const float w = slide_w * chart.w, h = slide_h * chart.h;
    if (!(w > 0) || !(h > 0)) return;
    const auto fade = [opacity](uint32_t argb) { return scale_alpha(argb, opacity); };
    if (chart.kind < 0 || chart.kind > 3) {
        // A placeholder: the frame and a sketch of bars.
        kstv_canvas_fill_rect(c, x, y, w, h, fade(0xFFF4F4F4));
        fill_frame_inside(c, x, y, w, h, s, fade(0xFFBFBFBF));
        // Three bars rising to the right on a common base at 0.8 of the height. They start at 0.3
        // of the width and are 0.168 apart, so the last ends at 0.756; the heights are 0.25, 0.43
        // and 0.61, which leaves the tallest top at 0.19.
        const float bw = w * 0.12f;
        for (int i = 0; i < 3; ++i) {
            const float bh = h * (0.25f + 0.18f * static_cast<float>(i));
            kstv_canvas_fill_rect(c, x + w * 0.3f + static_cast<float>(i) * bw * 1.4f, y + h * 0.8f - bh, bw, bh,
                                  fade(0xFFBFBFBF));
        }
        return;
    }
    // Units of a slide 1280 wide, f pixels each.
    const float f = slide_w / 1280.0f;
    const std::unique_ptr<kstv_chart, ChartDeleter> layout(kstv_chart_create());
    if (!layout) return;
    kstv_chart_set_kind(layout.get(), layout_kind(chart.kind));
    kstv_chart_set_rect(layout.get(), w / f, h / f);
    kstv_chart_set_legend(layout.get(), std::clamp(chart.legend, 0, 4));
    kstv_chart_set_grouping(layout.get(), chart.grouping);
    // The pointers refer to strings owned by the chart, which stays unchanged throughout this
    // method.
    std::vector<const char*> names;
    for (const std::string& name : chart.categories) names.push_back(name.c_str());
    kstv_chart_set_categories(layout.get(), names.data(), static_cast<int32_t>(names.size()));
    for (const ChartSeries& series : chart.series)
        kstv_chart_add_series(layout.get(), series.name.c_str(), series.values.data(),
                              static_cast<int32_t>(series.values.size()));
    kstv_chart_layout plot{};
    // 12 points are 16 units at 96 per inch, hence 24 pixels when f is 1.5.
    const float label = 12 * 96.0f / 72.0f * f;
    // Drawn before the layout is asked for, so the title shows even when no layout can be made.
    if (!chart.title.empty()) draw_label(c, chart.title, x + w / 2, y + 26 * f, 1.4f * label, fade(kLabelColour), true);
    if (kstv_chart_get_layout(layout.get(), &plot) == 0) return;
    // Layout coordinates are relative to the chart's own corner; px and py scale them and add its
    // place on screen.
    const auto px = [&](double v) { return x + static_cast<float>(v) * f; };
    const auto py = [&](double v) { return y + static_cast<float>(v) * f; };
    // Kept at 1 or more because the bar count is divided by it below.
    const size_t series_count = std::max<size_t>(chart.series.size(), 1);

    // A pie has no axes, and its colours follow the category of each wedge rather than the series.
    if (chart.kind == 3) {
        for (int32_t i = 0; i < kstv_chart_primitive_count(layout.get(), KSTV_CHART_PRIM_WEDGES); ++i) {
            kstv_chart_wedge wedge{};
            if (kstv_chart_get_wedge(layout.get(), i, &wedge) != 0)
                draw_wedge(c, wedge, f, x, y, fade(series_colour(deck.theme, static_cast<size_t>(wedge.category))));
        }
    } else {
        // Value ticks and the axes.
        for (int32_t i = 0; i < kstv_chart_primitive_count(layout.get(), KSTV_CHART_PRIM_TICKS); ++i) {
            kstv_chart_tick tick{};
            if (kstv_chart_get_tick(layout.get(), i, &tick) == 0) continue;
            // Kind 1 has its values running from left to right, so its grid lines are vertical
            // with labels beneath; the other kinds have horizontal lines with labels to the left.
            if (chart.kind == 1) {
                // The line is one unit thick but at least half a pixel, so that it does not fade
                // away when zoomed out.
                kstv_canvas_fill_rect(c, px(tick.position), py(plot.plot_y), std::max(f, 0.5f), static_cast<float>(plot.plot_height) * f,
                                      fade(0xFFE0E0E0));
                draw_label(c, tick.label, px(tick.position), py(plot.plot_y + plot.plot_height) + label * 1.1f, label,
                           fade(kLabelColour), true);
            } else {
                kstv_canvas_fill_rect(c, px(plot.plot_x), py(tick.position), static_cast<float>(plot.plot_width) * f, std::max(f, 0.5f),
                                      fade(0xFFE0E0E0));
                const std::string text = tick.label;
                // The width is measured here to align the labels on the right: whatever their
                // length, they end 6 units before the plot.
                const float tw = kstv_canvas_measure_text_font(c, text.c_str(), static_cast<int32_t>(text.size()), label, 0, "Calibri");
                draw_label(c, text, px(plot.plot_x) - tw - 6 * f, py(tick.position) + label * 0.35f, label, fade(kLabelColour), false);
            }
        }
        // The longer of the category list and the longest series decides: 3 names with a series of
        // 5 values make 5 slots, the last two without a name.
        const size_t count = std::max(chart.categories.size(), [&] {
            size_t longest = 0;
            for (const ChartSeries& series : chart.series) longest = std::max(longest, series.values.size());
            return longest;
        }());
        // With neither names nor values there are no slots, and the division below must not
        // happen.
        if (count > 0) {
            const bool across = chart.kind != 1;
            // A plot 600 wide with 4 slots gives 150 each, and the names sit at the middles 75,
            // 225, 375 and 525.
            const double slot = (across ? plot.plot_width : plot.plot_height) / static_cast<double>(count);
            for (size_t j = 0; j < chart.categories.size(); ++j) {
                const double mid = (static_cast<double>(j) + 0.5) * slot;
                // Names go below the plot when the categories run across; for kind 1 they start 74
                // units to the left of it, one beneath the other.
                if (across)
                    draw_label(c, chart.categories[j], px(plot.plot_x + mid), py(plot.plot_y + plot.plot_height) + label * 1.2f,
                               label, fade(kLabelColour), true);
                else
                    draw_label(c, chart.categories[j], px(plot.plot_x - 74), py(plot.plot_y + mid) + label * 0.35f, label,
                               fade(kLabelColour), false);
            }
        }
        if (chart.kind == 2) {
            // The points are read as one flat list, series after series, with per_series entries
            // for each.
            const int32_t points = kstv_chart_primitive_count(layout.get(), KSTV_CHART_PRIM_POINTS);
            const size_t per_series = count > 0 ? count : 1;
            for (int32_t i = 0; i + 1 < points; ++i) {
                // With 4 points per series, i = 3 would join the last point of the first series to
                // the first point of the second, so that pair is left out.
                if (static_cast<size_t>(i + 1) % per_series == 0) continue;  // the next series starts
                kstv_chart_point a{}, b{};
                if (kstv_chart_get_point(layout.get(), i, &a) == 0 || kstv_chart_get_point(layout.get(), i + 1, &b) == 0)
                    continue;
                const size_t k = static_cast<size_t>(i) / per_series;
                kstv_canvas_draw_line(c, px(a.x), py(a.y), px(b.x), py(b.y), fade(series_colour(deck.theme, k)),
                                      std::max(2.25f * f * 96.0f / 72.0f, 1.0f), 1);
            }
        } else {
            const int32_t bars = kstv_chart_primitive_count(layout.get(), KSTV_CHART_PRIM_BARS);
            // 12 bars from 3 series give 4 per series, so bar 5 takes the colour of series 1. The
            // minimum of 1 covers fewer bars than series, where the quotient would be 0 and divide
            // below.
            const size_t per_series = std::max<size_t>(static_cast<size_t>(bars) / series_count, 1);
            for (int32_t i = 0; i < bars; ++i) {
                kstv_chart_bar bar{};
                if (kstv_chart_get_bar(layout.get(), i, &bar) == 0) continue;
                kstv_canvas_fill_rect(c, px(bar.x), py(bar.y), static_cast<float>(bar.width) * f,
                                      static_cast<float>(bar.height) * f,
                                      fade(series_colour(deck.theme, static_cast<size_t>(i) / per_series)));
            }
        }
        // The axis lies at the layout's zero position rather than at the plot's edge, vertical for
        // kind 1 and horizontal otherwise, and is drawn after the data so that bars do not cover
        // it.
        if (chart.kind == 1)
            kstv_canvas_fill_rect(c, px(plot.zero_position), py(plot.plot_y), std::max(f, 0.5f), static_cast<float>(plot.plot_height) * f,
                                  fade(kAxisColour));
        else
            kstv_canvas_fill_rect(c, px(plot.plot_x), py(plot.zero_position), static_cast<float>(plot.plot_width) * f, std::max(f, 0.5f),
                                  fade(kAxisColour));
    }
    // The legend, where the chart asks for one (the layout gives none for a chart without).
    for (int32_t i = 0; i < kstv_chart_primitive_count(layout.get(), KSTV_CHART_PRIM_LEGEND); ++i) {
        kstv_chart_legend_entry entry{};
        if (kstv_chart_get_legend(layout.get(), i, &entry) == 0) continue;
        // The swatch takes its colour from the same function as the bars, lines and wedges, so a
        // change of theme reaches both.
        kstv_canvas_fill_rect(c, px(entry.x), py(entry.y), static_cast<float>(entry.swatch_width) * f,
                              static_cast<float>(entry.swatch_height) * f,
                              fade(series_colour(deck.theme, static_cast<size_t>(entry.index))));
        // The text starts 4 units right of the swatch and is placed by the swatch's lower edge.
        draw_label(c, entry.label, px(entry.x + entry.swatch_width + 4), py(entry.y + entry.swatch_height), label,
                   fade(kLabelColour), false);
    }
}

}  // namespace kestova::slides
