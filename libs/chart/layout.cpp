// Turning a chart's inputs into bars, points, wedges, ticks and legend entries.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "chart.hpp"
#include "labels.hpp"

namespace kestova::chart::internal {

namespace {

constexpr int kMaxLegendEntries = 16;
constexpr double kSwatch = 10;

// Vertical plot margins: 54 left, 20 right, 44 top, 42 bottom.
constexpr double kVPlotX = 54, kVPlotY = 44, kVWidthLess = 74, kVHeightLess = 86;
// Horizontal plot margins: 78 left, 24 right, 42 top, 14 bottom.
constexpr double kHPlotX = 78, kHPlotY = 42, kHWidthLess = 102, kHHeightLess = 56;
// The legend box and the pie's box: 8 in from the sides, 36 from the top, 8 from the bottom.
constexpr double kBoxX = 8, kBoxY = 36, kBoxWidthLess = 16, kBoxHeightLess = 44;
constexpr double kGroupShare = 0.62;  // of a category slot, taken by its bars

// The value range with 0 inside it. Fractions of the range are taken in long double, whose
// exponent range holds max - min even when the doubles are near their limits, so positions
// stay finite.
struct Range {
    long double min = 0, max = 0, span = 1;

    // Where v lies between min (0) and max (1).
    double from_min(double v) const { return static_cast<double>((v - min) / span); }
    double to_max(double v) const { return static_cast<double>((max - v) / span); }
    // The value a share t of the way from max down to min (or from min up to max).
    double down_from_max(double t) const { return clamp_double(max - span * t); }
    double up_from_min(double t) const { return clamp_double(min + span * t); }

