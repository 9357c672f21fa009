// How the program's shape kinds and dash styles meet a file's preset geometries and line dashes.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::slides {

// The preset geometry of a shape kind ("roundRect" for 9, "triangle" for 4); null for the kinds
// that have none (polygon, freeform).
const char* preset_of_kind(int32_t kind);
// The kind of a preset geometry, -1 when the program draws none of its own for it.
int32_t kind_of_preset(const std::string& preset);
// A file's dash code (kstv_pptx_shape_style.dash) as the program's dash style (0 solid, 1 dashed,
// 2 dotted, 3 dash-dot, 4 long dash), and back.
int32_t dash_of_file_code(int32_t code);
int32_t file_code_of_dash(int32_t dash);

}  // namespace kestova::slides
