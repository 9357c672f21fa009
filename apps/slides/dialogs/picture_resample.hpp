// Lowering a picture's pixel resolution: the size a longest side of `target` pixels gives, and
// the nearest-neighbour resample to it.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::slides {

struct PixelSize {
    int32_t width = 0, height = 0;
};

// With s = target / max(width, height) in single precision: width x s + 0.5 and height x s + 0.5,
// truncated, each at least 1. Only meaningful when target is below the longest side.
PixelSize compressed_size(int32_t width, int32_t height, int32_t target);

// The `to` sized image where pixel (c, r) is source pixel (min(trunc((c + 0.5) / s), width - 1),
// min(trunc((r + 0.5) / s), height - 1)), s = target / max(width, height) as above. The column of
// each destination pixel is worked out once, and each source row is read at most once, so the
// source is never walked more than once. Empty when a size is not positive or `source` is
// shorter than width x height.
std::vector<uint32_t> resample_nearest(const std::vector<uint32_t>& source, int32_t width, int32_t height,
                                       int32_t target, PixelSize to);

}  // namespace kestova::slides
