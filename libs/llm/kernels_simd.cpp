// Vector kernels for f32, f16, BF16, q4_0, q8_0, q4_K, q6_K and MXFP4, written once over the
// vector width and compiled twice (CMakeLists.txt): KSTV_KERNEL_LANES 8 gives the AVX2 set (AVX2,
// FMA, F16C), 16 the AVX-512 set (AVX-512 F, BW and VL besides), whose sixteen lanes halve the
// decode work per weight on processors that run 512-bit operations at full width. The other
// types run the scalar reference. A set is used only when the processor reports its extensions.
//
// The loops, their accumulators and the order of every float operation live here once, over a
// small wrapper of the width's instructions (Lanes8, Lanes16); the wrapper also holds the decode
// of the q4_0 and MXFP4 blocks, where the two widths take different instructions to the same
// values. Functions carry the width's target attribute instead of the build taking -m flags, so
// no inline function of a shared header is compiled for instructions the processor may lack.
//
// GCC 12's AVX-512 headers self-initialise their "undefined" vectors, which its own uninitialised-
// use analysis then reports inside the intrinsics used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <array>
#include <cstring>

#include "cpu_features.hpp"
#include "kernel_parts.hpp"
#include "kernels.hpp"
#include "tensor_types.hpp"

#if KSTV_KERNEL_LANES == 16
#define KSTV_SIMD __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma,f16c")))
#elif KSTV_KERNEL_LANES == 8
#define KSTV_SIMD __attribute__((target("avx2,fma,f16c")))
#else
#error "KSTV_KERNEL_LANES is 8 or 16"
#endif

namespace kstv_llm {

namespace {

using namespace detail;

KSTV_SIMD inline float f16_at(const uint8_t* p) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    return _cvtsh_ss(h);
}

// The low nibbles (elements 0..15 in q4_0 order) and the high nibbles (16..31) of 16 bytes.
KSTV_SIMD inline void split_nibbles(const uint8_t* qs, __m128i& lo, __m128i& hi) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
    const __m128i mask = _mm_set1_epi8(15);
    lo = _mm_and_si128(q, mask);
    hi = _mm_and_si128(_mm_srli_epi16(q, 4), mask);
}

#if KSTV_KERNEL_LANES == 8

struct Lanes8 {
    using F = __m256;
    static constexpr int lanes = 8;
    static constexpr const char* name = "avx2";
    // Blocks in flight (one accumulator each) in the q4_0 and MXFP4 loops, the q4_0 blocks whose
    // scales are converted together, and the float rows of a register tile: what this width ran
    // fastest with.
    static constexpr int q4_0_blocks = 2, q4_0_scale_blocks = 4, mxfp4_blocks = 1, tile_rows = 2;

