// AVX-512 kernels (F, BW, VL with FMA and F16C) for f32, f16, BF16, q4_0, q8_0, q4_K, q6_K and
// MXFP4: sixteen lanes per instruction halve the decode work per weight on processors that
// execute 512-bit operations at full width. The other types run the scalar reference.
#include <cstring>

// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "kernel_parts.hpp"
#include "kernels.hpp"
#include "tensor_types.hpp"

// Computes the same row-by-vector products with sixteen lanes, offered through avx512_kernels. The
// table's row_dot_avx512 selects a kernel by type, while the batch, tile and multi-row entries
// give the shared drivers their inner loops. Scale-carrying formats are walked block by block:
// codes become floats, by table lookup or widening, are multiplied by x, scaled and added to
// running vectors that are reduced once per row. Each kernel holds its sums in locals, so calls do
// not affect one another. The target attribute must stay on the kernels and their lambdas, because
// the intrinsics need it.
#define KSTV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c")))

namespace kstv_llm {

namespace {

using namespace detail;

// The unnamed namespace keeps this helper apart from the one of the same name built for AVX2, so
// neither can replace the other at link time.
KSTV_AVX512 inline float f16_at(const uint8_t* p) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    return _cvtsh_ss(h);
}

// 16 signed bytes to 16 floats.
KSTV_AVX512 inline __m512 i8_to_ps(__m128i v) { return _mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(v)); }

// An unaligned load, so callers may pass x at any float address, such as the middle of a vector.
KSTV_AVX512 inline __m512 load16(const float* x) { return _mm512_loadu_ps(x); }

// Σ code·x over 32 elements: codes of elements 0..15 in lo, 16..31 in hi.
KSTV_AVX512 inline __m512 dot32_halves(__m128i lo, __m128i hi, const float* x) {
    // The result keeps 16 lanes, lane k holding the products of elements k and k + 16. Callers
    // scale it as a whole before reducing.
    return _mm512_fmadd_ps(i8_to_ps(hi), load16(x + 16), _mm512_mul_ps(i8_to_ps(lo), load16(x)));
}

// Takes 32, then 16, then single elements: n = 60 is one double step, one vector and 12 scalar
// products. At most 15 elements reach the scalar loop.
KSTV_AVX512 float dot_f32(const uint8_t* row, const float* x, int32_t n) {
    const float* w = reinterpret_cast<const float*>(row);
    __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps();
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        a0 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i), load16(x + i), a0);
        a1 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i + 16), load16(x + i + 16), a1);
    }
    for (; i + 16 <= n; i += 16) a0 = _mm512_fmadd_ps(_mm512_loadu_ps(w + i), load16(x + i), a0);
    float s = _mm512_reduce_add_ps(_mm512_add_ps(a0, a1));
    for (; i < n; ++i) {
        float v;
        // Rows may begin at any byte, so the scalar tail copies the value out rather than
        // dereferencing a float pointer.
        std::memcpy(&v, row + 4 * static_cast<int64_t>(i), 4);
        s += v * x[i];
    }
    return s;
}

// Reads 32 bytes, so it may be called only while at least 16 weights remain.
KSTV_AVX512 inline __m512 load_f16x16(const uint8_t* p) {
    return _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

KSTV_AVX512 inline __m512 load_bf16x16(const uint8_t* p) {
    const __m512i w = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    // Moving the 16 bits to the top of the lane completes the float: C000 (hex) becomes C0000000,
    // which is −2.0.
    return _mm512_castsi512_ps(_mm512_slli_epi32(w, 16));
}

// One loop serves both 16-bit formats, with the decoder fixed at compile time. The tail, up to 15
// elements, goes through the scalar function given as one.
template <__m512 (*Load)(const uint8_t*)>
KSTV_AVX512 float dot_16bit(const uint8_t* row, const float* x, int32_t n, float (*one)(uint16_t)) {
    __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps();
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        a0 = _mm512_fmadd_ps(Load(row + 2 * i), load16(x + i), a0);
        // The second load starts 32 bytes on, which is 16 weights of two bytes, and pairs with x +
        // i + 16.
        a1 = _mm512_fmadd_ps(Load(row + 2 * i + 32), load16(x + i + 16), a1);
    }
    for (; i + 16 <= n; i += 16) a0 = _mm512_fmadd_ps(Load(row + 2 * i), load16(x + i), a0);
    float s = _mm512_reduce_add_ps(_mm512_add_ps(a0, a1));
    for (; i < n; ++i) s += one(static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8))) * x[i];
    return s;
}

