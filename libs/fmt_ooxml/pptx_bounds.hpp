// The ranges numbers read from a deck are held to before they reach the caller: a crafted file
// cannot hand out a 21-million-point font, a frame of a billion slides or a rotation of many
// turns. Each range is the one the file format allows for that attribute.
#pragma once

#include <pugixml.hpp>

#include <cstdint>

#include "pptx_geometry.hpp"

namespace kestova::ooxml::pptx {

// Font sizes: sz 100..400000 (hundredths of a point).
inline constexpr double kMinFontPoints = 1, kMaxFontPoints = 4000;
// Coordinates: EMU, +-27273042316900 for positions, 0..27273042316900 for extents.
inline constexpr double kMaxCoordinateEmu = 27273042316900.0;
// Slide sizes: 914400..51206400 EMU a side (1 to 56 inches).
inline constexpr double kMinSlideEmu = 914400, kMaxSlideEmu = 51206400;
// Line widths: 0..20116800 EMU.
inline constexpr double kMaxLinePoints = 1584;
// Character spacing: spc -400000..400000 (hundredths of a point).
inline constexpr double kMaxSpacingPoints = 4000;
// One turn in the 60000ths of a degree of rot.
inline constexpr int64_t kTurn = 21600000;

// A run's sz in points, within kMinFontPoints..kMaxFontPoints; 0 (not given) when the
// attribute is missing, not a number, or 0 or less.
double font_points(pugi::xml_attribute sz);
// rot wrapped into 0..kTurn-1; 0 when missing or not a number.
int32_t wrapped_rotation(const char* rot);
// A line width of `emu` in points within 0..kMaxLinePoints; 0 for a value that is not a number.
double line_points(double emu);
// A slide side read from p:sldSz, within the slide range; `fallback` when not above 0.
double slide_side(double emu, double fallback);
// The rectangle with every position and extent inside the coordinate range for a slide of
// `width` x `height` EMU (extents not below 0; a value that is not a number counts as 0).
Rect bounded_rect(const Rect& r, double width, double height);
// `value` within -limit..limit; 0 when it is not a number.
double within(double value, double limit);

}  // namespace kestova::ooxml::pptx