    static double clamp_double(long double v) {
        return static_cast<double>(std::clamp(v, static_cast<long double>(-DBL_MAX), static_cast<long double>(DBL_MAX)));
    }
};

std::size_t category_count(const Chart& c) {
    std::size_t n = c.categories().size();
    for (const Series& s : c.series()) n = std::max(n, s.values.size());
    return n;
}

bool has_values(const Chart& c) {
    return std::any_of(c.series().begin(), c.series().end(), [](const Series& s) { return !s.values.empty(); });
}

double value_at(const Series& s, std::size_t j) { return j < s.values.size() ? s.values[j] : 0.0; }

// Room a legend above or below the plot takes from it, and the column of one on its left.
constexpr double kLegendRow = 24, kLegendColumn = 140, kLegendSlot = 140;

// The room the legend takes from the plot on the side it stands.
struct LegendRoom {
    double left = 0, right = 0, top = 0, bottom = 0;
};

LegendRoom legend_room(const Chart& c, bool shown) {
    LegendRoom room;
    if (!shown) return room;
    switch (c.legend_position()) {
        case KSTV_CHART_LEGEND_LEFT: room.left = kLegendColumn; break;
        case KSTV_CHART_LEGEND_TOP: room.top = kLegendRow; break;
        case KSTV_CHART_LEGEND_BOTTOM: room.bottom = kLegendRow; break;
        case KSTV_CHART_LEGEND_RIGHT: room.right = kLegendColumn; break;
        default: break;
    }
    return room;
}

// Entry i of `count` where the legend stands, in the box (8, 36, W - 16, H - 44).
void add_legend_entry(Chart& c, int i, int count, std::string_view label) {
    const double box_w = c.width() - kBoxWidthLess;
    kstv_chart_legend_entry e{};
    switch (c.legend_position()) {
        case KSTV_CHART_LEGEND_LEFT:
            e.x = kBoxX + 6;
            e.y = kBoxY + 6 + 16.0 * i;
            break;
        case KSTV_CHART_LEGEND_TOP:
        case KSTV_CHART_LEGEND_BOTTOM: {
            const double slot = std::min(kLegendSlot, box_w / std::max(count, 1));
            e.x = kBoxX + (box_w - slot * count) / 2 + slot * i;
            e.y = c.legend_position() == KSTV_CHART_LEGEND_TOP ? kBoxY : c.height() - 16 - kSwatch;
            break;
        }
        default:
            e.x = kBoxX + box_w - 134;
            e.y = kBoxY + 6 + 16.0 * i;
            break;
    }
    e.swatch_width = kSwatch;
    e.swatch_height = kSwatch;
    e.index = i;
    copy_label(label, e.label);
    c.legend.push_back(e);
}

bool has_series_legend(const Chart& c) {
    return c.series().size() >= 2 && c.legend_position() != KSTV_CHART_LEGEND_NONE;
}

void series_legend(Chart& c) {
    if (!has_series_legend(c)) return;
    const int count = static_cast<int>(std::min<std::size_t>(c.series().size(), kMaxLegendEntries));
    for (int i = 0; i < count; ++i) {
        const std::string& name = c.series()[i].name;
        add_legend_entry(c, i, count, name.empty() ? "Series " + std::to_string(i + 1) : name);
    }
}

void ticks(Chart& c, bool horizontal, double origin, double length, const Range& r) {
    for (int i = 0; i < 5; ++i) {
        kstv_chart_tick t{};
        t.position = i * length * 0.25 + origin;
        t.value = horizontal ? r.up_from_min(i * 0.25) : r.down_from_max(i * 0.25);
        format_tick_label(t.value, t.label);
        c.ticks.push_back(t);
    }
}

// Where each series' value of each category lies, from `low` to `high` (series s, category j at
// s * n + j): from 0 side by side; stacked, on the values before it of its sign (a share of the
// category's absolute total, in percent, when stacked to 100%).
struct Spans {
    std::vector<double> low, high;
};

Spans spans(const Chart& c, std::size_t n) {
    const std::size_t series = c.series().size();
    Spans out;
    out.low.assign(n * series, 0.0);
    out.high.assign(n * series, 0.0);
    const int32_t grouping = c.grouping();
    for (std::size_t j = 0; j < n; ++j) {
        long double total = 0, up = 0, down = 0;
        for (std::size_t s = 0; s < series; ++s) total += std::fabs(static_cast<long double>(value_at(c.series()[s], j)));
        for (std::size_t s = 0; s < series; ++s) {
            long double v = value_at(c.series()[s], j);
            if (grouping == KSTV_CHART_GROUPING_PERCENT) v = total > 0 ? v / total * 100 : 0;
            const std::size_t at = s * n + j;
            if (grouping == KSTV_CHART_GROUPING_SIDE_BY_SIDE) {
                out.high[at] = static_cast<double>(v);
            } else if (v >= 0) {
                out.low[at] = Range::clamp_double(up);
                out.high[at] = Range::clamp_double(up += v);
            } else {
                out.low[at] = Range::clamp_double(down);
                out.high[at] = Range::clamp_double(down += v);
            }
        }
    }
    return out;
}

Range span_range(const Spans& sp) {
    Range r;
    for (const std::vector<double>* list : {&sp.low, &sp.high})
        for (double v : *list) {
            r.min = std::min(r.min, static_cast<long double>(v));
            r.max = std::max(r.max, static_cast<long double>(v));
        }
    if (r.max == r.min) r.max = r.min + 1;
    r.span = r.max - r.min;
    if (!(r.span > 0)) r.span = 1;
    return r;
}

// Bars or points beyond the cap would be a hostile request, not a chart.
bool fits_cap(std::size_t n, std::size_t series) {
    return n == 0 || series <= KSTV_CHART_MAX_PRIMITIVES / n;
}

void vertical(Chart& c) {
    const LegendRoom room = legend_room(c, has_series_legend(c));
    const double plot_x = kVPlotX + room.left, plot_y = kVPlotY + room.top;
    const double plot_w = c.width() - kVWidthLess - room.left - room.right, plot_h = c.height() - kVHeightLess - room.top - room.bottom;
    if (plot_w < 10 || plot_h < 10) return;
    const std::size_t n = category_count(c);
    const std::size_t series = c.series().size();
    if (!fits_cap(n, series)) return;
    const Spans sp = spans(c, n);
    const Range r = span_range(sp);
    const double zero = plot_y + static_cast<double>(r.max / r.span) * plot_h;
    c.layout = {plot_x, plot_y, plot_w, plot_h, static_cast<double>(r.min), static_cast<double>(r.max), zero};
    ticks(c, false, plot_y, plot_h, r);

    const double slot = plot_w / static_cast<double>(n);
    auto y_of = [&](double v) { return r.to_max(v) * plot_h + plot_y; };
    const bool stacked = c.grouping() != KSTV_CHART_GROUPING_SIDE_BY_SIDE;
    if (c.kind() == KSTV_CHART_COLUMN) {
        const double group = slot * kGroupShare;
        const double bw = stacked ? group : group / static_cast<double>(std::max<std::size_t>(series, 1));
        c.bars.reserve(n * series);
        for (std::size_t s = 0; s < series; ++s)
            for (std::size_t j = 0; j < n; ++j) {
                const double from = y_of(sp.low[s * n + j]), to = y_of(sp.high[s * n + j]);
                c.bars.push_back({j * slot + plot_x + (slot - group) * 0.5 + (stacked ? 0.0 : s * bw), std::min(from, to), bw,
                                  std::max(1.0, std::fabs(to - from))});
            }
    } else {
        c.points.reserve(n * series);
        for (std::size_t s = 0; s < series; ++s)
            for (std::size_t j = 0; j < n; ++j)
                c.points.push_back({(j + 0.5) * slot + plot_x, y_of(sp.high[s * n + j])});
    }
    series_legend(c);
    c.valid = !c.bars.empty() || !c.points.empty();
}

void horizontal(Chart& c) {
    const LegendRoom room = legend_room(c, has_series_legend(c));
    const double plot_x = kHPlotX + room.left, plot_y = kHPlotY + room.top;
    const double plot_w = c.width() - kHWidthLess - room.left - room.right, plot_h = c.height() - kHHeightLess - room.top - room.bottom;
    if (plot_w < 10 || plot_h < 10) return;
    const std::size_t n = category_count(c);
    const std::size_t series = c.series().size();
    if (!fits_cap(n, series)) return;
    const Spans sp = spans(c, n);
    const Range r = span_range(sp);
    const double zero = plot_x + r.from_min(0.0) * plot_w;
    c.layout = {plot_x, plot_y, plot_w, plot_h, static_cast<double>(r.min), static_cast<double>(r.max), zero};
    ticks(c, true, plot_x, plot_w, r);

    const double slot = plot_h / static_cast<double>(n);
    const double group = slot * kGroupShare;
    const bool stacked = c.grouping() != KSTV_CHART_GROUPING_SIDE_BY_SIDE;
    const double bh = stacked ? group : group / static_cast<double>(std::max<std::size_t>(series, 1));
    c.bars.reserve(n * series);
    for (std::size_t s = 0; s < series; ++s)
        for (std::size_t j = 0; j < n; ++j) {
            const double from = r.from_min(sp.low[s * n + j]) * plot_w + plot_x;
            const double to = r.from_min(sp.high[s * n + j]) * plot_w + plot_x;
            c.bars.push_back({std::min(from, to), j * slot + plot_y + (slot - group) * 0.5 + (stacked ? 0.0 : s * bh),
                              std::max(1.0, std::fabs(to - from)), bh});
        }
    series_legend(c);
    c.valid = !c.bars.empty();
}

void pie(Chart& c) {
    if (c.series().empty() || c.series()[0].values.empty()) return;
    const std::vector<double>& values = c.series()[0].values;
    long double total = 0;  // long double: a sum of huge values stays finite
    for (double v : values) total += std::fabs(static_cast<long double>(v));
    if (!(total > 0)) return;

    const double box_w = c.width() - kBoxWidthLess, box_h = c.height() - kBoxHeightLess;
    // Room for the legend beside the pie (right or left), above or below it, or none.
    const int32_t at = c.legend_position();
    const double side = at == KSTV_CHART_LEGEND_RIGHT || at == KSTV_CHART_LEGEND_LEFT ? std::min(box_w * 0.36, 150.0) : 0.0;
    const double row = at == KSTV_CHART_LEGEND_TOP || at == KSTV_CHART_LEGEND_BOTTOM ? kLegendRow : 0.0;
    const double plot_x = kBoxX + (at == KSTV_CHART_LEGEND_LEFT ? side : 0.0);
    const double plot_y = kBoxY + (at == KSTV_CHART_LEGEND_TOP ? row : 0.0);
    const double plot_w = box_w - side;
    const double plot_h = box_h - row;
    const double radius = std::min(plot_w, plot_h) * 0.5 - 6;
    if (radius < 8) return;
    c.layout = {plot_x, plot_y, plot_w, plot_h, 0.0, Range::clamp_double(total), 0.0};

    const double cx = plot_w * 0.5 + plot_x, cy = plot_h * 0.5 + plot_y;
    double start = 0;
    c.wedges.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double fraction = static_cast<double>(std::fabs(static_cast<long double>(values[i])) / total);
        const double sweep = fraction * 360;
        c.wedges.push_back({cx, cy, radius, start, sweep, values[i], fraction, static_cast<int32_t>(i), 0});
        start += sweep;
    }

