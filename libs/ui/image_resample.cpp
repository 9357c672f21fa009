// Mitchell resampling of a straight-alpha block. The sampling grid is pixman's: positions in 16.16
// fixed point stepped from the first pixel, snapped to the centre of one of 16 phases, four taps
// from floor(position - 1.5), each phase's weights the kernel at the tap centres normalised to
// 65536. The separable passes keep that grid, so they draw what pixman's separable convolution
// draws (to a level of rounding) for a fraction of its per-pixel cost.
#include "image_resample.hpp"

#include <pixman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kestova::ui::internal {

namespace {

using v4f = float __attribute__((vector_size(16)));
using v4i = int32_t __attribute__((vector_size(16)));
using v4u8 = uint8_t __attribute__((vector_size(4)));

constexpr int kPhaseBits = 4;
constexpr int kPhases = 1 << kPhaseBits;
constexpr int64_t kFixedOne = 65536;
// Half the filter's width less half a pixel (4 taps), as pixman offsets its first tap.
constexpr int64_t kTapOffset = (4 * kFixedOne - kFixedOne) / 2;
// Matrix entries beyond this (in block pixels) are clamped before going to fixed point; positions
// are summed in 128 bits, so no scratch size or offset can overflow them.
constexpr double kMaxEntry = 1 << 30;
using Wide = __int128;

// Mitchell-Netravali, B = C = 1/3.
double mitchell(double x) {
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
    if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
    return 0;
}

// The weights of the four taps of each phase, in 16.16 fixed point summing to exactly 65536 like
// pixman's table, then as floats.
const std::array<float, kPhases * 4>& phase_weights() {
    static const std::array<float, kPhases * 4> table = [] {
        std::array<float, kPhases * 4> t{};
        for (int p = 0; p < kPhases; ++p) {
            const double position = 2 + (p + 0.5) / kPhases;  // any whole pixel plus the phase's centre
            const double first = std::floor(position - 1.5);
            double w[4], sum = 0;
            for (int k = 0; k < 4; ++k) sum += w[k] = mitchell(first + k + 0.5 - position);
            int64_t fixed[4], total = 0;
            for (int k = 0; k < 4; ++k) total += fixed[k] = std::llround(w[k] / sum * kFixedOne);
            fixed[1] += kFixedOne - total;  // rounding remainder, as a normalised table has none
            for (int k = 0; k < 4; ++k) t[p * 4 + k] = static_cast<float>(fixed[k]) / kFixedOne;
        }
        return t;
    }();
    return table;
}

// pixman_double_to_fixed (truncation toward zero), clamped so it cannot overflow.
int64_t to_fixed(double v) {
    if (!(v > -kMaxEntry)) v = -kMaxEntry;  // NaN too
    if (v > kMaxEntry) v = kMaxEntry;
    return static_cast<int64_t>(v * 65536.0);
}

// A 16.16 point transformed and rounded the way pixman does it.
Wide fixed_mul_sum(int64_t a, int64_t pa, int64_t b, int64_t pb, int64_t c) {
    return (Wide{a} * pa + Wide{b} * pb + Wide{c} * kFixedOne + 0x8000) >> 16;
}

uint32_t premultiply(const uint8_t* p) {
    const uint32_t a = p[3];
    if (a == 255) return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    if (a == 0) return 0;
    // (v * a + 127) / 255 exactly, without the division.
    auto mul = [a](uint32_t v) {
        const uint32_t t = v * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (a << 24) | (mul(p[2]) << 16) | (mul(p[1]) << 8) | mul(p[0]);
}

// The block's pixels [x0, x0 + w) x [y0, y0 + h) premultiplied into a tightly packed buffer.
std::vector<uint32_t> premultiplied_region(const PixelBlock& block, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    std::vector<uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = block.pixels + static_cast<int64_t>(y0 + y) * block.row_bytes + 4 * int64_t{x0};
        uint32_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int32_t x = 0; x < w; ++x) dst[x] = premultiply(row + 4 * x);
    }
    return out;
}

// ---- the separable passes ---------------------------------------------------------------------

// For each output position along one axis: its four source indices (edge pixels repeated) and
// their weights.
struct AxisTaps {
    std::vector<int32_t> index;
    std::vector<v4f> weight;  // each weight in all four lanes
    int32_t lowest = 0, highest = 0;
};