KSTV_AVX512 inline void split_nibbles(const uint8_t* qs, __m128i& lo, __m128i& hi) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
    const __m128i mask = _mm_set1_epi8(15);
    lo = _mm_and_si128(q, mask);
    // The word shift lets bits from the next byte in, and the mask drops them. A byte B4 (hex)
    // ends as 4 in lo and 11 in hi.
    hi = _mm_and_si128(_mm_srli_epi16(q, 4), mask);
}

// Bytes ahead of the current block that the q4_0 and q8_0 loops ask the cache for: a row
// streams from memory faster with the lines a few kilobytes ahead already on their way (a
// prefetch never faults, so one past the end of the mapping is harmless).
constexpr uintptr_t prefetch_distance = 4096;

KSTV_AVX512 inline void prefetch_ahead(const uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + prefetch_distance), _MM_HINT_T0);
}

// The sixteen bytes widen once to 32-bit lanes, and each lane's two nibbles become floats by
// lookups in a table of q − 8: the permute reads only the low four bits of a lane, so the low
// nibble needs no mask and the high one only a shift. Four accumulators keep four blocks in
// flight.
KSTV_AVX512 float dot_q4_0(const uint8_t* row, const float* x, int32_t nb) {
    // The lookup does the subtraction and the conversion to float in one step: index 0 gives −8, 8
    // gives 0 and 15 gives 7. Entry order must therefore follow the code value.
    const __m512 table = _mm512_setr_ps(-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7);
    // The 16-bit words holding the scales of four consecutive blocks (bytes 0, 18, 36, 54).
    const __m512i scale_words = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, (27 << 16) | 18, 9 << 16);
    // Index vectors that copy one lane of the scales to all sixteen; lane 0 needs none because a
    // broadcast does it.
    const __m512i lane1 = _mm512_set1_epi32(1), lane2 = _mm512_set1_epi32(2), lane3 = _mm512_set1_epi32(3);
    __m512 acc0 = _mm512_setzero_ps(), acc1 = _mm512_setzero_ps();
    __m512 acc2 = _mm512_setzero_ps(), acc3 = _mm512_setzero_ps();
    // Adds one block to the accumulator passed by reference, so the caller decides which chain it
    // joins. The scale d must already be spread over all lanes.
    auto block = [&](const uint8_t* b, const float* xb, __m512 d, __m512& acc) KSTV_AVX512 {
        const __m512i q = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2)));
        // A code byte F1 (hex) looks up entry 1 here, −7, and entry 15 on the next line, 7. They
        // belong to elements k and k + 16 for byte k.
        const __m512 vlo = _mm512_permutexvar_ps(q, table);
        const __m512 vhi = _mm512_permutexvar_ps(_mm512_srli_epi32(q, 4), table);
        const __m512 s = _mm512_fmadd_ps(vhi, load16(xb + 16), _mm512_mul_ps(vlo, load16(xb)));
        acc = _mm512_fmadd_ps(d, s, acc);
    };
    int32_t b = 0;
    // Four blocks of 18 bytes make 72, so the 64-byte load below stays within them, and the last
    // scale, at bytes 54 and 55, is still inside that load.
    for (; b + 4 <= nb; b += 4, row += 72, x += 128) {
        prefetch_ahead(row);
        // The four scales converted at once: one load and one word permute for the four blocks.
        const __m512i words = _mm512_loadu_si512(row);
        // Picks words 0, 9, 18 and 27 into the lowest four places; the rest repeat word 0 and are
        // ignored by the conversion that follows.
        const __m128i halves = _mm512_castsi512_si128(_mm512_permutexvar_epi16(scale_words, words));
        // Converts the four low halves to floats and clears the lanes above them. Only lanes 0..3
        // are read afterwards.
        const __m512 d = _mm512_zextps128_ps512(_mm_cvtph_ps(halves));
        block(row, x, _mm512_broadcastss_ps(_mm512_castps512_ps128(d)), acc0);
        block(row + 18, x + 32, _mm512_permutexvar_ps(lane1, d), acc1);
        block(row + 36, x + 64, _mm512_permutexvar_ps(lane2, d), acc2);
        block(row + 54, x + 96, _mm512_permutexvar_ps(lane3, d), acc3);
    }
    // Up to three blocks remain and are taken singly with their scale read alone, since a 64-byte
    // load could run past the row. With nb = 7, one pass of four is followed by three of these.
    for (; b < nb; ++b, row += 18, x += 32) block(row, x, _mm512_set1_ps(f16_at(row)), acc0);
    return _mm512_reduce_add_ps(_mm512_add_ps(_mm512_add_ps(acc0, acc1), _mm512_add_ps(acc2, acc3)));
}

