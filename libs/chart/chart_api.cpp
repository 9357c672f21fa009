// The exported C functions of kstv_chart.
#include <new>
#include <vector>

#include "chart.hpp"
#include "kstv_chart.h"

using kestova::chart::internal::Chart;

// The handle C callers hold. One made by kstv_chart_create() belongs to the caller, who must end
// it with kstv_chart_destroy().
struct kstv_chart {
    Chart impl;
};

namespace {

// Brings the layout up to date; a layout that runs out of memory leaves empty lists.
Chart* laid_out(kstv_chart* chart) {
    // Reading goes through here and can rebuild the cache, so threads that share a chart must take
    // turns even when they only read.
    if (chart == nullptr) return nullptr;
    try {
        chart->impl.update();
    } catch (...) {
        // The layout may have filled some lists before it threw. Dropping them keeps callers from
        // seeing half a layout, and because the chart is still dirty, the next read tries again.
        Chart& c = chart->impl;
        c.bars.clear();
        c.points.clear();
        c.wedges.clear();
        c.ticks.clear();
        c.legend.clear();
        c.layout = {};
        c.valid = false;
    }
    return &chart->impl;
}

template <typename Record>
int32_t copy_out(const std::vector<Record>& list, int32_t index, Record* out) {
    // In a list of 3, indexes 0 to 2 are copied, while -1 and 3 return 0 and leave *out as it was.
    if (out == nullptr || index < 0 || static_cast<std::size_t>(index) >= list.size()) return 0;
    *out = list[static_cast<std::size_t>(index)];
    return 1;
}

}  // namespace

// Gives null when memory runs out, since an exception must not cross into C.
KSTV_API kstv_chart* kstv_chart_create(void) { return new (std::nothrow) kstv_chart(); }

KSTV_API void kstv_chart_destroy(kstv_chart* chart) { delete chart; }

KSTV_API void kstv_chart_set_kind(kstv_chart* chart, kstv_chart_kind kind) {
    if (chart != nullptr) chart->impl.set_kind(kind);
}

KSTV_API void kstv_chart_set_rect(kstv_chart* chart, double width, double height) {
    if (chart != nullptr) chart->impl.set_rect(width, height);
}

KSTV_API void kstv_chart_set_legend(kstv_chart* chart, kstv_chart_legend_position position) {
    if (chart != nullptr) chart->impl.set_legend(position);
}

KSTV_API void kstv_chart_set_grouping(kstv_chart* chart, kstv_chart_grouping grouping) {
    if (chart != nullptr) chart->impl.set_grouping(grouping);
}

KSTV_API void kstv_chart_set_categories(kstv_chart* chart, const char* const* names, int32_t count) {
    if (chart == nullptr) return;
    try {
        chart->impl.set_categories(names, count);
    } catch (...) {
        // This call takes the early return in Chart::set_categories(), so it allocates nothing and
        // cannot throw again. The chart ends up without names rather than with the old ones.
        chart->impl.set_categories(nullptr, 0);
    }
}

KSTV_API int32_t kstv_chart_add_series(kstv_chart* chart, const char* name, const double* values, int32_t count) {
    // Keeps the precondition of Chart::add_series(). A null values is refused even when count is
    // 0, but a count of 0 with a pointer adds an empty series, which takes up an index like the
    // others.
    if (chart == nullptr || values == nullptr || count < 0) return -1;
    try {
        return chart->impl.add_series(name, values, count);
    } catch (...) {
        return -1;
    }
}

KSTV_API void kstv_chart_clear_series(kstv_chart* chart) {
    if (chart != nullptr) chart->impl.clear_series();
}

// The result is 0 when nothing could be laid out. A single-series column chart 80 wide is such a
// case: the side margins take 74, and the 6 left are below the 10 a plot needs.
KSTV_API int32_t kstv_chart_compute(kstv_chart* chart) {
    const Chart* c = laid_out(chart);
    return c != nullptr && c->valid ? 1 : 0;
}

// The count holds until an input changes; after that the next read lays out again, so indexes
// taken from an older count may no longer exist. An unknown selector counts as an empty list.
KSTV_API int32_t kstv_chart_primitive_count(kstv_chart* chart, kstv_chart_primitive selector) {
    const Chart* c = laid_out(chart);
    if (c == nullptr) return 0;
    switch (selector) {
        case KSTV_CHART_PRIM_BARS: return static_cast<int32_t>(c->bars.size());
        case KSTV_CHART_PRIM_POINTS: return static_cast<int32_t>(c->points.size());
        case KSTV_CHART_PRIM_WEDGES: return static_cast<int32_t>(c->wedges.size());
        case KSTV_CHART_PRIM_TICKS: return static_cast<int32_t>(c->ticks.size());
        case KSTV_CHART_PRIM_LEGEND: return static_cast<int32_t>(c->legend.size());
        default: return 0;
    }
}

KSTV_API int32_t kstv_chart_get_bar(kstv_chart* chart, int32_t index, kstv_chart_bar* out) {
    const Chart* c = laid_out(chart);
    return c != nullptr ? copy_out(c->bars, index, out) : 0;
}

KSTV_API int32_t kstv_chart_get_point(kstv_chart* chart, int32_t index, kstv_chart_point* out) {
    const Chart* c = laid_out(chart);
    return c != nullptr ? copy_out(c->points, index, out) : 0;
}

KSTV_API int32_t kstv_chart_get_wedge(kstv_chart* chart, int32_t index, kstv_chart_wedge* out) {
    const Chart* c = laid_out(chart);
    return c != nullptr ? copy_out(c->wedges, index, out) : 0;
}

KSTV_API int32_t kstv_chart_get_tick(kstv_chart* chart, int32_t index, kstv_chart_tick* out) {
    const Chart* c = laid_out(chart);
    return c != nullptr ? copy_out(c->ticks, index, out) : 0;
}

KSTV_API int32_t kstv_chart_get_legend(kstv_chart* chart, int32_t index, kstv_chart_legend_entry* out) {
    const Chart* c = laid_out(chart);
    return c != nullptr ? copy_out(c->legend, index, out) : 0;
}

KSTV_API int32_t kstv_chart_get_layout(kstv_chart* chart, kstv_chart_layout* out) {
    // Tested before laid_out(), so a null out does not cost a layout.
    if (out == nullptr) return 0;
    const Chart* c = laid_out(chart);
    // After a failed layout the fields are all zero, so the caller gets 0 and an untouched *out
    // instead of an empty plot that looks real.
    if (c == nullptr || !c->valid) return 0;
    *out = c->layout;
    return 1;
}
