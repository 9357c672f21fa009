// Element types of stored weights: ids, block sizes, names, and the 16-bit float conversions.
#pragma once

#include <cstdint>

namespace kstv_llm {

// Ids as stored for each tensor in a GGUF file.
enum TensorType : int32_t {
    TYPE_F32 = 0, TYPE_F16 = 1, TYPE_Q4_0 = 2, TYPE_Q4_1 = 3, TYPE_Q5_0 = 6, TYPE_Q5_1 = 7, TYPE_Q8_0 = 8,
    TYPE_Q8_1 = 9, TYPE_Q2_K = 10, TYPE_Q3_K = 11, TYPE_Q4_K = 12, TYPE_Q5_K = 13, TYPE_Q6_K = 14,
    TYPE_Q8_K = 15, TYPE_IQ4_NL = 20, TYPE_IQ4_XS = 23, TYPE_BF16 = 30, TYPE_MXFP4 = 39,
};

// The eighteen ids the kernels compute, in id order.
inline constexpr int32_t kernel_types[] = {
    TYPE_F32, TYPE_F16, TYPE_Q4_0, TYPE_Q4_1, TYPE_Q5_0, TYPE_Q5_1, TYPE_Q8_0, TYPE_Q8_1, TYPE_Q2_K,
    TYPE_Q3_K, TYPE_Q4_K, TYPE_Q5_K, TYPE_Q6_K, TYPE_Q8_K, TYPE_IQ4_NL, TYPE_IQ4_XS, TYPE_BF16, TYPE_MXFP4,
};

struct TensorTypeInfo {
    int32_t block_elems;
    int32_t block_bytes;
    const char* name;
};

// Block elements, block bytes and name; 0, 0, "unknown" for an id without a kernel.
TensorTypeInfo tensor_type_info(int32_t type);
bool type_has_kernel(int32_t type);
// The fifteen block types (every kernel type but f32, f16 and BF16).
bool type_is_quantized(int32_t type);
// Bytes of a row of n elements: whole blocks only; 0 for an unknown type.
int64_t row_bytes(int32_t type, int32_t n);

// Exact binary16 -> binary32, computed from the bits.
float fp16_to_f32(uint16_t h);
// binary32 -> binary16, rounding to nearest even (used by the quantizers).
uint16_t f32_to_fp16(float f);
float bf16_to_f32(uint16_t h);
// binary32 -> bfloat16, rounding to nearest even.
uint16_t f32_to_bf16(float f);

// Dot product and sum of exactly 32 floats, accumulated in index order in single precision.
float dot32(const float* a, const float* b);
float sum32(const float* a);

// The 16 non-linear levels of IQ4_NL and IQ4_XS.
extern const int8_t iq4_levels[16];
// E2M1 magnitudes of MXFP4 codes 0..7 (bit 3 is the sign).
extern const float e2m1_magnitudes[8];
// 2^(e - 127) as the binary32 with bits e << 23; 0 for e = 0 and e = 255.
inline float mxfp4_scale(uint8_t e) {
    if (e == 0 || e == 255) return 0.0f;
    const uint32_t bits = static_cast<uint32_t>(e) << 23;
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
}

}  // namespace kstv_llm