    KSTV_SIMD static F zero() { return _mm256_setzero_ps(); }
    KSTV_SIMD static F load(const float* p) { return _mm256_loadu_ps(p); }
    KSTV_SIMD static F set1(float v) { return _mm256_set1_ps(v); }
    KSTV_SIMD static F add(F a, F b) { return _mm256_add_ps(a, b); }
    KSTV_SIMD static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    KSTV_SIMD static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    KSTV_SIMD static F fmadd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
    KSTV_SIMD static float reduce(F v) {
        __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        s = _mm_add_ps(s, _mm_movehl_ps(s, s));
        s = _mm_add_ss(s, _mm_movehdup_ps(s));
        return _mm_cvtss_f32(s);
    }
    // The signed bytes k·8 .. k·8 + 7 as floats, from memory or from a vector of 32.
    KSTV_SIMD static F bytes_at(const uint8_t* p, int k) {
        return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * k))));
    }
    KSTV_SIMD static F bytes_of(__m256i v, int k) {
        const __m128i half = k < 2 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
        return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(k % 2 != 0 ? _mm_srli_si128(half, 8) : half));
    }
    KSTV_SIMD static F load_f16(const uint8_t* p) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    KSTV_SIMD static F load_bf16(const uint8_t* p) {
        const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        return _mm256_castsi256_ps(_mm256_slli_epi32(w, 16));
    }

    // The fp16 scales of `count` blocks `stride` bytes apart from `row` on, as floats.
    template <int stride, int count>
    KSTV_SIMD static void block_scales(const uint8_t* row, float d[count]) {
        for (int k = 0; k < count; ++k) d[k] = f16_at(row + stride * k);
    }
    // Σ (q − 8)·x over one q4_0 block: each half of the code bytes widens once to 32-bit lanes
    // and yields its low nibbles (elements 0..15) and high nibbles (16..31) with a mask and a shift.
    // This width reads the activations in element order (q4_0_lane_order below is the identity).
    static constexpr bool q4_0_ordered = false;
    KSTV_SIMD static F q4_0_block(const uint8_t* qs, const float* x) {
        const __m256i mask = _mm256_set1_epi32(15);
        const __m256i eight = _mm256_set1_epi32(8);
        const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(qs)));
        const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(qs + 8)));
        auto lo = [&](__m256i v) KSTV_SIMD { return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_and_si256(v, mask), eight)); };
        auto hi = [&](__m256i v) KSTV_SIMD { return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(v, 4), eight)); };
        F s = mul(lo(a), load(x));
        s = fmadd(lo(b), load(x + 8), s);
        s = fmadd(hi(a), load(x + 16), s);
        return fmadd(hi(b), load(x + 24), s);
    }
    KSTV_SIMD static F q4_0_block_ordered(const uint8_t* qs, const float* x) { return q4_0_block(qs, x); }
    KSTV_SIMD static void q4_0_order_vector(const float* x, int32_t n, float* out) {
        std::memcpy(out, x, static_cast<size_t>(n) * sizeof(float));
    }
    KSTV_SIMD static F q4_0_element_order(F v) { return v; }

    // The E2M1 magnitudes of codes 0..7; the sign bit of a code flips the sign.
    using Mxfp4Table = F;
    KSTV_SIMD static Mxfp4Table mxfp4_table() { return load(e2m1_magnitudes); }
    // Σ E2M1(q)·x over one MXFP4 block (before its scale).
    KSTV_SIMD static F mxfp4_block(const uint8_t* qs, const float* x, Mxfp4Table magnitudes) {
        __m128i lo, hi;
        split_nibbles(qs, lo, hi);
        auto values = [&](__m128i bytes8) KSTV_SIMD {
            const __m256i codes = _mm256_cvtepu8_epi32(bytes8);
            const F mag = _mm256_permutevar8x32_ps(magnitudes, _mm256_and_si256(codes, _mm256_set1_epi32(7)));
            const __m256i sign = _mm256_slli_epi32(_mm256_and_si256(codes, _mm256_set1_epi32(8)), 28);
            return _mm256_xor_ps(mag, _mm256_castsi256_ps(sign));
        };
        F s = mul(values(lo), load(x));
        s = fmadd(values(_mm_srli_si128(lo, 8)), load(x + 8), s);
        s = fmadd(values(hi), load(x + 16), s);
        return fmadd(values(_mm_srli_si128(hi, 8)), load(x + 24), s);
    }

    static bool usable() {
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && cpu_has_f16c();
    }
};
using L = Lanes8;

#else

struct Lanes16 {
    using F = __m512;
    static constexpr int lanes = 16;
    static constexpr const char* name = "avx512";
    static constexpr int q4_0_blocks = 4, q4_0_scale_blocks = 8, mxfp4_blocks = 2, tile_rows = 4;

