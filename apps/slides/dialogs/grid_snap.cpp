// The grid rule and the slide's height-to-width proportion of each size preset.
#include "grid_snap.hpp"

#include <cmath>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

constexpr float kSnapGridStep = 0.05f;

}  // namespace

float snap_to_grid(float fraction, bool snapping) {
    if (!snapping) return fraction;
    const float snapped = std::round(fraction / kSnapGridStep) * kSnapGridStep;
    if (!(snapped > 0)) return 0;  // NaN too
    return snapped > 1 ? 1 : snapped;
}

float MainWindow::slide_aspect_ratio() const {
    switch (slide_size_kind) {
    case 1: return 0.75f;
    case 2: return 0.625f;
    default: return 0.5625f;
    }
}

float MainWindow::snap_to_grid_value(float v) const { return kestova::slides::snap_to_grid(v, snap_to_grid); }

}  // namespace kestova::slides
