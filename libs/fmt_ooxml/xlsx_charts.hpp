// Chart parts: the kind, data range, title and legend read from a chart part into the chart
// record, and a chart part made from one. A chart that names its own part is written back with it.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

inline constexpr const char* kChartRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
inline constexpr const char* kChartContentType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";

// What a chart part says, as far as the chart record holds it.
struct ChartRead {
    int32_t kind = -1;
    int32_t first_row = -1, first_col = -1, last_row = -1, last_col = -1;
    int32_t first_col_labels = 0;
    std::string title;
    int32_t show_legend = 0;
};

// `root` is the chart part's document; `sheet_name` the sheet the chart lies on (a series over
// another sheet's cells leaves the range at -1).
ChartRead read_chart(const pugi::xml_document& root, const std::string& sheet_name);

// A chart part for a chart of one of the nine kinds, over cells of `sheet_name`.
std::string build_chart_xml(const kstv_xlsx_chart& chart, const std::string& sheet_name);

}  // namespace kestova::ooxml