    KSTV_SIMD static F zero() { return _mm512_setzero_ps(); }
    KSTV_SIMD static F load(const float* p) { return _mm512_loadu_ps(p); }
    KSTV_SIMD static F set1(float v) { return _mm512_set1_ps(v); }
    KSTV_SIMD static F add(F a, F b) { return _mm512_add_ps(a, b); }
    KSTV_SIMD static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
    KSTV_SIMD static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    KSTV_SIMD static F fmadd(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }
    KSTV_SIMD static float reduce(F v) { return _mm512_reduce_add_ps(v); }
    KSTV_SIMD static F bytes_at(const uint8_t* p, int k) {
        return _mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k))));
    }
    KSTV_SIMD static F bytes_of(__m256i v, int k) {
        return _mm512_cvtepi32_ps(_mm512_cvtepi8_epi32(k == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1)));
    }
    KSTV_SIMD static F load_f16(const uint8_t* p) {
        return _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    KSTV_SIMD static F load_bf16(const uint8_t* p) {
        const __m512i w = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        return _mm512_castsi512_ps(_mm512_slli_epi32(w, 16));
    }

    // The scales converted at once: their 16-bit words, within the first 128 bytes, gathered
    // from two loads by one word permute, then one conversion (of four or eight).
    template <int stride, int count>
    KSTV_SIMD static void block_scales(const uint8_t* row, float d[count]) {
        static_assert((count == 4 || count == 8) && stride % 2 == 0 && stride * (count - 1) + 2 <= 128);
        alignas(64) static constexpr auto words = [] {
            std::array<int16_t, 32> w{};
            for (int k = 0; k < count; ++k) w[static_cast<size_t>(k)] = static_cast<int16_t>(stride / 2 * k);
            return w;
        }();
        const __m512i at = _mm512_load_si512(words.data());
        const __m128i halves = _mm512_castsi512_si128(
            _mm512_permutex2var_epi16(_mm512_loadu_si512(row), at, _mm512_loadu_si512(row + 64)));
        if constexpr (count == 8) _mm256_storeu_ps(d, _mm256_cvtph_ps(halves));
        else _mm_storeu_ps(d, _mm_cvtph_ps(halves));
    }
    // The sixteen code bytes widen once to 32-bit lanes, and each lane's two nibbles become
    // floats by lookups in a table of q − 8: the permute reads only the low four bits of a lane,
    // so the low nibble needs no mask and the high one only a shift.
    KSTV_SIMD static F q4_0_block(const uint8_t* qs, const float* x) {
        const F table = _mm512_setr_ps(-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7);
        const __m512i q = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(qs)));
        const F lo = _mm512_permutexvar_ps(q, table);
        const F hi = _mm512_permutexvar_ps(_mm512_srli_epi32(q, 4), table);
        return fmadd(hi, load(x + 16), mul(lo, load(x)));
    }

    // The same sum with the activations in lane order: lane l works on elements e(l) and
    // e(l) + 16 of the block, e(l) = 4·(l mod 4) + ⌊l/4⌋ (a transpose of 4 by 4). The code bytes
    // are then a plain load of all sixteen into each quarter of the vector, and one shift per
    // lane brings byte e(l)'s nibble down (quarter k shifts by 8k, and 4 more for the high
    // nibbles): no byte widening on the permute port. Each lane's multiplies and adds are those
    // of q4_0_block for its two elements.
    static constexpr bool q4_0_ordered = true;
    KSTV_SIMD static __m512i q4_0_lane_order() {
        return _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    }
    KSTV_SIMD static F q4_0_block_ordered(const uint8_t* qs, const float* x) {
        const F table = _mm512_setr_ps(-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7);
        const __m512i low = _mm512_setr_epi32(0, 0, 0, 0, 8, 8, 8, 8, 16, 16, 16, 16, 24, 24, 24, 24);
        const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(4));
        const __m512i q = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(qs)));
        const F lo = _mm512_permutexvar_ps(_mm512_srlv_epi32(q, low), table);
        const F hi = _mm512_permutexvar_ps(_mm512_srlv_epi32(q, high), table);
        return fmadd(hi, load(x + 16), mul(lo, load(x)));
    }
    // x in lane order, 16 floats at a time (n a multiple of 16), and a vector of lane sums back in
    // element order: the transpose is its own inverse.
    KSTV_SIMD static void q4_0_order_vector(const float* x, int32_t n, float* out) {
        const __m512i order = q4_0_lane_order();
        for (int32_t i = 0; i < n; i += 16) _mm512_storeu_ps(out + i, _mm512_permutexvar_ps(order, load(x + i)));
    }
    // The permuted vector is hidden from the optimiser: clang's reduce_add leaves the order of its
    // additions to the compiler, which may then drop the permute as a mere reordering, and the
    // sum would no longer match the element-order kernel's to the bit.
    KSTV_SIMD static F q4_0_element_order(F v) {
        F back = _mm512_permutexvar_ps(q4_0_lane_order(), v);
        __asm__("" : "+v"(back));
        return back;
    }

    // All sixteen E2M1 values: the sign bit selects the negative half of the table.
    using Mxfp4Table = F;
    KSTV_SIMD static Mxfp4Table mxfp4_table() {
        float levels[16];
        for (int k = 0; k < 16; ++k) levels[k] = (k & 8) ? -e2m1_magnitudes[k & 7] : e2m1_magnitudes[k & 7];
        return _mm512_loadu_ps(levels);
    }
    KSTV_SIMD static F mxfp4_block(const uint8_t* qs, const float* x, Mxfp4Table table) {
        __m128i lo, hi;
        split_nibbles(qs, lo, hi);
        const F vlo = _mm512_permutexvar_ps(_mm512_cvtepu8_epi32(lo), table);
        const F vhi = _mm512_permutexvar_ps(_mm512_cvtepu8_epi32(hi), table);
        return fmadd(vhi, load(x + 16), mul(vlo, load(x)));
    }

    static bool usable() {
        return avx2_kernels() != nullptr && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    }
};
using L = Lanes16;

