/*
 * Pins the block layout table and the scalar conversions that tensor data passes through. The
 * table test fixes elements and bytes per block for each id, and the row size test builds on the
 * same numbers. The half and bfloat tests convert in both directions and compare bits where float
 * equality would hide a difference. The last tests fix the scale byte mapping and the summation
 * order of the two 32-element helpers, so a version that reorders the additions fails here.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "tensor_types.hpp"

using namespace kstv_llm;

TEST(TensorTypes, TableOfTheEighteenTypes) {
    struct Row {
        int32_t id;
        int32_t elems, bytes;
        const char* name;
        bool quantized;
    };
    const Row rows[] = {
        {0, 1, 4, "f32", false},       {1, 1, 2, "f16", false},      {2, 32, 18, "q4_0", true},
        {3, 32, 20, "q4_1", true},     {6, 32, 22, "q5_0", true},    {7, 32, 24, "q5_1", true},
        {8, 32, 34, "q8_0", true},     {9, 32, 36, "q8_1", true},    {10, 256, 84, "q2_K", true},
        {11, 256, 110, "q3_K", true},  {12, 256, 144, "q4_K", true}, {13, 256, 176, "q5_K", true},
        {14, 256, 210, "q6_K", true},  {15, 256, 292, "q8_K", true}, {20, 32, 18, "IQ4_NL", true},
        {23, 256, 136, "IQ4_XS", true}, {30, 1, 2, "BF16", false},   {39, 32, 17, "MXFP4", true},
    };
    for (const Row& r : rows) {
        const TensorTypeInfo info = tensor_type_info(r.id);
        EXPECT_EQ(info.block_elems, r.elems) << r.id;
        EXPECT_EQ(info.block_bytes, r.bytes) << r.id;
        EXPECT_STREQ(info.name, r.name);
        EXPECT_TRUE(type_has_kernel(r.id));
        EXPECT_EQ(type_is_quantized(r.id), r.quantized) << r.id;
    }
    // An id outside the table yields a zeroed block and the name "unknown" rather than a failure,
    // for gaps between known ids, negatives and large values alike.
    for (int32_t id : {4, 5, 16, 17, 18, 19, 21, 22, 24, 28, 29, 31, 38, 40, -1, 1000}) {
        const TensorTypeInfo info = tensor_type_info(id);
        EXPECT_EQ(info.block_elems, 0) << id;
        EXPECT_EQ(info.block_bytes, 0) << id;
        EXPECT_STREQ(info.name, "unknown");
        EXPECT_FALSE(type_has_kernel(id));
        EXPECT_FALSE(type_is_quantized(id));
    }
}

TEST(TensorTypes, RowBytes) {
    EXPECT_EQ(row_bytes(TYPE_Q4_K, 4096), 2304);
    EXPECT_EQ(row_bytes(TYPE_Q4_0, 48), 18);  // the quotient truncates
    // Id 16 has zero elements per block, so the result has to be 0 without dividing by that zero.
    EXPECT_EQ(row_bytes(16, 4096), 0);
    EXPECT_EQ(row_bytes(TYPE_F16, 7), 14);
    // 2147483392 / 256 = 8388607 blocks, and 292 bytes each make 2449473244, above the int32
    // maximum.
    EXPECT_EQ(row_bytes(TYPE_Q8_K, 2147483392), 8388607ll * 292);  // the product is 64-bit
}

TEST(TensorTypes, Fp16Conversion) {
    struct Case {
        uint16_t h;
        float expected;
    };
    const Case cases[] = {
        {0x3C00, 1.0f},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03FF, 1023.0f * std::ldexp(1.0f, -24)},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x7BFF, 65504.0f},
        {0xC000, -2.0f},
        {0x3555, 0.333251953125f},
        {0x7C00, INFINITY},
        {0xFC00, -INFINITY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fp16_to_f32(c.h), c.expected) << std::hex << c.h;
        EXPECT_EQ(f32_to_fp16(c.expected), c.h) << std::hex << c.h;
    }
    // -0.0f == 0.0f holds, so comparing bits is what shows that the sign was kept.
    EXPECT_EQ(std::bit_cast<uint32_t>(fp16_to_f32(0x8000)), 0x80000000u);
    const float nan = fp16_to_f32(0x7E00);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(std::bit_cast<uint32_t>(nan), 0x7FC00000u);  // payload on top of the mantissa
    // Every finite half survives the round trip through binary32.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7C00) == 0x7C00) continue;
        ASSERT_EQ(f32_to_fp16(fp16_to_f32(static_cast<uint16_t>(h))), h) << std::hex << h;
    }
    // Rounding to nearest even at a tie, and overflow to infinity.
    EXPECT_EQ(f32_to_fp16(1.0f + std::ldexp(1.0f, -11)), 0x3C00);
    // Halfway between 0x3C01 and 0x3C02, so this tie goes up to the even one while the tie before
    // it goes down.
    EXPECT_EQ(f32_to_fp16(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3C02);
    // 65520 lies halfway between 65504, the largest finite half, and 65536, so the tie becomes
    // infinity.
    EXPECT_EQ(f32_to_fp16(65520.0f), 0x7C00);
    // Half of the smallest subnormal is a tie that goes to zero; three quarters of it, in the next
    // check, rounds up.
    EXPECT_EQ(f32_to_fp16(std::ldexp(1.0f, -25)), 0x0000);
    EXPECT_EQ(f32_to_fp16(std::ldexp(1.5f, -25)), 0x0001);
}

TEST(TensorTypes, Bf16Conversion) {
    EXPECT_EQ(bf16_to_f32(0x3F80), 1.0f);
    EXPECT_EQ(bf16_to_f32(0xC040), -3.0f);
    EXPECT_EQ(f32_to_bf16(1.0f), 0x3F80);
    EXPECT_EQ(f32_to_bf16(std::bit_cast<float>(0x3F808000u)), 0x3F80);  // tie to even
    EXPECT_EQ(f32_to_bf16(std::bit_cast<float>(0x3F818000u)), 0x3F82);
    EXPECT_TRUE(std::isnan(bf16_to_f32(f32_to_bf16(NAN))));
}

TEST(TensorTypes, Mxfp4ScaleBytes) {
    EXPECT_EQ(mxfp4_scale(127), 1.0f);
    EXPECT_EQ(mxfp4_scale(128), 2.0f);
    EXPECT_EQ(mxfp4_scale(1), std::ldexp(1.0f, -126));
    EXPECT_EQ(mxfp4_scale(0), 0.0f);    // not 2^-127
    EXPECT_EQ(mxfp4_scale(255), 0.0f);  // not NaN
}

TEST(TensorTypes, Dot32AndSum32InIndexOrder) {
    float a[32], b[32];
    for (int i = 0; i < 32; ++i) {
        // Floats near 1e8 are 8 apart, so a 1 added before the large pair cancels would be lost.
        a[i] = i == 0 ? 1e8f : 1.0f;
        b[i] = 1.0f;
    }
    a[1] = -1e8f;
    // In index order the large pair cancels first and the thirty ones survive.
    EXPECT_EQ(dot32(a, b), 30.0f);
    EXPECT_EQ(sum32(a), 30.0f);
}
