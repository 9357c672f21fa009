/*
 * Stores a chart's inputs, replacing unusable numbers and choices with usable ones instead of
 * reporting them, and puts off the layout until update() is called. Each change sets dirty_, so
 * several changes in a row cost one lay_out() call, and an update() with no change before it costs
 * none.
 */
#include "chart.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::chart::internal {

namespace {

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

void Chart::set_kind(int32_t kind) {
    // Kinds are clamped, so 9 is stored as 5 and -1 as 0, while an unknown legend position or
    // grouping falls back to a default.
    kind_ = std::clamp(kind, 0, 5);
    dirty_ = true;
}

void Chart::set_rect(double width, double height) {
    // "> 0" is false for NaN; infinity is refused too, since no layout fits in it.
    width_ = std::isfinite(width) && width > 0 ? width : 0.0;
    height_ = std::isfinite(height) && height > 0 ? height : 0.0;
    dirty_ = true;
}

void Chart::set_legend(int32_t position) {
    legend_ = position >= KSTV_CHART_LEGEND_NONE && position <= KSTV_CHART_LEGEND_LEFT ? position : KSTV_CHART_LEGEND_RIGHT;
    dirty_ = true;
}

void Chart::set_grouping(int32_t grouping) {
    grouping_ = grouping == KSTV_CHART_GROUPING_STACKED || grouping == KSTV_CHART_GROUPING_PERCENT
                    ? grouping
                    : KSTV_CHART_GROUPING_SIDE_BY_SIDE;
    dirty_ = true;
}

void Chart::set_categories(const char* const* names, int32_t count) {
    // Set first, because the copying below can throw after the old names are gone, and the next
    // update() must still notice.
    dirty_ = true;
    categories_.clear();
    if (names == nullptr || count <= 0) return;
    std::vector<std::string> copied;
    copied.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) copied.emplace_back(names[i] != nullptr ? names[i] : "");
    categories_ = std::move(copied);
}

int32_t Chart::add_series(const char* name, const double* values, int32_t count) {
    // Built aside and moved in last, so running out of memory leaves the existing series as they
    // were. The caller must rule out a negative count, which the cast would turn into a huge size.
    Series s;
    s.name = name != nullptr ? name : "";
    s.values.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) s.values.push_back(finite_or_zero(values[i]));
    series_.push_back(std::move(s));
    dirty_ = true;
    return static_cast<int32_t>(series_.size() - 1);
}

void Chart::clear_series() {
    series_.clear();
    dirty_ = true;
}

void Chart::update() {
    if (!dirty_) return;
    lay_out(*this);
    // Reached only when lay_out() returns: if it throws, the chart stays dirty and the next
    // update() tries again.
    dirty_ = false;
}

}  // namespace kestova::chart::internal