// `position(i)` gives output i's sampling position (16.16), snapped here to its phase's centre.
template <class Position>
AxisTaps axis_taps(int32_t count, int32_t source_size, Position position) {
    const auto& table = phase_weights();
    AxisTaps taps;
    taps.index.resize(static_cast<std::size_t>(count) * 4);
    taps.weight.resize(static_cast<std::size_t>(count) * 4);
    taps.lowest = source_size - 1;
    taps.highest = 0;
    const int64_t limit = (int64_t{source_size} + 8) * kFixedOne;
    for (int32_t i = 0; i < count; ++i) {
        const Wide wide = position(i);  // beyond the clamp every tap is the edge pixel anyway
        const int64_t x = wide < -8 * kFixedOne ? -8 * kFixedOne : wide > limit ? limit : static_cast<int64_t>(wide);
        const int64_t snapped = ((x >> (16 - kPhaseBits)) << (16 - kPhaseBits)) + ((kFixedOne >> kPhaseBits) >> 1);
        const int phase = static_cast<int>((snapped & 0xFFFF) >> (16 - kPhaseBits));
        const int64_t x1 = (snapped - 1 - kTapOffset) >> 16;
        for (int k = 0; k < 4; ++k) {
            const auto index = static_cast<int32_t>(std::clamp<int64_t>(x1 + k, 0, source_size - 1));
            taps.index[static_cast<std::size_t>(i) * 4 + k] = index;
            const float w = table[phase * 4 + k];
            taps.weight[static_cast<std::size_t>(i) * 4 + k] = v4f{w, w, w, w};
            taps.lowest = std::min(taps.lowest, index);
            taps.highest = std::max(taps.highest, index);
        }
    }
    return taps;
}

// One pixel premultiplied exactly as premultiply() does, as four floats b, g, r, a.
v4f load_premultiplied(const uint8_t* p) {
#if defined(__SSE2__)
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);  // 16-bit lanes
    if (p[3] != 255) {
        const __m128i a = _mm_insert_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)), 255, 3);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(w, a), _mm_set1_epi16(128));
        w = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    }
    return reinterpret_cast<v4f>(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)));
#else
    v4u8 bytes;
    std::memcpy(&bytes, p, 4);
    const v4i v = __builtin_convertvector(bytes, v4i);
    if (v[3] == 255) return __builtin_convertvector(v, v4f);
    const v4i a = {v[3], v[3], v[3], 255};
    const v4i t = v * a + 128;
    return __builtin_convertvector((t + (t >> 8)) >> 8, v4f);
#endif
}

// Rounded half up and clamped to a valid premultiplied pixel (no channel above alpha).
uint32_t pack(v4f sum) {
#if defined(__SSE2__)
    __m128 s = _mm_add_ps(reinterpret_cast<__m128>(sum), _mm_set1_ps(0.5f));
    s = _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    s = _mm_min_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
    __m128i q = _mm_cvttps_epi32(s);
    q = _mm_packs_epi32(q, q);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
#else
    const v4f zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
    v4f s = sum + 0.5f;
    s = s < zero ? zero : s;
    s = s > top ? top : s;
    const v4f alpha = {s[3], s[3], s[3], s[3]};
    s = s > alpha ? alpha : s;
    const v4i q = __builtin_convertvector(s, v4i);
    return (static_cast<uint32_t>(q[3]) << 24) | (static_cast<uint32_t>(q[2]) << 16) |
           (static_cast<uint32_t>(q[1]) << 8) | static_cast<uint32_t>(q[0]);
#endif
}

class SeparableResampler {
public:
    SeparableResampler(const PixelBlock& block, AxisTaps columns, AxisTaps rows, int32_t width)
        : block_(block), columns_(std::move(columns)), rows_(std::move(rows)), width_(width),
          source_(static_cast<std::size_t>(columns_.highest - columns_.lowest + 1)) {
        for (auto& r : filtered_) r.resize(static_cast<std::size_t>(width));
        // A large reduction reads a few columns in every stretch: only those are converted.
        std::vector<uint8_t> used(source_.size(), 0);
        for (int32_t index : columns_.index) used[static_cast<std::size_t>(index - columns_.lowest)] = 1;
        for (std::size_t x = 0; x < used.size(); ++x)
            if (used[x] != 0) used_.push_back(columns_.lowest + static_cast<int32_t>(x));
        if (used_.size() == used.size()) used_.clear();  // every column: one contiguous pass
    }