// Two accumulators alternate between blocks, so the update for one block need not wait for the one
// before it. An odd last block joins the first.
KSTV_AVX512 float dot_q8_0(const uint8_t* row, const float* x, int32_t nb) {
    __m512 acc0 = _mm512_setzero_ps(), acc1 = _mm512_setzero_ps();
    auto block = [&](const uint8_t* b, const float* xb, __m512& acc) KSTV_AVX512 {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2));
        // Codes fill bytes 2..33 of the 34-byte block, so the second sixteen begin at byte 18.
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 18));
        acc = _mm512_fmadd_ps(_mm512_set1_ps(f16_at(b)), dot32_halves(lo, hi, xb), acc);
    };
    int32_t b = 0;
    for (; b + 2 <= nb; b += 2, row += 68, x += 64) {
        prefetch_ahead(row);
        block(row, x, acc0);
        block(row + 34, x + 32, acc1);
    }
    if (b < nb) block(row, x, acc0);
    return _mm512_reduce_add_ps(_mm512_add_ps(acc0, acc1));
}

// Here the sign is part of the lookup table, so a code needs one permute and no separate sign
// step.
KSTV_AVX512 float dot_mxfp4(const uint8_t* row, const float* x, int32_t nb) {
    // All sixteen E2M1 codes: the sign bit selects the negative half of the table.
    float levels[16];
    // Bit 3 selects the sign and the low three bits the magnitude: code 11 is 8 + 3 and becomes
    // the negative of entry 3.
    for (int k = 0; k < 16; ++k) levels[k] = (k & 8) ? -e2m1_magnitudes[k & 7] : e2m1_magnitudes[k & 7];
    const __m512 table = _mm512_loadu_ps(levels);
    __m512 acc0 = _mm512_setzero_ps(), acc1 = _mm512_setzero_ps();
    auto block = [&](const uint8_t* b, const float* xb, __m512& acc) KSTV_AVX512 {
        __m128i lo, hi;
        // The codes start after the scale byte. Low nibbles are elements 0..15 and high nibbles
        // 16..31, which matches the two loads of x below.
        split_nibbles(b + 1, lo, hi);
        const __m512 vlo = _mm512_permutexvar_ps(_mm512_cvtepu8_epi32(lo), table);
        const __m512 vhi = _mm512_permutexvar_ps(_mm512_cvtepu8_epi32(hi), table);
        const __m512 s = _mm512_fmadd_ps(vhi, load16(xb + 16), _mm512_mul_ps(vlo, load16(xb)));
        acc = _mm512_fmadd_ps(_mm512_set1_ps(mxfp4_scale(b[0])), s, acc);
    };
    int32_t b = 0;
    // Blocks are 17 bytes long, so a pair moves row by 34 and the second starts at an odd offset;
    // the loads used here accept that.
    for (; b + 2 <= nb; b += 2, row += 34, x += 64) {
        block(row, x, acc0);
        block(row + 17, x + 32, acc1);
    }
    if (b < nb) block(row, x, acc0);
    return _mm512_reduce_add_ps(_mm512_add_ps(acc0, acc1));
}

