// The integer products with the 256-bit VNNI multiply-add of AVX-VNNI.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "cpu_features.hpp"
#include "quant_dot.hpp"
#include "tensor_types.hpp"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,f16c,avxvnni"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,f16c,avxvnni")
#endif
#define KSTV_QDOT_VNNI 1
// The VEX-encoded multiply-add needs AVX-VNNI but no AVX-512, unlike _mm256_dpbusd_epi32. The
// macro has to precede the include that uses it.
#define KSTV_QDOT_DPBUSD _mm256_dpbusd_avx_epi32

namespace kstv_llm {

#include "quant_dot_ymm.inc"

namespace {

void tile_avxvnni(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    tile_blocked<YmmMicro, 4, 3>(w, x, t0, count, out, ldo);
}

// Same two layouts as the AVX2 set, so activations quantized for one set fit the other.
constexpr QuantKernelSet avxvnni_set{"avxvnni", dot_ymm, tile_avxvnni, 1, q8_halves};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const QuantKernelSet* avxvnni_quant_kernels() {
    // The AVX2 check comes along because this code is also compiled for AVX2, FMA and F16C.
    static const bool usable = avx2_quant_kernels() != nullptr && cpu_has_avxvnni();
    return usable ? &avxvnni_set : nullptr;
}

}  // namespace kstv_llm
