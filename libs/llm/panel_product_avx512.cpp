// The AVX-512 panel kernels: token packing, q4_0 and q8_0 row decoding, and the tiled product.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "kernels.hpp"
#include "panel_product.hpp"
#include "tensor_types.hpp"

// prfchw: every processor with AVX-512 also has the write-intent prefetch.
#define KSTV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c,prfchw")))

namespace kstv_llm {

namespace {

// Register tile: kTileRows rows by kTileGroups groups of sixteen tokens (24 accumulators).
constexpr int kTileRows = 6;
constexpr int kTileGroups = 4;
constexpr int kTileTokens = kTileGroups * kPanelGroup;
// Rows whose partial sums are kept while one stretch of the groups is reused from the cache:
// eight tiles, so that tokens too many for the core's second-level cache (a feed-forward's
// down product) come from further out once per 48 rows.
constexpr int kBlockRows = 8 * kTileRows;
// Elements per stretch: four groups of 256 elements are 64 KiB, 48 decoded rows of it 48 KiB.
constexpr int32_t kStretch = 256;

// v[i] becomes the vector of lane i of every v[j] (new v[i][j] = old v[j][i]): a 16-by-16
// transpose in registers.
KSTV_AVX512 inline void transpose16(__m512 v[16]) {
    __m512 t[16], u[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_ps(v[i], v[i + 1]);
        t[i + 1] = _mm512_unpackhi_ps(v[i], v[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        u[i] = _mm512_shuffle_ps(t[i], t[i + 2], 0x44);
        u[i + 1] = _mm512_shuffle_ps(t[i], t[i + 2], 0xEE);
        u[i + 2] = _mm512_shuffle_ps(t[i + 1], t[i + 3], 0x44);
        u[i + 3] = _mm512_shuffle_ps(t[i + 1], t[i + 3], 0xEE);
    }
    // u[4q + c] holds, in each 128-bit lane L, element 4L + c of rows 4q .. 4q + 3.
    for (int i = 0; i < 8; i += 4)
        for (int c = 0; c < 4; ++c) {
            t[2 * i + c] = _mm512_shuffle_f32x4(u[2 * i + c], u[2 * i + 4 + c], 0x88);
            t[2 * i + 4 + c] = _mm512_shuffle_f32x4(u[2 * i + c], u[2 * i + 4 + c], 0xDD);
        }
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 4; ++c) {
            v[4 * e + c] = _mm512_shuffle_f32x4(t[4 * e + c], t[8 + 4 * e + c], 0x88);
            v[8 + 4 * e + c] = _mm512_shuffle_f32x4(t[4 * e + c], t[8 + 4 * e + c], 0xDD);
        }
}

KSTV_AVX512 void pack_group_avx512(const float* x, int32_t count, int32_t n, float* out) {
    const float* rows[kPanelGroup];
    for (int32_t j = 0; j < kPanelGroup; ++j) rows[j] = x + static_cast<int64_t>(j < count ? j : 0) * n;
    // Sixteen elements of the sixteen tokens at a time, transposed in registers.
    int32_t i = 0;
    for (; i + kPanelGroup <= n; i += kPanelGroup) {
        __m512 v[kPanelGroup];
        for (int32_t j = 0; j < kPanelGroup; ++j) v[j] = j < count ? _mm512_loadu_ps(rows[j] + i) : _mm512_setzero_ps();
        transpose16(v);
        for (int32_t e = 0; e < kPanelGroup; ++e) _mm512_storeu_ps(out + static_cast<int64_t>(i + e) * kPanelGroup, v[e]);
    }
    for (; i < n; ++i)
        for (int32_t j = 0; j < kPanelGroup; ++j)
            out[static_cast<int64_t>(i) * kPanelGroup + j] = j < count ? rows[j][i] : 0.0f;
}

KSTV_AVX512 inline __m512 f16_scale(const uint8_t* p) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    return _mm512_set1_ps(_cvtsh_ss(h));
}

// Decodes nb q4_0 or q8_0 blocks at b into 32·nb floats at o: the fp16 scale times the code.
KSTV_AVX512 inline void decode_blocks(const uint8_t* b, int32_t type, int32_t nb, float* o) {
    if (type == TYPE_Q4_0) {
        // Each nibble's q − 8 from a table: the permute reads only the low four bits of a lane,
        // so the low nibble needs no mask and the high one only a shift.
        const __m512 table = _mm512_setr_ps(-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7);
        for (int32_t k = 0; k < nb; ++k, b += 18, o += 32) {
            const __m512 d = f16_scale(b);
            const __m512i q = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2)));
            const __m512 lo = _mm512_permutexvar_ps(q, table);
            const __m512 hi = _mm512_permutexvar_ps(_mm512_srli_epi32(q, 4), table);
            _mm512_storeu_ps(o, _mm512_mul_ps(d, lo));
            _mm512_storeu_ps(o + 16, _mm512_mul_ps(d, hi));
        }
        return;
    }
    for (int32_t k = 0; k < nb; ++k, b += 34, o += 32) {
        const __m512 d = f16_scale(b);
        const __m512 lo =
            _mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2))));
        const __m512 hi =
            _mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 18))));
        _mm512_storeu_ps(o, _mm512_mul_ps(d, lo));
        _mm512_storeu_ps(o + 16, _mm512_mul_ps(d, hi));
    }
}