    const int count = at == KSTV_CHART_LEGEND_NONE ? 0 : static_cast<int>(std::min<std::size_t>(category_count(c), kMaxLegendEntries));
    for (int i = 0; i < count; ++i) {
        const std::size_t idx = static_cast<std::size_t>(i);
        std::string name = idx < c.categories().size() && !c.categories()[idx].empty() ? c.categories()[idx]
                                                                                       : std::to_string(i + 1);
        const long double share = std::fabs(static_cast<long double>(value_at(c.series()[0], idx))) / total;
        char percent[16];
        std::snprintf(percent, sizeof percent, "  %.0f%%", static_cast<double>(share * 100));
        add_legend_entry(c, i, count, name + percent);
    }
    c.valid = !c.wedges.empty();
}

}  // namespace

void lay_out(Chart& c) {
    c.bars.clear();
    c.points.clear();
    c.wedges.clear();
    c.ticks.clear();
    c.legend.clear();
    c.layout = {};
    c.valid = false;
    if (c.width() < 1 || c.height() < 1 || !has_values(c)) return;
    switch (c.kind()) {
        case KSTV_CHART_BAR: horizontal(c); break;
        case KSTV_CHART_PIE: pie(c); break;
        default: vertical(c); break;
    }
}

}  // namespace kestova::chart::internal
