// AVX2/FMA/F16C kernels for f32, f16, BF16, q4_0, q8_0, q4_K, q6_K and MXFP4; the other types
// run the scalar reference. Compiled for those extensions function by function and used only
// when the processor reports all three.
#include <immintrin.h>

#include <cstring>

#include "cpu_features.hpp"
#include "kernel_parts.hpp"
#include "kernels.hpp"
#include "tensor_types.hpp"

// Multiplies weight rows, stored as floats or packed codes, with float vectors, eight lanes at a
// time. A caller obtains the kernel table from avx2_kernels, which yields it after a processor
// check, and calls through its pointers. row_dot_avx2 lets row_dot_prologue decide whether there
// is work, then picks a kernel by type; the batch and multi-row entries pass these same kernels to
// shared drivers as callbacks. A block kernel decodes codes to floats, multiplies them by x,
// applies the block's scale to the partial sums and folds the lanes into one number at the very
// end. The kernels keep no state between calls.
#define KSTV_AVX2 __attribute__((target("avx2,fma,f16c")))

namespace kstv_llm {

namespace {

using namespace detail;

// Halves the vector three times: upper four lanes onto lower four, upper pair onto lower pair,
// then the second lane onto the first. Lanes 1 to 8 become 6, 8, 10, 12, then 16 and 20, then 36.
KSTV_AVX2 inline float hsum(__m256 v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Goes through memcpy because p points into packed bytes with no promised alignment, and a direct
// uint16_t read there would be undefined.
KSTV_AVX2 inline float f16_at(const uint8_t* p) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    return _cvtsh_ss(h);
}

// Widens 8 signed bytes to 8 floats.
KSTV_AVX2 inline __m256 i8_to_ps(__m128i bytes8) { return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes8)); }

// Σ c·x over 32 elements whose codes are 32 signed bytes in v.
KSTV_AVX2 inline __m256 dot32_i8(__m256i v, const float* x) {
    const __m128i lo = _mm256_castsi256_si128(v);
    const __m128i hi = _mm256_extracti128_si256(v, 1);
    __m256 s = _mm256_mul_ps(i8_to_ps(lo), _mm256_loadu_ps(x));
    // The widening reads only the low eight bytes of its argument, so the upper eight codes are
    // shifted down first. The same holds for the last line.
    s = _mm256_fmadd_ps(i8_to_ps(_mm_srli_si128(lo, 8)), _mm256_loadu_ps(x + 8), s);
    s = _mm256_fmadd_ps(i8_to_ps(hi), _mm256_loadu_ps(x + 16), s);
    return _mm256_fmadd_ps(i8_to_ps(_mm_srli_si128(hi, 8)), _mm256_loadu_ps(x + 24), s);
}

// The 32 nibbles of 16 bytes in q4_0 order (low nibbles first), as bytes.
KSTV_AVX2 inline __m256i nibbles32(const uint8_t* qs) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
    const __m128i mask = _mm_set1_epi8(15);
    const __m128i lo = _mm_and_si128(q, mask);
    // There is no shift for single bytes, so 16-bit words are shifted and bits of the neighbouring
    // byte slide in; the mask removes them. Bytes AB, CD (hex) form the word CDAB, which shifts to
    // 0CDA and masks to 0A, 0C.
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(q, 4), mask);
    // The upper half comes first in the argument list, so elements 0..15 are the low nibbles and
    // 16..31 the high ones.
    return _mm256_set_m128i(hi, lo);
}

// Leaves the sum spread over the lanes: lane k holds x[k] + x[k+8] + x[k+16] + x[k+24]. dot_q4_k
// multiplies it by a group's minimum and folds the lanes once at the end.
KSTV_AVX2 inline __m256 sum32_ps(const float* x) {
    const __m256 a = _mm256_add_ps(_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8));
    const __m256 b = _mm256_add_ps(_mm256_loadu_ps(x + 16), _mm256_loadu_ps(x + 24));
    return _mm256_add_ps(a, b);
}