bool decodes(int32_t type, int32_t n) { return (type == TYPE_Q4_0 || type == TYPE_Q8_0) && n % 32 == 0; }

KSTV_AVX512 bool decode_rows_avx512(const uint8_t* first, int64_t row_bytes, int32_t type, int32_t rows, int32_t n,
                                    float* out) {
    if (!decodes(type, n)) return false;
    for (int32_t r = 0; r < rows; ++r)
        decode_blocks(first + static_cast<int64_t>(r) * row_bytes, type, n / 32, out + static_cast<int64_t>(r) * n);
    return true;
}

// R rows by G groups over kc elements. w: the rows' first elements (ldw apart, or LD when LD is
// not 0: the decoded rows' fixed stride, which lets the rows share one address register); x:
// the groups' first elements (ldx apart); part: R rows of kTileTokens partial sums, continued
// unless first. The k loop is unrolled four times, which takes its counting off the FMA ports.
template <int R, int G, int LD>
struct PanelTile {
    KSTV_AVX512 static void run(const float* w, int64_t ldw, const float* x, int64_t ldx, int32_t kc, float* part,
                                bool first) {
        __m512 acc[R][G];
        for (int r = 0; r < R; ++r)
            for (int g = 0; g < G; ++g)
                acc[r][g] = first ? _mm512_setzero_ps() : _mm512_loadu_ps(part + r * kTileTokens + g * kPanelGroup);
        const int64_t ld = LD > 0 ? LD : ldw;
#pragma GCC unroll 4
        for (int32_t k = 0; k < kc; ++k) {
            __m512 xv[G];
            for (int g = 0; g < G; ++g) xv[g] = _mm512_loadu_ps(x + g * ldx + static_cast<int64_t>(k) * kPanelGroup);
            for (int r = 0; r < R; ++r) {
                const __m512 b = _mm512_set1_ps(w[r * ld + k]);
                for (int g = 0; g < G; ++g) acc[r][g] = _mm512_fmadd_ps(b, xv[g], acc[r][g]);
            }
        }
        for (int r = 0; r < R; ++r)
            for (int g = 0; g < G; ++g) _mm512_storeu_ps(part + r * kTileTokens + g * kPanelGroup, acc[r][g]);
    }
};

using TileFn = void (*)(const float*, int64_t, const float*, int64_t, int32_t, float*, bool);

