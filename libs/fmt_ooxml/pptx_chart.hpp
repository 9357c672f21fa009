// Chart frames of a slide: the reader lives in the shape-tree walk (read_chart, pptx_walk.hpp);
// the writer makes a chart part of our own from a chart's data, and the frame that points to it.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_fmt_pptx.h"

namespace kestova::ooxml::pptx {

// Kinds 0..3 are written from their data; any other chart goes out as its stored parts.
bool writes_own_chart(const kstv_pptx_chart& chart);
std::string write_chart_part(const kstv_pptx_chart& chart);
// The graphic frame of a chart at the EMU rectangle, naming its part through `rel_id`.
std::string write_chart_frame(int id, const std::string& rel_id, int64_t x, int64_t y, int64_t cx, int64_t cy);

}  // namespace kestova::ooxml::pptx
