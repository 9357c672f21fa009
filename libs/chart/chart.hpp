// The chart object: its inputs and the layout cache rebuilt from them.
#pragma once

#include <string>
#include <vector>

#include "kstv_chart.h"

namespace kestova::chart::internal {

struct Series {
    std::string name;
    std::vector<double> values;  // every value finite
};

class Chart {
public:
    void set_kind(int32_t kind);
    void set_rect(double width, double height);
    void set_categories(const char* const* names, int32_t count);
    void set_legend(int32_t position);
    void set_grouping(int32_t grouping);
    int32_t add_series(const char* name, const double* values, int32_t count);
    void clear_series();

    // Lays out when an input changed since the last layout.
    void update();

    // The inputs, read by the layout.
    int32_t kind() const { return kind_; }
    double width() const { return width_; }
    double height() const { return height_; }
    int32_t legend_position() const { return legend_; }
    int32_t grouping() const { return grouping_; }
    const std::vector<std::string>& categories() const { return categories_; }
    const std::vector<Series>& series() const { return series_; }

    // The layout cache, valid after update().
    std::vector<kstv_chart_bar> bars;
    std::vector<kstv_chart_point> points;
    std::vector<kstv_chart_wedge> wedges;
    std::vector<kstv_chart_tick> ticks;
    std::vector<kstv_chart_legend_entry> legend;
    kstv_chart_layout layout{};
    bool valid = false;

private:
    int32_t kind_ = 0;
    double width_ = 0;
    double height_ = 0;
    int32_t legend_ = KSTV_CHART_LEGEND_RIGHT;
    int32_t grouping_ = KSTV_CHART_GROUPING_SIDE_BY_SIDE;
    std::vector<std::string> categories_;
    std::vector<Series> series_;
    bool dirty_ = true;
};

// Rebuilds the cache of `chart` from its inputs (defined in layout.cpp).
void lay_out(Chart& chart);

}  // namespace kestova::chart::internal