    void run(const Scratch& out) {
        for (int32_t j = 0; j < out.height; ++j) {
            const int32_t* ri = &rows_.index[static_cast<std::size_t>(j) * 4];
            const v4f* rw = &rows_.weight[static_cast<std::size_t>(j) * 4];
            const v4f* r0 = filtered_row(ri[0]);
            const v4f* r1 = filtered_row(ri[1]);
            const v4f* r2 = filtered_row(ri[2]);
            const v4f* r3 = filtered_row(ri[3]);
            const v4f w0 = rw[0], w1 = rw[1], w2 = rw[2], w3 = rw[3];
            uint32_t* dst = out.pixels + static_cast<std::size_t>(j) * static_cast<std::size_t>(out.width);
            for (int32_t i = 0; i < width_; ++i) dst[i] = pack(r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + r3[i] * w3);
        }
    }

private:
    // The source row filtered horizontally; four consecutive rows never share a slot.
    const v4f* filtered_row(int32_t row) {
        const int slot = row & 3;
        if (slot_row_[slot] == row) return filtered_[slot].data();
        slot_row_[slot] = row;
        const uint8_t* src = block_.pixels + static_cast<int64_t>(row) * block_.row_bytes;
        if (used_.empty()) {
            for (int32_t x = columns_.lowest; x <= columns_.highest; ++x)
                source_[static_cast<std::size_t>(x - columns_.lowest)] = load_premultiplied(src + 4 * int64_t{x});
        } else {
            for (int32_t x : used_)
                source_[static_cast<std::size_t>(x - columns_.lowest)] = load_premultiplied(src + 4 * int64_t{x});
        }
        const v4f* s = source_.data() - columns_.lowest;
        const int32_t* ci = columns_.index.data();
        const v4f* cw = columns_.weight.data();
        v4f* dst = filtered_[slot].data();
        for (int32_t i = 0; i < width_; ++i, ci += 4, cw += 4)
            dst[i] = s[ci[0]] * cw[0] + s[ci[1]] * cw[1] + s[ci[2]] * cw[2] + s[ci[3]] * cw[3];
        return dst;
    }

    const PixelBlock& block_;
    AxisTaps columns_, rows_;
    int32_t width_;
    std::vector<v4f> source_;  // the row's pixels from columns_.lowest, premultiplied
    std::vector<int32_t> used_;  // the columns the taps read, when not all of them
    std::array<std::vector<v4f>, 4> filtered_;
    std::array<int32_t, 4> slot_row_{-1, -1, -1, -1};
};

// ---- pixman, for rotation and skew -------------------------------------------------------------

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

bool fits_pixman(int64_t v) { return v > INT32_MIN / 2 && v < INT32_MAX / 2; }

// Resamples the premultiplied `source` (the block's pixels from (left, top), w x h) with the
// fixed-point matrix whose translation is given for the whole block.
bool pixman_resample(uint32_t* source, int32_t w, int32_t h, int32_t left, int32_t top, const int64_t m[6],
                     const Scratch& out) {
    const int64_t x0 = m[4] - int64_t{left} * kFixedOne, y0 = m[5] - int64_t{top} * kFixedOne;
    for (int64_t v : {m[0], m[1], m[2], m[3], x0, y0})
        if (!fits_pixman(v)) return false;
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source, w * 4));
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, out.width, out.height, out.pixels, out.width * 4));
    if (!src || !dst) return false;
    pixman_transform_t transform = {{
        {static_cast<pixman_fixed_t>(m[0]), static_cast<pixman_fixed_t>(m[2]), static_cast<pixman_fixed_t>(x0)},
        {static_cast<pixman_fixed_t>(m[1]), static_cast<pixman_fixed_t>(m[3]), static_cast<pixman_fixed_t>(y0)},
        {0, 0, pixman_fixed_1},
    }};
    pixman_image_set_transform(src.get(), &transform);
    int n_params = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n_params, pixman_fixed_1, pixman_fixed_1, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, kPhaseBits, kPhaseBits);
    if (params == nullptr) return false;
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
    std::free(params);
    // Edge pixels extend outwards, so the block's border is not faded by the kernel.
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, out.width, out.height);
    return true;
}

// The matrix in 16.16 fixed point, order xx, yx, xy, yy, x0, y0.
void fixed_matrix(const cairo_matrix_t& m, int64_t out[6]) {
    out[0] = to_fixed(m.xx);
    out[1] = to_fixed(m.yx);
    out[2] = to_fixed(m.xy);
    out[3] = to_fixed(m.yy);
    out[4] = to_fixed(m.x0);
    out[5] = to_fixed(m.y0);
}