#endif

using F = L::F;
constexpr int lanes = L::lanes;

// The sum of `count` vectors (a power of two), added in pairs: (v0 + v1) + (v2 + v3).
template <int count>
KSTV_SIMD inline F pair_sum(const F* v) {
    if constexpr (count == 1) return v[0];
    else return L::add(pair_sum<count / 2>(v), pair_sum<count / 2>(v + count / 2));
}

// Σ value·x over `count` elements in element order: a multiply, then a multiply-add per vector;
// values(k) gives the values of elements k·lanes .. k·lanes + lanes − 1.
template <int count, class Values>
KSTV_SIMD inline F dot_values(const Values& values, const float* x) {
    F s = L::mul(values(0), L::load(x));
    for (int k = 1; k < count / lanes; ++k) s = L::fmadd(values(k), L::load(x + k * lanes), s);
    return s;
}

// Σ x over 32 elements, the vectors added in pairs.
KSTV_SIMD inline F sum32(const float* x) {
    F v[32 / lanes];
    for (int k = 0; k < 32 / lanes; ++k) v[k] = L::load(x + k * lanes);
    return pair_sum<32 / lanes>(v);
}

// Asks for the lines four kilobytes ahead of p while they lie before `end`: a row streams from
// memory faster with them already on their way. `end` is where the rows a thread goes on with
// end (the rest of its share, not just the block in hand, so that the next block does not start
// cold); past it the lines belong to rows another thread may have read already, so a prefetch
// there would only load them again. (A prefetch never faults, even past the end of the mapping.)
KSTV_SIMD inline void prefetch_ahead(const uint8_t* p, uintptr_t end) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(p) + 4096;
    if (ahead < end) _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
}

// No bound: a single row, whose caller may read the next rows after it.
constexpr uintptr_t no_end = ~uintptr_t{0};

KSTV_SIMD float dot_f32(const uint8_t* row, const float* x, int32_t n) {
    constexpr int accs = 32 / lanes;
    F a[accs];
    for (int k = 0; k < accs; ++k) a[k] = L::zero();
    const float* w = reinterpret_cast<const float*>(row);  // loadu: any alignment
    int32_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < accs; ++k) a[k] = L::fmadd(L::load(w + i + k * lanes), L::load(x + i + k * lanes), a[k]);
    for (; i + lanes <= n; i += lanes) a[0] = L::fmadd(L::load(w + i), L::load(x + i), a[0]);
    float s = L::reduce(pair_sum<accs>(a));
    for (; i < n; ++i) {
        float v;
        std::memcpy(&v, row + 4 * static_cast<int64_t>(i), 4);
        s += v * x[i];
    }
    return s;
}

template <F (*Load)(const uint8_t*)>
KSTV_SIMD float dot_16bit(const uint8_t* row, const float* x, int32_t n, float (*one)(uint16_t)) {
    F a0 = L::zero(), a1 = L::zero();
    int32_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        a0 = L::fmadd(Load(row + 2 * i), L::load(x + i), a0);
        a1 = L::fmadd(Load(row + 2 * (i + lanes)), L::load(x + i + lanes), a1);
    }
    for (; i + lanes <= n; i += lanes) a0 = L::fmadd(Load(row + 2 * i), L::load(x + i), a0);
    float s = L::reduce(L::add(a0, a1));
    for (; i < n; ++i) s += one(static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8))) * x[i];
    return s;
}

// Keeps the values of `v` in memory as far as the compiler knows, so that code reading them
// after this point loads them instead of taking them from the registers they were stored from.
template <class T>
KSTV_SIMD inline void keep_in_memory(T& v) {
    __asm__("" : "+m"(v));
}