// Works in three stages: 32 elements per pass, then eight, then one. For n = 45 that is one wide
// pass, one vector of eight and five single elements; n = 0 falls through all of them and gives 0.
KSTV_AVX2 float dot_f32(const uint8_t* row, const float* x, int32_t n) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    const float* w = reinterpret_cast<const float*>(row);  // loadu: any alignment
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // Each accumulator depends on its own previous value, so four separate chains let the
        // multiply-adds overlap instead of waiting for each other.
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 8), _mm256_loadu_ps(x + i + 8), a1);
        a2 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 16), _mm256_loadu_ps(x + i + 16), a2);
        a3 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 24), _mm256_loadu_ps(x + i + 24), a3);
    }
    for (; i + 8 <= n; i += 8) a0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), a0);
    // The lanes are added in a different order than a plain loop would use, so the last bits of
    // the result can differ from a scalar sum.
    float s = hsum(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
    for (; i < n; ++i) {
        float v;
        // The tail copies bytes because row may not be aligned for float, and widens i first so
        // that the byte offset is computed in 64 bits.
        std::memcpy(&v, row + 4 * static_cast<int64_t>(i), 4);
        s += v * x[i];
    }
    return s;
}

KSTV_AVX2 inline __m256 load_f16x8(const uint8_t* p) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// A BF16 number is the upper half of a float, so decoding is a shift by 16 with zeros below: 3F80
// (hex) becomes 3F800000, which is 1.0.
KSTV_AVX2 inline __m256 load_bf16x8(const uint8_t* p) {
    const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm256_castsi256_ps(_mm256_slli_epi32(w, 16));
}

// Load is a template argument so that the decoder can be inlined into the loop; the function
// pointer one serves just the tail, at most seven elements.
template <__m256 (*Load)(const uint8_t*)>
KSTV_AVX2 float dot_16bit(const uint8_t* row, const float* x, int32_t n, float (*one)(uint16_t)) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        a0 = _mm256_fmadd_ps(Load(row + 2 * i), _mm256_loadu_ps(x + i), a0);
        // Offsets into row are bytes and offsets into x are elements: 16 bytes further on are the
        // next eight weights.
        a1 = _mm256_fmadd_ps(Load(row + 2 * i + 16), _mm256_loadu_ps(x + i + 8), a1);
    }
    for (; i + 8 <= n; i += 8) a0 = _mm256_fmadd_ps(Load(row + 2 * i), _mm256_loadu_ps(x + i), a0);
    float s = hsum(_mm256_add_ps(a0, a1));
    // Puts the two bytes together low byte first, matching the order in which the vector loads see
    // them.
    for (; i < n; ++i) s += one(static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8))) * x[i];
    return s;
}

// Asks for the lines four kilobytes ahead of p: a row streams from memory faster with them
// already on their way (a prefetch never faults, even past the end of the mapping).
KSTV_AVX2 inline void prefetch_ahead(const uint8_t* p) {
    // The address is computed as an integer because pointer arithmetic beyond the end of the array
    // would be undefined, even if nothing is read there.
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + 4096), _MM_HINT_T0);
}

// Σ (q − 8)·x over one q4_0 block: each half of the code bytes widens once to 32-bit lanes and
// yields its low nibbles (elements 0..15) and high nibbles (16..31) with a mask and a shift.
KSTV_AVX2 inline __m256 dot_q4_0_block(const uint8_t* qs, const float* x) {
    const __m256i mask = _mm256_set1_epi32(15);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(qs)));
    const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(qs + 8)));
    auto lo = [&](__m256i v) KSTV_AVX2 { return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_and_si256(v, mask), eight)); };
    // No mask is needed here: the byte was zero-extended, so the shift leaves 0..15. A first byte
    // of 3A (hex) gives 10 − 8 = 2 for element 0 and 3 − 8 = −5 for element 16.
    auto hi = [&](__m256i v) KSTV_AVX2 { return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(v, 4), eight)); };
    __m256 s = _mm256_mul_ps(lo(a), _mm256_loadu_ps(x));
    s = _mm256_fmadd_ps(lo(b), _mm256_loadu_ps(x + 8), s);
    s = _mm256_fmadd_ps(hi(a), _mm256_loadu_ps(x + 16), s);
    return _mm256_fmadd_ps(hi(b), _mm256_loadu_ps(x + 24), s);
}