// Splits the sum into a code part and a minimum part, Σ d·scale·q·x less Σ dmin·min·x, each with
// its own accumulators. This way the minimum costs one addition of x and one multiply-add per 32
// elements, and the codes are used without an offset.
KSTV_AVX512 float dot_q4_k(const uint8_t* row, const float* x, int32_t nb) {
    __m512 acc[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    __m512 mins[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    const __m128i mask = _mm_set1_epi8(15);
    for (int32_t b = 0; b < nb; ++b, row += 144, x += 256) {
        const float d = f16_at(row), dmin = f16_at(row + 2);
        const uint8_t* qs = row + 16;
        uint8_t sc8[8], mn8[8];
        unpack_k_scales(row + 4, sc8, mn8);
        // The aligned stores below fault on an address that is not a multiple of 32, so the
        // alignment must stay. Eight values fill a 256-bit register, hence the narrower
        // instructions.
        alignas(32) float scales[8], mins_f[8];
        uint64_t sc_bits, mn_bits;
        std::memcpy(&sc_bits, sc8, 8);
        std::memcpy(&mn_bits, mn8, 8);
        _mm256_store_ps(scales, _mm256_mul_ps(_mm256_set1_ps(d), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(sc_bits))))));
        _mm256_store_ps(mins_f, _mm256_mul_ps(_mm256_set1_ps(dmin), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(mn_bits))))));
        for (int32_t pair = 0; pair < 4; ++pair) {
            const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs + 32 * pair));
            const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs + 32 * pair + 16));
            for (int32_t half = 0; half < 2; ++half) {
                const int32_t j = 2 * pair + half;
                // half chooses the nibble: 0 reads the low ones for group 2·pair, 1 the high ones
                // for the group after it. Both groups come from the same 32 bytes, so q0 and q1
                // are loaded once.
                const __m128i lo = half ? _mm_and_si128(_mm_srli_epi16(q0, 4), mask) : _mm_and_si128(q0, mask);
                const __m128i hi = half ? _mm_and_si128(_mm_srli_epi16(q1, 4), mask) : _mm_and_si128(q1, mask);
                const float* xj = x + 32 * j;
                acc[half] = _mm512_fmadd_ps(_mm512_set1_ps(scales[j]), dot32_halves(lo, hi, xj), acc[half]);
                // Adds the group's plain sum of x, weighted by its minimum. Leaving it out would
                // shift the result by an amount that grows with the sum of x.
                mins[half] = _mm512_fmadd_ps(_mm512_set1_ps(mins_f[j]),
                                       _mm512_add_ps(load16(xj), load16(xj + 16)), mins[half]);
            }
        }
    }
    return _mm512_reduce_add_ps(_mm512_sub_ps(_mm512_add_ps(acc[0], acc[1]), _mm512_add_ps(mins[0], mins[1])));
}

// Codes are rebuilt in 256-bit registers, 32 bytes at a time, and move to 512 bits only when they
// widen to floats. Layout within 210 bytes: low nibbles at 0, upper bit pairs at 128, scales at
// 192, d at 208.
KSTV_AVX512 float dot_q6_k(const uint8_t* row, const float* x, int32_t nb) {
    __m512 acc0 = _mm512_setzero_ps(), acc1 = _mm512_setzero_ps();
    const __m256i mask4 = _mm256_set1_epi8(15);
    const __m256i mask2 = _mm256_set1_epi8(3);
    const __m256i bias = _mm256_set1_epi8(32);
    for (int32_t b = 0; b < nb; ++b, row += 210, x += 256) {
        const float d = f16_at(row + 208);
        for (int32_t h = 0; h < 2; ++h) {
            const uint8_t* ql = row + 64 * h;
            const __m256i qh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 128 + 32 * h));
            // The scales are signed bytes, eight for each half of the block; reading them as
            // unsigned would turn negative ones into large positive ones.
            const int8_t* sc = reinterpret_cast<const int8_t*>(row + 192 + 8 * h);
            const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ql));
            const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ql + 32));
            const __m256i nib[4] = {_mm256_and_si256(l0, mask4), _mm256_and_si256(l1, mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l0, 4), mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l1, 4), mask4)};
            for (int32_t t = 0; t < 4; ++t) {
                // Each byte of qh serves four elements that lie 32 apart, and step t takes bits 2t
                // and 2t + 1. The mask also clears what the word shift brought in from the next
                // byte.
                const __m256i high = _mm256_and_si256(_mm256_srli_epi16(qh, 2 * t), mask2);
                // Joins the six bits and centres them: upper bits 2 and nibble 5 give 32 + 5 = 37,
                // less 32 is 5.
                const __m256i q = _mm256_sub_epi8(_mm256_or_si256(nib[t], _mm256_slli_epi16(high, 4)), bias);
                const float* xt = x + 128 * h + 32 * t;
                // Elements l = 0..15 use scale 2t, l = 16..31 scale 2t + 1.
                const __m512 s0 = _mm512_mul_ps(i8_to_ps(_mm256_castsi256_si128(q)), load16(xt));
                const __m512 s1 = _mm512_mul_ps(i8_to_ps(_mm256_extracti128_si256(q, 1)), load16(xt + 16));
                // A scale covers exactly one vector of 16, so each product is scaled directly.
                // Even-numbered scales feed acc0 and odd ones acc1, giving two independent chains.
                acc0 = _mm512_fmadd_ps(_mm512_set1_ps(d * static_cast<float>(sc[2 * t])), s0, acc0);
                acc1 = _mm512_fmadd_ps(_mm512_set1_ps(d * static_cast<float>(sc[2 * t + 1])), s1, acc1);
            }
        }
    }
    return _mm512_reduce_add_ps(_mm512_add_ps(acc0, acc1));
}

