// The integer products with AVX2 byte multiply-adds, for processors without VNNI.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "cpu_features.hpp"
#include "quant_dot.hpp"
#include "tensor_types.hpp"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,f16c"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,f16c")
#endif
// Must be set before the include below, whose text is compiled once per instruction set: 0 leaves
// out the VNNI instruction.
#define KSTV_QDOT_VNNI 0

namespace kstv_llm {

#include "quant_dot_ymm.inc"

namespace {

void tile_avx2(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    tile_blocked<YmmMicro, 4, 3>(w, x, t0, count, out, ldo);
}

// The tile product takes codes in element order (group 1), the single-row product halves of block
// pairs, so activations need the layout of the product they feed.
constexpr QuantKernelSet avx2_set{"avx2", dot_ymm, tile_avx2, 1, q8_halves};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Stands after the target options are popped, so the check can run without AVX2.
const QuantKernelSet* avx2_quant_kernels() {
    static const bool usable =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && cpu_has_f16c();
    return usable ? &avx2_set : nullptr;
}

}  // namespace kstv_llm