// Two accumulators over alternate blocks keep the FMA latency chain off the critical path.
KSTV_AVX2 float dot_q4_0(const uint8_t* row, const float* x, int32_t nb) {
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    int32_t b = 0;
    // A block is 18 bytes, a half-precision scale followed by 16 code bytes, and covers 32
    // elements. Two blocks therefore advance row by 36 and x by 64.
    for (; b + 2 <= nb; b += 2, row += 36, x += 64) {
        prefetch_ahead(row);
        acc0 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row)), dot_q4_0_block(row + 2, x), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row + 18)), dot_q4_0_block(row + 20, x + 32), acc1);
    }
    // An odd block count leaves one block, and the loop has already moved row and x to it. With nb
    // = 5 the loop runs twice and this line takes the fifth.
    if (b < nb) acc0 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row)), dot_q4_0_block(row + 2, x), acc0);
    return hsum(_mm256_add_ps(acc0, acc1));
}

// Blocks are 34 bytes: the scale, then 32 signed codes. The second block of a pass thus has its
// scale at byte 34 and its codes at 36. The codes need no offset removed, unlike q4_0.
KSTV_AVX2 float dot_q8_0(const uint8_t* row, const float* x, int32_t nb) {
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    int32_t b = 0;
    for (; b + 2 <= nb; b += 2, row += 68, x += 64) {
        prefetch_ahead(row);
        const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2));
        const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 36));
        acc0 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row)), dot32_i8(q0, x), acc0);
        acc1 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row + 34)), dot32_i8(q1, x + 32), acc1);
    }
    if (b < nb) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2));
        acc0 = _mm256_fmadd_ps(_mm256_set1_ps(f16_at(row)), dot32_i8(q, x), acc0);
    }
    return hsum(_mm256_add_ps(acc0, acc1));
}

// E2M1 value of the codes in 8 int32 lanes.
KSTV_AVX2 inline __m256 e2m1_ps(__m256i codes, __m256 magnitudes) {
    const __m256 mag = _mm256_permutevar8x32_ps(magnitudes, _mm256_and_si256(codes, _mm256_set1_epi32(7)));
    // Bit 3 of the code moves up 28 places to bit 31, the sign of a float, and the XOR flips the
    // looked-up value. Code 13 is 8 + 5, so it gives entry 5 negated.
    const __m256i sign = _mm256_slli_epi32(_mm256_and_si256(codes, _mm256_set1_epi32(8)), 28);
    return _mm256_xor_ps(mag, _mm256_castsi256_ps(sign));
}

// Each 17-byte block starts with a single scale byte, which mxfp4_scale turns into a float,
// followed by 32 codes of four bits. The magnitude table is loaded once and stays in a register
// for the whole row.
KSTV_AVX2 float dot_mxfp4(const uint8_t* row, const float* x, int32_t nb) {
    __m256 acc = _mm256_setzero_ps();
    const __m256 magnitudes = _mm256_loadu_ps(e2m1_magnitudes);
    for (int32_t b = 0; b < nb; ++b, row += 17, x += 32) {
        const __m256i q = nibbles32(row + 1);
        const __m128i lo = _mm256_castsi256_si128(q);
        const __m128i hi = _mm256_extracti128_si256(q, 1);
        __m256 s = _mm256_mul_ps(e2m1_ps(_mm256_cvtepu8_epi32(lo), magnitudes), _mm256_loadu_ps(x));
        s = _mm256_fmadd_ps(e2m1_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)), magnitudes), _mm256_loadu_ps(x + 8), s);
        s = _mm256_fmadd_ps(e2m1_ps(_mm256_cvtepu8_epi32(hi), magnitudes), _mm256_loadu_ps(x + 16), s);
        s = _mm256_fmadd_ps(e2m1_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8)), magnitudes), _mm256_loadu_ps(x + 24), s);
        acc = _mm256_fmadd_ps(_mm256_set1_ps(mxfp4_scale(row[0])), s, acc);
    }
    return hsum(acc);
}

