// A picture's adjusted pixels: grey or washed out, then brightness and contrast per channel.
#include <algorithm>
#include <cmath>

#include "presentation.hpp"

namespace kestova::slides {

// Both sides are cast before the multiplication, so the product is formed in size_t and not in the
// narrower type of the dimensions.
bool Picture::has_pixels() const {
    return px_width > 0 && px_height > 0 &&
           pixels.size() == static_cast<size_t>(px_width) * static_cast<size_t>(px_height);
}

bool Picture::has_adjustments() const {
    return grayscale || washout || std::fabs(brightness) > 0.001f || std::fabs(contrast) > 0.001f;
}

// Leaves adjusted empty when there is nothing to apply or too few source pixels; otherwise it
// holds one entry per pixel. pixels itself is not changed, so repeated calls do not add up.
void Picture::apply_adjustments() {
    if (!has_adjustments() || px_width <= 0 || px_height <= 0) {
        adjusted.clear();
        return;
    }
    const size_t count = static_cast<size_t>(px_width) * static_cast<size_t>(px_height);
    if (pixels.size() < count) {
        adjusted.clear();
        return;
    }
    adjusted.resize(count);
    const float b = brightness * 255.0f;
    // Contrast 0 gives a factor of 1, 0.5 gives 1.5 / 0.5 = 3, and -1 gives 0, which pulls each
    // channel to 128. The cap at 0.999 keeps the divisor above zero.
    const float k = (contrast + 1.0f) / (1.0f - std::min(contrast, 0.999f));
    const auto channel = [&](float c) {
        const float v = std::clamp((c - 128.0f) * k + 128.0f + b, 0.0f, 255.0f);
        // Rounds to nearest. The clamp keeps the result at 255 or less, so no channel spills into
        // its neighbour when packed.
        return static_cast<uint32_t>(v + 0.5f);
    };
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        float r = static_cast<float>((p >> 16) & 0xFF), g = static_cast<float>((p >> 8) & 0xFF),
              bl = static_cast<float>(p & 0xFF);
        if (grayscale || washout) {
            float l = 0.299f * r + 0.587f * g + 0.114f * bl;
            // Squeezes luminance into the light end: 0 becomes 178.5 and 255 stays 255.
            if (washout) l = l * 0.3f + 178.5f;
            r = g = bl = l;
        }
        adjusted[i] = (p & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(bl);
    }
}

}  // namespace kestova::slides
