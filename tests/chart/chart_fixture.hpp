// A chart owned by the test, with helpers to read its lists.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "kstv_chart.h"

namespace kstv::test {

// Wraps the C chart handle in an owning pointer and copies the computed lists out into vectors. A
// test builds a chart with make_chart, gives it series with add, then calls a list helper; no
// separate compute call is needed in between. The vectors are copies, so they keep the state at
// the time of the call when the chart changes later.
struct ChartDeleter {
    void operator()(kstv_chart* c) const { kstv_chart_destroy(c); }
};
using ChartPtr = std::unique_ptr<kstv_chart, ChartDeleter>;

inline ChartPtr make_chart(int32_t kind, double w, double h) {
    ChartPtr c(kstv_chart_create());
    kstv_chart_set_kind(c.get(), kind);
    kstv_chart_set_rect(c.get(), w, h);
    return c;
}

// Passes on the C call's result: the new series' index from 0, or -1 when refused. A null name
// leaves the label to the chart.
inline int32_t add(kstv_chart* c, std::initializer_list<double> values, const char* name = nullptr) {
    const std::vector<double> v(values);
    return kstv_chart_add_series(c, name, v.data(), static_cast<int32_t>(v.size()));
}

// Sized from the count first, with zeroed records, then filled by index.
inline std::vector<kstv_chart_bar> bars(kstv_chart* c) {
    std::vector<kstv_chart_bar> out(static_cast<std::size_t>(kstv_chart_primitive_count(c, KSTV_CHART_PRIM_BARS)));
    for (std::size_t i = 0; i < out.size(); ++i) kstv_chart_get_bar(c, static_cast<int32_t>(i), &out[i]);
    return out;
}

inline std::vector<kstv_chart_tick> ticks(kstv_chart* c) {
    std::vector<kstv_chart_tick> out(static_cast<std::size_t>(kstv_chart_primitive_count(c, KSTV_CHART_PRIM_TICKS)));
    for (std::size_t i = 0; i < out.size(); ++i) kstv_chart_get_tick(c, static_cast<int32_t>(i), &out[i]);
    return out;
}

inline std::vector<kstv_chart_legend_entry> legend(kstv_chart* c) {
    std::vector<kstv_chart_legend_entry> out(
        static_cast<std::size_t>(kstv_chart_primitive_count(c, KSTV_CHART_PRIM_LEGEND)));
    for (std::size_t i = 0; i < out.size(); ++i) kstv_chart_get_legend(c, static_cast<int32_t>(i), &out[i]);
    return out;
}

inline std::vector<kstv_chart_point> points(kstv_chart* c) {
    std::vector<kstv_chart_point> out(static_cast<std::size_t>(kstv_chart_primitive_count(c, KSTV_CHART_PRIM_POINTS)));
    for (std::size_t i = 0; i < out.size(); ++i) kstv_chart_get_point(c, static_cast<int32_t>(i), &out[i]);
    return out;
}

}  // namespace kstv::test