// A weight is d·scale·q − dmin·min, with one scale and one min per group of 32. The min part does
// not depend on q, so it is gathered as min times the sum of x and subtracted at the end. With d =
// 0.5, scale 4, q = 10, dmin = 0.25 and min 8, the weight is 20 − 2 = 18.
KSTV_AVX2 float dot_q4_k(const uint8_t* row, const float* x, int32_t nb) {
    __m256 acc[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256 mins[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    const __m256i mask = _mm256_set1_epi8(15);
    for (int32_t b = 0; b < nb; ++b, row += 144, x += 256) {
        const float d = f16_at(row), dmin = f16_at(row + 2);
        const uint8_t* qs = row + 16;
        uint8_t sc8[8], mn8[8];
        unpack_k_scales(row + 4, sc8, mn8);
        alignas(32) float scales[8], mins_f[8];
        uint64_t sc_bits, mn_bits;
        // Copying the eight bytes into one integer lets a single move bring them into a vector
        // register, where they are widened together.
        std::memcpy(&sc_bits, sc8, 8);
        std::memcpy(&mn_bits, mn8, 8);
        _mm256_store_ps(scales, _mm256_mul_ps(_mm256_set1_ps(d), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(sc_bits))))));
        _mm256_store_ps(mins_f, _mm256_mul_ps(_mm256_set1_ps(dmin), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(mn_bits))))));
        for (int32_t pair = 0; pair < 4; ++pair) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(qs + 32 * pair));
            // Each 32 code bytes hold two groups: low nibbles are group 2·pair, high nibbles the
            // one after it. The last step, pair 3 and half 1, is group 7 and reads x from element
            // 224.
            const __m256i codes[2] = {_mm256_and_si256(bytes, mask),
                                      _mm256_and_si256(_mm256_srli_epi16(bytes, 4), mask)};
            for (int32_t half = 0; half < 2; ++half) {
                const int32_t j = 2 * pair + half;
                const float* xj = x + 32 * j;
                acc[half] = _mm256_fmadd_ps(_mm256_set1_ps(scales[j]), dot32_i8(codes[half], xj), acc[half]);
                mins[half] = _mm256_fmadd_ps(_mm256_set1_ps(mins_f[j]), sum32_ps(xj), mins[half]);
            }
        }
    }
    return hsum(_mm256_sub_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(mins[0], mins[1])));
}