// Accumulators over consecutive blocks keep the FMA latency chain off the critical path: block b
// goes to accumulator b mod `blocks`, the blocks of a last partial step to the first. The scales
// of a group of blocks are converted together into memory, from where each block's multiply
// takes its scale as a broadcast operand: a load instead of a shuffle on the port that also
// decodes the codes. `end` bounds the prefetches (above). With `ordered`, x is in the width's
// lane order (q4_0_block_ordered) and the lane sums go back to element order before the final
// sum, so both forms give the same result to the bit.
template <bool ordered>
KSTV_SIMD inline F q4_0_sum(const uint8_t* qs, const float* x) {
    if constexpr (ordered) return L::q4_0_block_ordered(qs, x);
    else return L::q4_0_block(qs, x);
}

template <bool ordered>
KSTV_SIMD float dot_q4_0(const uint8_t* row, const float* x, int32_t nb, uintptr_t end) {
    constexpr int blocks = L::q4_0_blocks, group = L::q4_0_scale_blocks;
    constexpr auto block = q4_0_sum<ordered>;
    static_assert(group % blocks == 0);
    F acc[blocks];
    for (int k = 0; k < blocks; ++k) acc[k] = L::zero();
    int32_t b = 0;
    for (; b + group <= nb; b += group, row += 18 * group, x += 32 * group) {
        for (int k = 0; k < group; k += blocks) prefetch_ahead(row + 18 * k, end);
        float d[group];
        L::block_scales<18, group>(row, d);
        keep_in_memory(d);
        for (int k = 0; k < group; ++k)
            acc[k % blocks] = L::fmadd(L::set1(d[k]), block(row + 18 * k + 2, x + 32 * k), acc[k % blocks]);
    }
    for (; b + blocks <= nb; b += blocks, row += 18 * blocks, x += 32 * blocks)
        for (int k = 0; k < blocks; ++k)
            acc[k] = L::fmadd(L::set1(f16_at(row + 18 * k)), block(row + 18 * k + 2, x + 32 * k), acc[k]);
    for (; b < nb; ++b, row += 18, x += 32) acc[0] = L::fmadd(L::set1(f16_at(row)), block(row + 2, x), acc[0]);
    const F sums = pair_sum<blocks>(acc);
    return L::reduce(ordered ? L::q4_0_element_order(sums) : sums);
}

// Two accumulators, block b into b mod 2 and a last odd block into the first; the scales of four
// blocks at a time converted into memory as in dot_q4_0.
KSTV_SIMD float dot_q8_0(const uint8_t* row, const float* x, int32_t nb, uintptr_t end) {
    constexpr int group = 4;
    F acc[2] = {L::zero(), L::zero()};
    auto block = [&](const uint8_t* r, const float* xb, float d, F& a) KSTV_SIMD {
        a = L::fmadd(L::set1(d), dot_values<32>([&](int k) KSTV_SIMD { return L::bytes_at(r + 2, k); }, xb), a);
    };
    int32_t b = 0;
    for (; b + group <= nb; b += group, row += 34 * group, x += 32 * group) {
        prefetch_ahead(row, end);
        prefetch_ahead(row + 68, end);
        float d[group];
        L::block_scales<34, group>(row, d);
        keep_in_memory(d);
        for (int k = 0; k < group; ++k) block(row + 34 * k, x + 32 * k, d[k], acc[k % 2]);
    }
    for (; b + 2 <= nb; b += 2, row += 68, x += 64) {
        block(row, x, f16_at(row), acc[0]);
        block(row + 34, x + 32, f16_at(row + 34), acc[1]);
    }
    if (b < nb) block(row, x, f16_at(row), acc[0]);
    return L::reduce(L::add(acc[0], acc[1]));
}

KSTV_SIMD float dot_mxfp4(const uint8_t* row, const float* x, int32_t nb) {
    constexpr int blocks = L::mxfp4_blocks;
    const L::Mxfp4Table table = L::mxfp4_table();
    F acc[blocks];
    for (int k = 0; k < blocks; ++k) acc[k] = L::zero();
    auto block = [&](const uint8_t* r, const float* xb, F& a) KSTV_SIMD {
        a = L::fmadd(L::set1(mxfp4_scale(r[0])), L::mxfp4_block(r + 1, xb, table), a);
    };
    int32_t b = 0;
    for (; b + blocks <= nb; b += blocks, row += 17 * blocks, x += 32 * blocks)
        for (int k = 0; k < blocks; ++k) block(row + 17 * k, x + 32 * k, acc[k]);
    for (; b < nb; ++b, row += 17, x += 32) block(row, x, acc[0]);
    return L::reduce(pair_sum<blocks>(acc));
}

