/*
 * Scales and limits numbers read from a deck, testing for NaN first because std::clamp would pass
 * it through.
 */
#include "pptx_bounds.hpp"

#include <algorithm>
#include <cmath>

#include "pptx_common.hpp"

namespace kestova::ooxml::pptx {

double within(double value, double limit) {
    if (!std::isfinite(value)) return std::isnan(value) ? 0 : std::copysign(limit, value);
    return std::clamp(value, -limit, limit);
}

double font_points(pugi::xml_attribute sz) {
    if (!sz) return 0;
    const double value = parse_double(sz.value());
    if (!(value > 0)) return 0;
    return std::clamp(value / 100.0, kMinFontPoints, kMaxFontPoints);
}

int32_t wrapped_rotation(const char* rot) {
    // The remainder keeps the sign of rot, so a negative angle gets one turn added: -5400000
    // becomes 16200000.
    int64_t value = parse_int64(rot) % kTurn;
    if (value < 0) value += kTurn;
    return static_cast<int32_t>(value);
}

double line_points(double emu) {
    if (std::isnan(emu)) return 0;
    return std::clamp(emu / 12700.0, 0.0, kMaxLinePoints);
}

double slide_side(double emu, double fallback) {
    if (!(emu > 0)) return fallback;
    return std::clamp(emu, kMinSlideEmu, kMaxSlideEmu);
}

Rect bounded_rect(const Rect& r, double width, double height) {
    // The rectangle is in fractions of the slide, so the EMU limit is divided by each side; width
    // and height must be above 0, as slide_side returns them.
    const double wide = kMaxCoordinateEmu / width, high = kMaxCoordinateEmu / height;
    Rect out;
    out.x = within(r.x, wide);
    out.y = within(r.y, high);
    out.cx = std::max(0.0, within(r.cx, wide));
    out.cy = std::max(0.0, within(r.cy, high));
    return out;
}

}  // namespace kestova::ooxml::pptx