// A 210-byte block holds 128 bytes of low nibbles, 64 bytes of upper bit pairs, 16 signed scales
// and the factor d at byte 208. The loop over h splits it into two halves of 128 elements with the
// same layout.
KSTV_AVX2 float dot_q6_k(const uint8_t* row, const float* x, int32_t nb) {
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    const __m256i mask4 = _mm256_set1_epi8(15);
    const __m256i mask2 = _mm256_set1_epi8(3);
    const __m256i bias = _mm256_set1_epi8(32);
    for (int32_t b = 0; b < nb; ++b, row += 210, x += 256) {
        const float d = f16_at(row + 208);
        for (int32_t h = 0; h < 2; ++h) {
            const uint8_t* ql = row + 64 * h;
            const __m256i qh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 128 + 32 * h));
            const int8_t* sc = reinterpret_cast<const int8_t*>(row + 192 + 8 * h);
            const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ql));
            const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ql + 32));
            // The order matters: entry t holds elements 32t..32t+31 of the half, and its upper
            // bits sit at bit 2t of the bytes in qh.
            const __m256i nib[4] = {_mm256_and_si256(l0, mask4), _mm256_and_si256(l1, mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l0, 4), mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l1, 4), mask4)};
            for (int32_t t = 0; t < 4; ++t) {
                const __m256i high = _mm256_and_si256(_mm256_srli_epi16(qh, 2 * t), mask2);
                // The upper pair is at most 3, so shifting it by four stays inside its byte.
                // Nibble 9 with upper bits 1 gives 16 + 9 = 25, less 32 is −7; the full range is
                // −32..31.
                const __m256i q = _mm256_sub_epi8(_mm256_or_si256(nib[t], _mm256_slli_epi16(high, 4)), bias);
                const float* xt = x + 128 * h + 32 * t;
                const __m128i lo = _mm256_castsi256_si128(q);
                const __m128i hi = _mm256_extracti128_si256(q, 1);
                __m256 s0 = _mm256_mul_ps(i8_to_ps(lo), _mm256_loadu_ps(xt));
                s0 = _mm256_fmadd_ps(i8_to_ps(_mm_srli_si128(lo, 8)), _mm256_loadu_ps(xt + 8), s0);
                __m256 s1 = _mm256_mul_ps(i8_to_ps(hi), _mm256_loadu_ps(xt + 16));
                s1 = _mm256_fmadd_ps(i8_to_ps(_mm_srli_si128(hi, 8)), _mm256_loadu_ps(xt + 24), s1);
                // One scale covers 16 elements, half of q, which is why the two halves are summed
                // apart and scaled before they join the accumulators.
                acc0 = _mm256_fmadd_ps(_mm256_set1_ps(d * static_cast<float>(sc[2 * t])), s0, acc0);
                acc1 = _mm256_fmadd_ps(_mm256_set1_ps(d * static_cast<float>(sc[2 * t + 1])), s1, acc1);
            }
        }
    }
    return hsum(_mm256_add_ps(acc0, acc1));
}

// Scalar decoders handed to dot_16bit for the elements left over after the last full vector.
float f16_one(uint16_t h) { return fp16_to_f32(h); }
float bf16_one(uint16_t h) { return bf16_to_f32(h); }

// The cast to bytes only fits the signature; dot_f32 turns the pointer back into floats.
KSTV_AVX2 float vec_dot_avx2(const float* a, const float* b, int32_t n) {
    return dot_f32(reinterpret_cast<const uint8_t*>(a), b, n);
}

KSTV_AVX2 float vec_sum_avx2(const float* a, int32_t n) {
    __m256 s = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) s = _mm256_add_ps(s, _mm256_loadu_ps(a + i));
    float t = hsum(s);
    for (; i < n; ++i) t += a[i];
    return t;
}

// One accumulator per vector: each load of eight weights feeds T independent FMA chains.
template <int T>
KSTV_AVX2 void dot_tile(const float* w, const float* xs, int32_t n, float* out) {
    __m256 acc[T];
    for (int t = 0; t < T; ++t) acc[t] = _mm256_setzero_ps();
    // n must be a multiple of eight, as there is no scalar tail and a partial last step would load
    // past the vector.
    for (int32_t i = 0; i < n; i += 8) {
        const __m256 wv = _mm256_loadu_ps(w + i);
        for (int t = 0; t < T; ++t)
            acc[t] = _mm256_fmadd_ps(wv, _mm256_loadu_ps(xs + static_cast<int64_t>(t) * n + i), acc[t]);
    }
    for (int t = 0; t < T; ++t) out[t] = hsum(acc[t]);
}

// Turns the run-time count into a template argument, so the compiler knows the size of the inner
// loops. Vectors lie back to back, n floats apart.
void vec_dot_tile_avx2(const float* w, const float* xs, int32_t n, int32_t count, float* out) {
    switch (count) {
    case 1: return dot_tile<1>(w, xs, n, out);
    case 2: return dot_tile<2>(w, xs, n, out);
    case 3: return dot_tile<3>(w, xs, n, out);
    case 4: return dot_tile<4>(w, xs, n, out);
    case 5: return dot_tile<5>(w, xs, n, out);
    case 6: return dot_tile<6>(w, xs, n, out);
    case 7: return dot_tile<7>(w, xs, n, out);
    // Anything outside 1..7 lands here and reads eight vectors and writes eight results, so count
    // has to stay within 1..8.
    default: return dot_tile<8>(w, xs, n, out);
    }
}

