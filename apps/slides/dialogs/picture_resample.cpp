/*
 * Computes the reduced size of a picture and fills it by nearest-neighbour sampling. Both public
 * functions derive the same scale from the source size and target, so the caller passes the same
 * width, height and target to each and hands the size from compressed_size on to resample_nearest.
 * At 4000 x 3000 and target 1600 the scale is 0.4, giving 1600 x 1200.
 */
#include "picture_resample.hpp"

#include <algorithm>

namespace kestova::slides {

namespace {

float resample_scale(int32_t width, int32_t height, int32_t target) {
    return static_cast<float>(target) / static_cast<float>(std::max(width, height));
}

// The source index along one side of `limit` pixels for destination index i.
int32_t resample_source_index(int32_t i, float scale, int32_t limit) {
    // Samples at the pixel centre: with scale 0.4, index 0 gives 0.5 / 0.4 = 1.25, so source 1,
    // and index 1 gives 3.75, so source 3.
    const float at = (static_cast<float>(i) + 0.5f) / scale;
    // Written negated so that NaN is caught too, before the cast to an integer.
    if (!(at < static_cast<float>(limit))) return limit - 1;
    return std::min(static_cast<int32_t>(at), limit - 1);
}

}  // namespace

PixelSize compressed_size(int32_t width, int32_t height, int32_t target) {
    if (width <= 0 || height <= 0 || target <= 0) return {};
    const float s = resample_scale(width, height, target);
    const auto side = [s](int32_t v) {
        // A very flat picture keeps one pixel: height 5 at scale 0.08 gives 0.9, which truncates
        // to 0.
        return std::max(1, static_cast<int32_t>(static_cast<float>(v) * s + 0.5f));
    };
    return {side(width), side(height)};
}

std::vector<uint32_t> resample_nearest(const std::vector<uint32_t>& source, int32_t width, int32_t height,
                                       int32_t target, PixelSize to) {
    if (width <= 0 || height <= 0 || target <= 0 || to.width <= 0 || to.height <= 0 ||
        source.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    const float s = resample_scale(width, height, target);
    std::vector<int32_t> columns(static_cast<size_t>(to.width));
    for (int32_t c = 0; c < to.width; ++c) columns[static_cast<size_t>(c)] = resample_source_index(c, s, width);
    std::vector<uint32_t> out(static_cast<size_t>(to.width) * static_cast<size_t>(to.height));
    uint32_t* dst = out.data();
    // No source row is -1, so the first pass cannot take the copy branch while previous_out is
    // null.
    int32_t previous_row = -1;
    const uint32_t* previous_out = nullptr;
    for (int32_t r = 0; r < to.height; ++r, dst += to.width) {
        const int32_t row = resample_source_index(r, s, height);
        if (row == previous_row) {  // enlarging repeats a row: copy what was made
            std::copy(previous_out, previous_out + to.width, dst);
            continue;
        }
        const uint32_t* src = source.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t c = 0; c < to.width; ++c) dst[c] = src[columns[static_cast<size_t>(c)]];
        previous_row = row;
        previous_out = dst;
    }
    return out;
}

}  // namespace kestova::slides