// These decode single values for the tail of dot_16bit, where fewer than 16 weights remain.
float f16_one(uint16_t h) { return fp16_to_f32(h); }
float bf16_one(uint16_t h) { return bf16_to_f32(h); }

KSTV_AVX512 float vec_dot_avx512(const float* a, const float* b, int32_t n) {
    return dot_f32(reinterpret_cast<const uint8_t*>(a), b, n);
}

// Adds whole vectors first, then up to 15 single values; for n below 16 the vector loop is skipped
// and the scalar loop does it all. row_dot_batch_avx512 passes it to the shared driver.
KSTV_AVX512 float vec_sum_avx512(const float* a, int32_t n) {
    __m512 s = _mm512_setzero_ps();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) s = _mm512_add_ps(s, _mm512_loadu_ps(a + i));
    float t = _mm512_reduce_add_ps(s);
    for (; i < n; ++i) t += a[i];
    return t;
}

// One accumulator per vector: each load of sixteen weights feeds T independent FMA chains.
template <int T>
KSTV_AVX512 void dot_tile(const float* w, const float* xs, int32_t n, float* out) {
    __m512 acc[T];
    for (int t = 0; t < T; ++t) acc[t] = _mm512_setzero_ps();
    // Requires n to be a multiple of 16, a stricter rule than the eight of the AVX2 kernels. With
    // n = 24 the second step would read eight floats too many from both w and the vectors.
    for (int32_t i = 0; i < n; i += 16) {
        const __m512 wv = _mm512_loadu_ps(w + i);
        for (int t = 0; t < T; ++t)
            acc[t] = _mm512_fmadd_ps(wv, _mm512_loadu_ps(xs + static_cast<int64_t>(t) * n + i), acc[t]);
    }
    for (int t = 0; t < T; ++t) out[t] = _mm512_reduce_add_ps(acc[t]);
}

// Each case is a separate instance with a fixed number of accumulators. The default handles eight,
// so a count of 0 or above 8 must not be passed.
void vec_dot_tile_avx512(const float* w, const float* xs, int32_t n, int32_t count, float* out) {
    switch (count) {
    case 1: return dot_tile<1>(w, xs, n, out);
    case 2: return dot_tile<2>(w, xs, n, out);
    case 3: return dot_tile<3>(w, xs, n, out);
    case 4: return dot_tile<4>(w, xs, n, out);
    case 5: return dot_tile<5>(w, xs, n, out);
    case 6: return dot_tile<6>(w, xs, n, out);
    case 7: return dot_tile<7>(w, xs, n, out);
    default: return dot_tile<8>(w, xs, n, out);
    }
}