bool usable(const PixelBlock& block, const cairo_matrix_t& m, const Scratch& out) {
    if (block.pixels == nullptr || block.width <= 0 || block.height <= 0 || out.pixels == nullptr || out.width <= 0 ||
        out.height <= 0)
        return false;
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        if (!std::isfinite(v)) return false;
    return true;
}

// Rotation or skew: pixman over the block's pixels the scratch can reach (its corners mapped back,
// widened by the taps' reach, so edge repetition only ever happens at the block's own edges).
bool resample_general(const PixelBlock& block, const cairo_matrix_t& m, const int64_t fixed[6], const Scratch& out) {
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (double cx : {0.0, static_cast<double>(out.width)})
        for (double cy : {0.0, static_cast<double>(out.height)}) {
            double x = cx, y = cy;
            cairo_matrix_transform_point(&m, &x, &y);
            lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
            lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
        }
    const auto cut = [](double v, int32_t size) {
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    const int32_t left = cut(std::floor(lo_x) - 4, block.width - 1), right = cut(std::ceil(hi_x) + 4, block.width - 1);
    const int32_t top = cut(std::floor(lo_y) - 4, block.height - 1), bottom = cut(std::ceil(hi_y) + 4, block.height - 1);
    const int32_t w = right - left + 1, h = bottom - top + 1;
    std::vector<uint32_t> source = premultiplied_region(block, left, top, w, h);
    return pixman_resample(source.data(), w, h, left, top, fixed, out);
}

}  // namespace

bool resample_block(const PixelBlock& block, const cairo_matrix_t& to_block, const Scratch& out) {
    if (!usable(block, to_block, out)) return false;
    int64_t m[6];
    fixed_matrix(to_block, m);
    if (m[1] != 0 || m[2] != 0) return resample_general(block, to_block, m, out);

    // Positions of the first pixel's centre, stepped by the scale.
    const int64_t half = kFixedOne / 2;
    const Wide first_x = fixed_mul_sum(m[0], half, m[2], half, m[4]);
    const Wide first_y = fixed_mul_sum(m[1], half, m[3], half, m[5]);
    if (m[0] == kFixedOne && m[3] == kFixedOne && (first_x - half) % kFixedOne == 0 &&
        (first_y - half) % kFixedOne == 0) {
        // Unscaled at a whole-pixel offset: each scratch pixel is one block pixel.
        const auto dx = static_cast<int64_t>((first_x - half) / kFixedOne);
        const auto dy = static_cast<int64_t>((first_y - half) / kFixedOne);
        for (int32_t j = 0; j < out.height; ++j) {
            const auto row = static_cast<int32_t>(std::clamp<int64_t>(dy + j, 0, block.height - 1));
            const uint8_t* src = block.pixels + static_cast<int64_t>(row) * block.row_bytes;
            uint32_t* dst = out.pixels + static_cast<std::size_t>(j) * static_cast<std::size_t>(out.width);
            for (int32_t i = 0; i < out.width; ++i) {
                const auto col = static_cast<int32_t>(std::clamp<int64_t>(dx + i, 0, block.width - 1));
                dst[i] = premultiply(src + 4 * int64_t{col});
            }
        }
        return true;
    }
    // Along a row pixman steps from the first position; each row's position comes from its own
    // transformed point.
    AxisTaps columns = axis_taps(out.width, block.width, [&](int32_t i) { return first_x + Wide{m[0]} * i; });
    AxisTaps rows = axis_taps(out.height, block.height, [&](int32_t j) {
        return fixed_mul_sum(m[1], half, m[3], int64_t{j} * kFixedOne + half, m[5]);
    });
    SeparableResampler resampler(block, std::move(columns), std::move(rows), out.width);
    resampler.run(out);
    return true;
}

bool resample_block_pixman(const PixelBlock& block, const cairo_matrix_t& to_block, const Scratch& out) {
    if (!usable(block, to_block, out)) return false;
    int64_t m[6];
    fixed_matrix(to_block, m);
    std::vector<uint32_t> source = premultiplied_region(block, 0, 0, block.width, block.height);
    return pixman_resample(source.data(), block.width, block.height, 0, 0, m, out);
}

}  // namespace kestova::ui::internal
