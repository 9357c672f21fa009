// The memory roofline of the kernel benchmarks: a plain streaming read of n bytes, AVX2 when the
// processor has it. The returned value only keeps the compiler from dropping the loads.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kstv::bench {

__attribute__((target("avx2"))) inline uint64_t stream_read_avx2(const uint8_t* p, size_t n) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        a = _mm256_xor_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        b = _mm256_xor_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
        c = _mm256_xor_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64)));
        d = _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96)));
    }
    const __m256i x = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
    uint64_t r = static_cast<uint64_t>(_mm256_extract_epi64(x, 0) ^ _mm256_extract_epi64(x, 3));
    for (; i < n; ++i) r += p[i];
    return r;
}

inline uint64_t stream_read(const uint8_t* p, size_t n) {
    if (__builtin_cpu_supports("avx2")) return stream_read_avx2(p, n);
    uint64_t r = 0;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        r ^= v;
    }
    return r;
}

}  // namespace kstv::bench
