/*
 * Describes how weights are laid out in blocks and converts single values between float and the
 * two 16-bit formats. The size table drives the other queries: an id it does not know has zero
 * block elements, which makes type_has_kernel false and row_bytes 0. The conversions work on the
 * bits alone, share no state and handle NaN, infinity and subnormals explicitly.
 */
#include "tensor_types.hpp"

#include <bit>
#include <cstring>

namespace kstv_llm {

const int8_t iq4_levels[16] = {-127, -104, -83, -65, -49, -35, -22, -10, 1, 13, 25, 38, 53, 69, 89, 113};
const float e2m1_magnitudes[8] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f};

TensorTypeInfo tensor_type_info(int32_t type) {
    switch (type) {
    case TYPE_F32: return {1, 4, "f32"};
    case TYPE_F16: return {1, 2, "f16"};
    case TYPE_Q4_0: return {32, 18, "q4_0"};
    case TYPE_Q4_1: return {32, 20, "q4_1"};
    case TYPE_Q5_0: return {32, 22, "q5_0"};
    case TYPE_Q5_1: return {32, 24, "q5_1"};
    case TYPE_Q8_0: return {32, 34, "q8_0"};
    case TYPE_Q8_1: return {32, 36, "q8_1"};
    case TYPE_Q2_K: return {256, 84, "q2_K"};
    case TYPE_Q3_K: return {256, 110, "q3_K"};
    case TYPE_Q4_K: return {256, 144, "q4_K"};
    case TYPE_Q5_K: return {256, 176, "q5_K"};
    case TYPE_Q6_K: return {256, 210, "q6_K"};
    case TYPE_Q8_K: return {256, 292, "q8_K"};
    case TYPE_IQ4_NL: return {32, 18, "IQ4_NL"};
    case TYPE_IQ4_XS: return {256, 136, "IQ4_XS"};
    case TYPE_BF16: return {1, 2, "BF16"};
    case TYPE_MXFP4: return {32, 17, "MXFP4"};
    default: return {0, 0, "unknown"};
    }
}

bool type_has_kernel(int32_t type) { return tensor_type_info(type).block_elems != 0; }

bool type_is_quantized(int32_t type) {
    return type_has_kernel(type) && type != TYPE_F32 && type != TYPE_F16 && type != TYPE_BF16;
}

int64_t row_bytes(int32_t type, int32_t n) {
    const TensorTypeInfo info = tensor_type_info(type);
    if (info.block_elems == 0) return 0;
    // The division drops a partial block: 40 elements of q4_0 give one block, 18 bytes. The cast
    // comes before the product so that it is computed in 64 bits.
    return static_cast<int64_t>(n / info.block_elems) * info.block_bytes;
}

float fp16_to_f32(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    uint32_t bits;
    if (exp == 0x1F) {
        bits = sign | 0x7F800000u | (mant << 13);  // infinity, or NaN with its payload on top
    } else if (exp != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 1.0 is 0x3C00 with exponent 15,
        // which becomes 127.
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal: shift the leading one into the implicit position.
        exp = 113;
        // For h = 1 the loop shifts ten times and exp falls from 113 to 103, giving 2^-24.
        while ((mant & 0x400) == 0) {
            mant <<= 1;
            --exp;
        }
        bits = sign | (exp << 23) | ((mant & 0x3FF) << 13);
    }
    return std::bit_cast<float>(bits);
}

uint16_t f32_to_fp16(float f) {
    const uint32_t x = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (x >> 16) & 0x8000;
    const uint32_t abs = x & 0x7FFFFFFF;
    // Setting the top mantissa bit keeps the result a NaN even when the payload bits that survive
    // the shift are all zero.
    if (abs > 0x7F800000) return static_cast<uint16_t>(sign | 0x7E00 | ((abs >> 13) & 0x3FF));
    // 0x477FF000 is 65520, halfway between 65504 and 65536; the tie already goes to infinity.
    if (abs >= 0x477FF000) return static_cast<uint16_t>(sign | 0x7C00);  // rounds past 65504
    if (abs < 0x38800000) {
        // Result is subnormal (or zero): align the mantissa with its implicit bit to 2^-24 units.
        if (abs < 0x33000000) return static_cast<uint16_t>(sign);  // below half the smallest subnormal
        const uint32_t e = abs >> 23;
        const uint32_t m = (abs & 0x7FFFFF) | 0x800000;
        const uint32_t shift = 126 - e;  // 14 .. 24 + 1
        uint32_t q = m >> shift;
        const uint32_t rest = m & ((1u << shift) - 1);
        const uint32_t half = 1u << (shift - 1);
        // Ties go to the even q. A carry up to 0x400 is still right, since those bits are the
        // smallest normal number.
        if (rest > half || (rest == half && (q & 1))) ++q;
        return static_cast<uint16_t>(sign | q);
    }
    uint32_t h = ((abs >> 13) - (112u << 10));
    const uint32_t rest = abs & 0x1FFF;
    // A mantissa that overflows here carries into the exponent, which is the correctly rounded
    // next power of two.
    if (rest > 0x1000 || (rest == 0x1000 && (h & 1))) ++h;
    return static_cast<uint16_t>(sign | h);
}

float bf16_to_f32(uint16_t h) { return std::bit_cast<float>(static_cast<uint32_t>(h) << 16); }

uint16_t f32_to_bf16(float f) {
    const uint32_t x = std::bit_cast<uint32_t>(f);
    if ((x & 0x7FFFFFFF) > 0x7F800000) return static_cast<uint16_t>((x >> 16) | 0x40);
    // Adding 0x7FFF plus the lowest kept bit rounds ties to even: 0x3F808000 stays 0x3F80, while
    // 0x3F818000 becomes 0x3F82.
    return static_cast<uint16_t>((x + 0x7FFF + ((x >> 16) & 1)) >> 16);
}

float dot32(const float* a, const float* b) {
    float s = 0.0f;
    for (int i = 0; i < 32; ++i) s += a[i] * b[i];
    return s;
}

float sum32(const float* a) {
    float s = 0.0f;
    for (int i = 0; i < 32; ++i) s += a[i];
    return s;
}


}  // namespace kstv_llm