KSTV_SIMD float dot_q4_k(const uint8_t* row, const float* x, int32_t nb) {
    F acc[2] = {L::zero(), L::zero()};
    F mins[2] = {L::zero(), L::zero()};
    const __m256i mask = _mm256_set1_epi8(15);
    for (int32_t b = 0; b < nb; ++b, row += 144, x += 256) {
        const float d = f16_at(row), dmin = f16_at(row + 2);
        const uint8_t* qs = row + 16;
        uint8_t sc8[8], mn8[8];
        unpack_k_scales(row + 4, sc8, mn8);
        alignas(32) float scales[8], mins_f[8];
        uint64_t sc_bits, mn_bits;
        std::memcpy(&sc_bits, sc8, 8);
        std::memcpy(&mn_bits, mn8, 8);
        _mm256_store_ps(scales, _mm256_mul_ps(_mm256_set1_ps(d), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(sc_bits))))));
        _mm256_store_ps(mins_f, _mm256_mul_ps(_mm256_set1_ps(dmin), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(mn_bits))))));
        for (int32_t pair = 0; pair < 4; ++pair) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(qs + 32 * pair));
            const __m256i codes[2] = {_mm256_and_si256(bytes, mask), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), mask)};
            for (int32_t half = 0; half < 2; ++half) {
                const int32_t j = 2 * pair + half;
                const float* xj = x + 32 * j;
                const F sum = dot_values<32>([&](int k) KSTV_SIMD { return L::bytes_of(codes[half], k); }, xj);
                acc[half] = L::fmadd(L::set1(scales[j]), sum, acc[half]);
                mins[half] = L::fmadd(L::set1(mins_f[j]), sum32(xj), mins[half]);
            }
        }
    }
    return L::reduce(L::sub(L::add(acc[0], acc[1]), L::add(mins[0], mins[1])));
}

KSTV_SIMD float dot_q6_k(const uint8_t* row, const float* x, int32_t nb) {
    F acc0 = L::zero(), acc1 = L::zero();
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
            const __m256i nib[4] = {_mm256_and_si256(l0, mask4), _mm256_and_si256(l1, mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l0, 4), mask4),
                                    _mm256_and_si256(_mm256_srli_epi16(l1, 4), mask4)};
            for (int32_t t = 0; t < 4; ++t) {
                const __m256i high = _mm256_and_si256(_mm256_srli_epi16(qh, 2 * t), mask2);
                const __m256i q = _mm256_sub_epi8(_mm256_or_si256(nib[t], _mm256_slli_epi16(high, 4)), bias);
                const float* xt = x + 128 * h + 32 * t;
                // Elements l = 0..15 use scale 2t, l = 16..31 scale 2t + 1.
                const F s0 = dot_values<16>([&](int k) KSTV_SIMD { return L::bytes_of(q, k); }, xt);
                const F s1 = dot_values<16>([&](int k) KSTV_SIMD { return L::bytes_of(q, 16 / lanes + k); }, xt + 16);
                acc0 = L::fmadd(L::set1(d * static_cast<float>(sc[2 * t])), s0, acc0);
                acc1 = L::fmadd(L::set1(d * static_cast<float>(sc[2 * t + 1])), s1, acc1);
            }
        }
    }
    return L::reduce(L::add(acc0, acc1));
}

float f16_one(uint16_t h) { return fp16_to_f32(h); }
float bf16_one(uint16_t h) { return bf16_to_f32(h); }

KSTV_SIMD float vec_dot(const float* a, const float* b, int32_t n) {
    return dot_f32(reinterpret_cast<const uint8_t*>(a), b, n);
}

KSTV_SIMD float vec_sum(const float* a, int32_t n) {
    F s = L::zero();
    int32_t i = 0;
    for (; i + lanes <= n; i += lanes) s = L::add(s, L::load(a + i));
    float t = L::reduce(s);
    for (; i < n; ++i) t += a[i];
    return t;
}