// R rows by T vectors: R·T accumulators; per step R weight loads and T vector loads feed R·T FMAs.
template <int R, int T>
struct RowsMicro {
    KSTV_AVX2 static void run(const float* w, const float* x, int32_t n, float* out, int64_t ldo) {
        __m256 acc[R][T];
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) acc[r][t] = _mm256_setzero_ps();
        for (int32_t i = 0; i < n; i += 8) {
            __m256 xv[T];
            // The vectors are loaded once per step and reused by each row, which saves a load for
            // every further row.
            for (int t = 0; t < T; ++t) xv[t] = _mm256_loadu_ps(x + static_cast<int64_t>(t) * n + i);
            for (int r = 0; r < R; ++r) {
                const __m256 wv = _mm256_loadu_ps(w + static_cast<int64_t>(r) * n + i);
                for (int t = 0; t < T; ++t) acc[r][t] = _mm256_fmadd_ps(wv, xv[t], acc[r][t]);
            }
        }
        // Results of one vector sit side by side by row, and ldo separates the vectors: with ldo =
        // 10, row 1 of vector 2 goes to out[21].
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) out[t * ldo + r] = hsum(acc[r][t]);
    }
};

void rows_tile_avx2(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                     int64_t ldo) {
    // A tile of 2 by 4 takes eight accumulators, four vector registers and one for the weights, 13
    // of the 16 that AVX2 offers; a larger tile could spill to memory.
    rows_tile_blocked<2, 4, RowsMicro>(w, rows, x, count, n, out, ldo);
}

float row_dot_avx2(const void* row, int32_t type, const float* x, int32_t n) {
    float result = 0.0f;
    // When the prologue returns false, result already holds the answer and the row is not read.
    if (!row_dot_prologue(type, n, result)) return result;
    const auto* r = static_cast<const uint8_t*>(row);
    switch (type) {
    case TYPE_F32: return dot_f32(r, x, n);
    case TYPE_F16: return dot_16bit<load_f16x8>(r, x, n, f16_one);
    case TYPE_BF16: return dot_16bit<load_bf16x8>(r, x, n, bf16_one);
    // Block kernels count blocks, not elements: n = 4096 means 128 blocks of 32 here and 16 blocks
    // of 256 for the K types.
    case TYPE_Q4_0: return dot_q4_0(r, x, n / 32);
    case TYPE_Q8_0: return dot_q8_0(r, x, n / 32);
    case TYPE_MXFP4: return dot_mxfp4(r, x, n / 32);
    case TYPE_Q4_K: return dot_q4_k(r, x, n / 256);
    case TYPE_Q6_K: return dot_q6_k(r, x, n / 256);
    default: return scalar_kernels().row_dot(row, type, x, n);
    }
}

void row_dot_batch_avx2(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                        float* scratch) {
    batch_rows(static_cast<const uint8_t*>(row), type, xs, n, n_vec, out, scratch, vec_dot_avx2, vec_sum_avx2,
               vec_dot_tile_avx2, row_dot_avx2);
}

void row_dot_rows_avx2(const void* rows, int64_t stride, int32_t type, const float* x, int32_t n, int32_t count,
                       float* out) {
    rows_by_type(rows, stride, type, x, n, count, out, dot_q4_0, dot_q8_0, row_dot_avx2);
}

constexpr KernelSet avx2_set{"avx2", row_dot_avx2, row_dot_batch_avx2, rows_tile_avx2, row_dot_rows_avx2};

}  // namespace

// Returns null when an extension is absent, so the result must be checked before use. The test
// runs once, on the first call, and the table it points to lives as long as the program.
const KernelSet* avx2_kernels() {
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                               cpu_has_f16c();
    return usable ? &avx2_set : nullptr;
}

}  // namespace kstv_llm
