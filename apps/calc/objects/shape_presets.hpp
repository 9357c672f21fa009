// The preset geometries of workbook drawings for the shape kinds Calc draws: a shape read from a
// workbook is drawn as the nearest kind, and a shape made in Calc is saved under its preset.
#pragma once

#include <cstdint>
#include <string_view>

#include "shapes.hpp"

namespace kestova::calc {

// The preset geometry of a kind ("rect" ...); "rect" outside 0..23.
std::string_view shape_preset(ShapeKind kind);
// The kind a preset geometry is drawn as; rectangles for presets Calc has no kind for.
ShapeKind shape_kind_of_preset(std::string_view preset);

}  // namespace kestova::calc