// One accumulator per vector: each load of weights feeds T independent FMA chains.
template <int T>
KSTV_SIMD void dot_tile(const float* w, const float* xs, int32_t n, float* out) {
    F acc[T];
    for (int t = 0; t < T; ++t) acc[t] = L::zero();
    for (int32_t i = 0; i < n; i += lanes) {
        const F wv = L::load(w + i);
        for (int t = 0; t < T; ++t) acc[t] = L::fmadd(wv, L::load(xs + static_cast<int64_t>(t) * n + i), acc[t]);
    }
    for (int t = 0; t < T; ++t) out[t] = L::reduce(acc[t]);
}

void vec_dot_tile(const float* w, const float* xs, int32_t n, int32_t count, float* out) {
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
    KSTV_SIMD static void run(const float* w, const float* x, int32_t n, float* out, int64_t ldo) {
        F acc[R][T];
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) acc[r][t] = L::zero();
        for (int32_t i = 0; i < n; i += lanes) {
            F xv[T];
            for (int t = 0; t < T; ++t) xv[t] = L::load(x + static_cast<int64_t>(t) * n + i);
            for (int r = 0; r < R; ++r) {
                const F wv = L::load(w + static_cast<int64_t>(r) * n + i);
                for (int t = 0; t < T; ++t) acc[r][t] = L::fmadd(wv, xv[t], acc[r][t]);
            }
        }
        for (int r = 0; r < R; ++r)
            for (int t = 0; t < T; ++t) out[t * ldo + r] = L::reduce(acc[r][t]);
    }
};

void rows_tile(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out, int64_t ldo) {
    rows_tile_blocked<L::tile_rows, 4, RowsMicro>(w, rows, x, count, n, out, ldo);
}

float row_dot_simd(const void* row, int32_t type, const float* x, int32_t n) {
    float result = 0.0f;
    if (!row_dot_prologue(type, n, result)) return result;
    const auto* r = static_cast<const uint8_t*>(row);
    switch (type) {
    case TYPE_F32: return dot_f32(r, x, n);
    case TYPE_F16: return dot_16bit<L::load_f16>(r, x, n, f16_one);
    case TYPE_BF16: return dot_16bit<L::load_bf16>(r, x, n, bf16_one);
    case TYPE_Q4_0: return dot_q4_0<false>(r, x, n / 32, no_end);
    case TYPE_Q8_0: return dot_q8_0(r, x, n / 32, no_end);
    case TYPE_MXFP4: return dot_mxfp4(r, x, n / 32);
    case TYPE_Q4_K: return dot_q4_k(r, x, n / 256);
    case TYPE_Q6_K: return dot_q6_k(r, x, n / 256);
    default: return scalar_kernels().row_dot(row, type, x, n);
    }
}

void row_dot_batch_simd(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                        float* scratch) {
    batch_rows(static_cast<const uint8_t*>(row), type, xs, n, n_vec, out, scratch, vec_dot, vec_sum, vec_dot_tile,
               row_dot_simd);
}

// q4_0 rows read the vector in lane order; every other type in element order.
void rows_vector_simd(int32_t type, const float* x, int32_t n, float* out) {
    if (L::q4_0_ordered && type == TYPE_Q4_0 && n % 32 == 0) L::q4_0_order_vector(x, n, out);
    else std::memcpy(out, x, static_cast<size_t>(n) * sizeof(float));
}

void row_dot_rows_simd(const void* rows, int64_t stride, int32_t type, const float* v, int32_t n, int32_t count,
                       float* out, const void* ahead) {
    rows_by_type(rows, stride, type, v, n, count, out, ahead, dot_q4_0<L::q4_0_ordered>, dot_q8_0, row_dot_simd);
}

constexpr KernelSet simd_set{L::name, row_dot_simd, row_dot_batch_simd, rows_tile, rows_vector_simd,
                             row_dot_rows_simd};

const KernelSet* usable_set() {
    static const bool usable = L::usable();
    return usable ? &simd_set : nullptr;
}

}  // namespace

#if KSTV_KERNEL_LANES == 16
const KernelSet* avx512_kernels() { return usable_set(); }
#else
const KernelSet* avx2_kernels() { return usable_set(); }
#endif

}  // namespace kstv_llm

#pragma GCC diagnostic pop