// R rows by T vectors: R·T accumulators; per step R weight loads and T vector loads feed R·T FMAs.
template <int R, int T>
struct RowsMicro {
    // Computes all R·T products in one walk over n, which must be a multiple of 16. Rows and
    // vectors are both packed n floats apart.
    KSTV_AVX512 static void run(const float* w, const float* x, int32_t n, float* out, int64_t ldo) {
        __m512 acc[R][T];
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) acc[r][t] = _mm512_setzero_ps();
        for (int32_t i = 0; i < n; i += 16) {
            __m512 xv[T];
            for (int t = 0; t < T; ++t) xv[t] = _mm512_loadu_ps(x + static_cast<int64_t>(t) * n + i);
            for (int r = 0; r < R; ++r) {
                const __m512 wv = _mm512_loadu_ps(w + static_cast<int64_t>(r) * n + i);
                for (int t = 0; t < T; ++t) acc[r][t] = _mm512_fmadd_ps(wv, xv[t], acc[r][t]);
            }
        }
        // Reducing waits until the walk is over, since folding lanes is slow compared with a
        // multiply-add. Vector t writes its R results from out + t·ldo, so ldo must be at least R
        // to keep them from overlapping.
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) out[t * ldo + r] = _mm512_reduce_add_ps(acc[r][t]);
    }
};

void rows_tile_avx512(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                     int64_t ldo) {
    // Four rows by four vectors need 16 accumulators, four registers for x and one for weights, 21
    // of the 32 that AVX-512 has. That room is why the tile has twice the rows of the AVX2 one.
    rows_tile_blocked<4, 4, RowsMicro>(w, rows, x, count, n, out, ldo);
}

float row_dot_avx512(const void* row, int32_t type, const float* x, int32_t n) {
    float result = 0.0f;
    // Runs before the type is examined; on false, the value it left in result is returned as it
    // is.
    if (!row_dot_prologue(type, n, result)) return result;
    const auto* r = static_cast<const uint8_t*>(row);
    switch (type) {
    case TYPE_F32: return dot_f32(r, x, n);
    case TYPE_F16: return dot_16bit<load_f16x16>(r, x, n, f16_one);
    case TYPE_BF16: return dot_16bit<load_bf16x16>(r, x, n, bf16_one);
    // The division converts elements to blocks, 32 for these formats and 256 for the K types: n =
    // 512 gives 16 or 2.
    case TYPE_Q4_0: return dot_q4_0(r, x, n / 32);
    case TYPE_Q8_0: return dot_q8_0(r, x, n / 32);
    case TYPE_MXFP4: return dot_mxfp4(r, x, n / 32);
    case TYPE_Q4_K: return dot_q4_k(r, x, n / 256);
    case TYPE_Q6_K: return dot_q6_k(r, x, n / 256);
    // Types without a vector kernel still work through the scalar set, with the original pointer
    // and n in elements.
    default: return scalar_kernels().row_dot(row, type, x, n);
    }
}

// Supplies the shared driver with this set's dot, sum and tile functions, plus row_dot_avx512 for
// a single row and vector.
void row_dot_batch_avx512(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                          float* scratch) {
    batch_rows(static_cast<const uint8_t*>(row), type, xs, n, n_vec, out, scratch, vec_dot_avx512, vec_sum_avx512,
               vec_dot_tile_avx512, row_dot_avx512);
}

// Passes the two block kernels by address besides the general entry, so the driver can call them
// without the type switch.
void row_dot_rows_avx512(const void* rows, int64_t stride, int32_t type, const float* x, int32_t n, int32_t count,
                         float* out) {
    rows_by_type(rows, stride, type, x, n, count, out, dot_q4_0, dot_q8_0, row_dot_avx512);
}

// Entries are matched by position, so their order must follow the fields of KernelSet.
constexpr KernelSet avx512_set{"avx512", row_dot_avx512, row_dot_batch_avx512, rows_tile_avx512, row_dot_rows_avx512};

}  // namespace

// Asks avx2_kernels first because the target attribute also names AVX2, FMA and F16C, and that
// call covers all three. The three AVX-512 parts are then tested one by one, as a processor may
// have the first without the others. The answer is kept after the first call, and null means the
// set must not be used.
const KernelSet* avx512_kernels() {
    static const bool usable = avx2_kernels() != nullptr && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return usable ? &avx512_set : nullptr;
}

}  // namespace kstv_llm

#pragma GCC diagnostic pop