template <int LD>
constexpr auto tile_table = []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<TileFn, sizeof...(I)>{&PanelTile<I / kTileGroups + 1, I % kTileGroups + 1, LD>::run...};
}(std::make_integer_sequence<int, kTileRows * kTileGroups>{});

// out[t·ldo + r] = part[r·kTileTokens + t] for r < rows (at most kBlockRows) and t < count:
// sixteen rows by sixteen tokens transposed in registers, each token's sixteen rows stored at once.
KSTV_AVX512 void store_tokens(const float* part, int32_t rows, int32_t count, float* out, int64_t ldo) {
    for (int32_t r = 0; r < rows; r += 16) {
        const int32_t live_rows = std::min(16, rows - r);
        const __mmask16 live = live_rows >= 16 ? static_cast<__mmask16>(0xFFFF)
                                               : static_cast<__mmask16>((1u << live_rows) - 1u);
        for (int32_t t0 = 0; t0 < count; t0 += 16) {
            __m512 v[16];
            for (int32_t i = 0; i < 16; ++i)
                v[i] = i < live_rows ? _mm512_loadu_ps(part + (r + i) * kTileTokens + t0) : _mm512_setzero_ps();
            transpose16(v);
            const int32_t nt = std::min(16, count - t0);
            for (int32_t j = 0; j < nt; ++j)
                _mm512_mask_storeu_ps(out + static_cast<int64_t>(t0 + j) * ldo + r, live, v[j]);
        }
    }
}

// Float rows, used where they lie.
struct FloatRows {
    static constexpr int fixed_stride = 0;
    const float* w;
    int32_t n;
    // Elements [k0, k0 + kc) of rows [r0, r0 + nr): their address and row stride.
    const float* stretch(int32_t r0, int32_t, int32_t k0, int32_t, float*, int64_t& ld) const {
        ld = n;
        return w + static_cast<int64_t>(r0) * n + k0;
    }
};

// Stored q4_0 or q8_0 rows, decoded a stretch at a time into a buffer kept in the core's caches.
struct StoredRows {
    static constexpr int fixed_stride = kStretch;
    const uint8_t* first;
    int64_t rb;
    int32_t type;
    int32_t block_bytes;
    KSTV_AVX512 const float* stretch(int32_t r0, int32_t nr, int32_t k0, int32_t kc, float* buf, int64_t& ld) const {
        ld = kStretch;
        for (int32_t r = 0; r < nr; ++r)
            decode_blocks(first + static_cast<int64_t>(r0 + r) * rb + static_cast<int64_t>(k0 / 32) * block_bytes, type,
                          kc / 32, buf + static_cast<int64_t>(r) * kStretch);
        return buf;
    }
};

// Token panels whose partial sums are kept at once: a stretch of the rows serves all of them.
constexpr int32_t kSpanPanels = 4;

// part[r·kTileTokens + 16·g + j] to out[g·ldg + 16·r + j] for r < rows and g < ng: the sums
// of ng groups kept in the group layout.
KSTV_AVX512 void store_groups(const float* part, int32_t rows, int32_t ng, float* out, int64_t ldg) {
    for (int32_t g = 0; g < ng; ++g)
        for (int32_t r = 0; r < rows; ++r)
            _mm512_storeu_ps(out + g * ldg + r * kPanelGroup, _mm512_loadu_ps(part + r * kTileTokens + g * kPanelGroup));
}

// The outputs token-major (ld between tokens) unless Grouped, then in the group layout (ld
// between groups).
template <bool Grouped, class Rows>
KSTV_AVX512 void product_rows(const Rows& src, int32_t rows, const float* groups, int32_t count, int32_t n, float* out,
                              int64_t ldo) {
    if (rows < 1 || count < 1 || n < 1) return;
    const int64_t ldx = static_cast<int64_t>(n) * kPanelGroup;
    const int32_t n_groups = (count + kPanelGroup - 1) / kPanelGroup;
    alignas(64) float part[kSpanPanels][kBlockRows * kTileTokens];
    alignas(64) float buf[kBlockRows * kStretch];
    for (int32_t r0 = 0; r0 < rows; r0 += kBlockRows) {
        const int32_t nr = std::min(kBlockRows, rows - r0);
        for (int32_t s0 = 0; s0 < n_groups; s0 += kSpanPanels * kTileGroups) {
            const int32_t span_groups = std::min(kSpanPanels * kTileGroups, n_groups - s0);
            // The output lines of these panels are fetched while the sums run.
            if (Grouped) {
                for (int32_t g = s0; g < s0 + span_groups; ++g)
                    for (int32_t r = 0; r < nr; ++r) __builtin_prefetch(out + g * ldo + (r0 + r) * kPanelGroup, 1, 3);
            } else {
                for (int32_t t = s0 * kPanelGroup; t < std::min(count, (s0 + span_groups) * kPanelGroup); ++t) {
                    const float* o = out + static_cast<int64_t>(t) * ldo + r0;
                    __builtin_prefetch(o, 1, 3);
                    __builtin_prefetch(o + nr - 1, 1, 3);
                }
            }
            for (int32_t k0 = 0; k0 < n; k0 += kStretch) {
                const int32_t kc = std::min(kStretch, n - k0);
                int64_t ld = 0;
                const float* w = src.stretch(r0, nr, k0, kc, buf, ld);
                for (int32_t p = 0; p * kTileGroups < span_groups; ++p) {
                    const int32_t g0 = s0 + p * kTileGroups;
                    const int32_t ng = std::min(kTileGroups, n_groups - g0);
                    const float* xg = groups + g0 * ldx + static_cast<int64_t>(k0) * kPanelGroup;
                    for (int32_t m = 0; m < nr; m += kTileRows) {
                        const int32_t mr = std::min(kTileRows, nr - m);
                        tile_table<Rows::fixed_stride>[static_cast<size_t>((mr - 1) * kTileGroups + ng - 1)](
                            w + m * ld, ld, xg, ldx, kc, part[p] + m * kTileTokens, k0 == 0);
                    }
                }
            }
            for (int32_t p = 0; p * kTileGroups < span_groups; ++p) {
                const int32_t g0 = s0 + p * kTileGroups;
                if (Grouped) {
                    store_groups(part[p], nr, std::min(kTileGroups, n_groups - g0), out + g0 * ldo + r0 * kPanelGroup, ldo);
                    continue;
                }
                const int32_t t0 = g0 * kPanelGroup;
                store_tokens(part[p], nr, std::min(kTileTokens, count - t0), out + static_cast<int64_t>(t0) * ldo + r0, ldo);
            }
        }
    }
}

template <bool Grouped>
void product_avx512(const float* w, int32_t rows, const float* groups, int32_t count, int32_t n, float* out,
                    int64_t ld) {
    product_rows<Grouped>(FloatRows{w, n}, rows, groups, count, n, out, ld);
}

template <bool Grouped>
bool product_stored_avx512(const uint8_t* first, int64_t row_bytes, int32_t type, int32_t rows, const float* groups,
                           int32_t count, int32_t n, float* out, int64_t ld) {
    if (!decodes(type, n)) return false;
    const StoredRows src{first, row_bytes, type, type == TYPE_Q4_0 ? 18 : 34};
    product_rows<Grouped>(src, rows, groups, count, n, out, ld);
    return true;
}

constexpr PanelKernels avx512_panels{"avx512",
                                     pack_group_avx512,
                                     decode_rows_avx512,
                                     product_avx512<false>,
                                     product_stored_avx512<false>,
                                     product_avx512<true>,
                                     product_stored_avx512<true>};

}  // namespace

const PanelKernels* panel_kernels() {
    static const bool usable = avx512_kernels() != nullptr && &active_kernels() == avx512_kernels();
    return usable ? &avx512_panels : nullptr;
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
