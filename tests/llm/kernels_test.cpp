/*
 * Checks the row kernels of every kernel set the processor offers, from blocks with known values
 * up to random data. Stored rows are either quantized from random floats or put together byte by
 * byte, and dequantize_row supplies the decoded floats from which references and tolerances are
 * computed. row_dot is checked first against known values and decoded rows; the batch, multi-row
 * and tile functions are then compared with row_dot of the same set, and the SIMD sets with the
 * scalar one. Most tolerances scale with the sum of |w * x|, because rounding follows the size of
 * the terms and not that of a sum in which they may cancel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "gguf_writer.hpp"
#include "kernels.hpp"
#include "quantize.hpp"
#include "tensor_types.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::quantize_row;
using kstv_llm::tooling::random_values;

namespace {

// The kernel sets this machine can run: the scalar reference, and AVX2 and AVX-512 when offered.
std::vector<const KernelSet*> kernel_sets() {
    // The scalar set must stay first, because simd_sets() drops the first entry. A null pointer
    // from the other two means that this machine does not offer the set.
    std::vector<const KernelSet*> sets{&scalar_kernels()};
    if (avx2_kernels() != nullptr) sets.push_back(avx2_kernels());
    if (avx512_kernels() != nullptr) sets.push_back(avx512_kernels());
    return sets;
}

// The SIMD sets, each checked against the scalar reference.
std::vector<const KernelSet*> simd_sets() {
    std::vector<const KernelSet*> sets = kernel_sets();
    sets.erase(sets.begin());
    return sets;
}

std::vector<uint8_t> quantized(int32_t type, const std::vector<float>& x) {
    std::vector<uint8_t> out;
    // EXPECT and not ASSERT, since the fatal macros return without a value and so work only in
    // void functions.
    EXPECT_TRUE(quantize_row(type, x.data(), static_cast<int32_t>(x.size()), out));
    return out;
}

// Element i of a stored row, through a kernel set's row_dot with a unit vector.
float element(const KernelSet& k, const std::vector<uint8_t>& row, int32_t type, int32_t n, int32_t i) {
    // All other products are zero, so the sum is the decoded element itself and can be compared
    // exactly.
    std::vector<float> e(static_cast<size_t>(n), 0.0f);
    e[static_cast<size_t>(i)] = 1.0f;
    return k.row_dot(row.data(), type, e.data(), n);
}

std::vector<uint8_t> f16_bytes(float v) {
    // The stored order is low byte first: 1.0 is 0x3C00 and becomes 00 3C.
    const uint16_t h = f32_to_fp16(v);
    return {static_cast<uint8_t>(h & 0xFF), static_cast<uint8_t>(h >> 8)};
}

// Compares the bit pattern, so a NaN with another sign or payload fails where std::isnan would
// accept it.
bool is_quiet_nan(float v) { return std::bit_cast<uint32_t>(v) == 0x7FC00000u; }

}  // namespace

TEST(Kernels, Mxfp4Blocks) {
    struct Case {
        uint8_t e;
        uint8_t qs;  // every qs byte
        float expected;  // every element
    };
    // Byte 0 is an exponent with a bias of 127, and the codes 1, 7 and F stand for 0.5, 6 and -6.
    // So 126 with 0x77 gives 0.5 * 6 = 3, and 128 with 0xFF gives 2 * -6 = -12. The exponent bytes
    // 0 and 255 make the whole block zero.
    const Case cases[] = {
        {127, 0x11, 0.5f},
        {0, 0x11, 0.0f},
        {255, 0x77, 0.0f},
        {128, 0xFF, -12.0f},
        {126, 0x77, 3.0f},
    };
    for (const KernelSet* k : kernel_sets())
        for (const Case& c : cases) {
            std::vector<uint8_t> block(17, c.qs);
            block[0] = c.e;
            for (int32_t i : {0, 15, 16, 31}) EXPECT_EQ(element(*k, block, TYPE_MXFP4, 32, i), c.expected) << k->name;
        }
}

// An element is (code - 8) * scale, with the first 16 elements in the low nibbles and the last 16
// in the high ones. Byte 0x80 holds the codes 0 and 8, so with scale 1 the halves are -8 and 0,
// and swapped nibbles would show.
TEST(Kernels, Q4_0Block) {
    std::vector<uint8_t> block = f16_bytes(1.0f);
    block.resize(18, 0x80);
    for (const KernelSet* k : kernel_sets()) {
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(element(*k, block, TYPE_Q4_0, 32, i), -8.0f) << k->name;
        for (int32_t i = 16; i < 32; ++i) EXPECT_EQ(element(*k, block, TYPE_Q4_0, 32, i), 0.0f) << k->name;
    }
}

// With every code 3, an element is 1.0 * scale * 3 - 0.5 * min of its sub-block of 32. Byte 0
// (0x41) holds scale 1 for sub-block 0 and, in its top two bits, 16 for the scale of sub-block 4;
// byte 8 adds 2 to that, making 18. Byte 4 is the min 2 of sub-block 0. Element 0 is then 3 - 1 =
// 2, element 32 is 0, and element 128 is 18 * 3 = 54.
TEST(Kernels, Q4_KSuperBlock) {
    std::vector<uint8_t> block = f16_bytes(1.0f);
    const std::vector<uint8_t> dmin = f16_bytes(0.5f);
    block.insert(block.end(), dmin.begin(), dmin.end());
    uint8_t scales[12] = {};
    scales[0] = 0x41;
    scales[4] = 0x02;
    scales[8] = 0x02;
    block.insert(block.end(), scales, scales + 12);
    block.resize(144, 0x33);
    struct Case {
        int32_t element;
        float value;
    };
    const Case cases[] = {{0, 2.0f}, {32, 0.0f}, {128, 54.0f}};
    for (const KernelSet* k : kernel_sets())
        for (const Case& c : cases) EXPECT_EQ(element(*k, block, TYPE_Q4_K, 256, c.element), c.value) << k->name;
    std::vector<float> all(256);
    ASSERT_TRUE(dequantize_row(block.data(), TYPE_Q4_K, all.data(), 256));
    EXPECT_EQ(all[0], 2.0f);
    EXPECT_EQ(all[128], 54.0f);
}

TEST(Kernels, LengthsAndUnknownTypes) {
    const std::vector<float> x(64, 1.0f);
    std::vector<uint8_t> row(512, 0x11);
    float out[3] = {1, 2, 3};
    std::vector<float> scratch(80);
    for (const KernelSet* k : kernel_sets()) {
        for (int32_t type : kernel_types) EXPECT_EQ(k->row_dot(row.data(), type, x.data(), 0), 0.0f) << type;
        // 48 elements are one and a half blocks of 32. Such a length gives NaN and not a dot over
        // the whole blocks, while the one-element types below take any length.
        EXPECT_TRUE(is_quiet_nan(k->row_dot(row.data(), TYPE_Q4_0, x.data(), 48)));
        for (int32_t type : {16, 4, 5, 40}) EXPECT_TRUE(is_quiet_nan(k->row_dot(row.data(), type, x.data(), 32)));
        for (int32_t type : {TYPE_F32, TYPE_F16, TYPE_BF16})
            EXPECT_FALSE(std::isnan(k->row_dot(row.data(), type, x.data(), 47))) << type;

        k->row_dot_batch(row.data(), TYPE_Q4_0, x.data(), 48, 1, out, scratch.data());
        EXPECT_TRUE(is_quiet_nan(out[0]));
        // A length of 0 differs between the two calls: row_dot returns 0, but the batch leaves its
        // output as it was.
        out[0] = 5.0f;
        k->row_dot_batch(row.data(), TYPE_Q4_0, x.data(), 0, 3, out, scratch.data());
        k->row_dot_batch(row.data(), TYPE_Q4_0, x.data(), 32, 0, out, scratch.data());
        EXPECT_EQ(out[0], 5.0f);  // nothing written
    }
}

TEST(Kernels, Q8_1IgnoresItsSumField) {
    std::vector<uint8_t> block = quantized(TYPE_Q8_1, random_values(3, 32));
    const std::vector<float> x = random_values(4, 32);
    std::vector<uint8_t> garbage = block;
    // Bytes 2 and 3 become the half-precision value 0x7CFF, a NaN. If a kernel used the field, the
    // result would be NaN and could not equal anything, not even itself.
    garbage[2] = 0xFF;
    garbage[3] = 0x7C;
    for (const KernelSet* k : kernel_sets())
        EXPECT_EQ(k->row_dot(block.data(), TYPE_Q8_1, x.data(), 32),
                  k->row_dot(garbage.data(), TYPE_Q8_1, x.data(), 32));
}

// Largest error of a round trip relative to the largest magnitude of the row.
TEST(Kernels, QuantizerRoundTripWithinEachTypesBound) {
    // Bounds from each format's resolution: half a step for the affine formats, a whole step on
    // the short side of the symmetric ones (the largest magnitude maps to the long end).
    const std::map<int32_t, double> bound = {
        {TYPE_F32, 0.0},     {TYPE_F16, 5e-4},   {TYPE_BF16, 4e-3},  {TYPE_Q4_0, 0.13},  {TYPE_Q4_1, 0.07},
        {TYPE_Q5_0, 0.065},  {TYPE_Q5_1, 0.035}, {TYPE_Q8_0, 0.005}, {TYPE_Q8_1, 0.005}, {TYPE_Q2_K, 0.35},
        {TYPE_Q3_K, 0.26},   {TYPE_Q4_K, 0.08},  {TYPE_Q5_K, 0.04},  {TYPE_Q6_K, 0.035}, {TYPE_Q8_K, 0.005},
        {TYPE_IQ4_NL, 0.12}, {TYPE_IQ4_XS, 0.12}, {TYPE_MXFP4, 0.21},
    };
    const int32_t n = 1024;
    for (int32_t type : kernel_types) {
        // Rows of several magnitudes, and one with an outlier.
        for (float scale : {1.0f, 0.01f, 300.0f}) {
            std::vector<float> x = random_values(static_cast<uint32_t>(type) * 7 + 1, n, scale);
            const std::vector<uint8_t> row = quantized(type, x);
            ASSERT_EQ(static_cast<int64_t>(row.size()), row_bytes(type, n)) << type;
            std::vector<float> back(n);
            ASSERT_TRUE(dequantize_row(row.data(), type, back.data(), n));
            // Dividing by the largest magnitude of the row makes one bound serve for rows around
            // 0.01 as well as 300. The bound of 0 for F32 demands an exact copy.
            double worst = 0.0, amax = 0.0;
            for (int32_t i = 0; i < n; ++i) {
                worst = std::max(worst, std::fabs(static_cast<double>(back[i]) - x[i]));
                amax = std::max(amax, std::fabs(static_cast<double>(x[i])));
            }
            EXPECT_LE(worst / amax, bound.at(type)) << tensor_type_info(type).name << " scale " << scale;
        }
    }
}

// row_dot against the float dot of the decoded row, for every type and kernel set.
TEST(Kernels, RowDotMatchesTheDecodedFloatDot) {
    const int32_t n = 512;
    for (const KernelSet* k : kernel_sets())
        for (int32_t type : kernel_types) {
            const std::vector<uint8_t> row = quantized(type, random_values(11 + type, n));
            const std::vector<float> x = random_values(99, n, 2.0f);
            std::vector<float> w(n);
            ASSERT_TRUE(dequantize_row(row.data(), type, w.data(), n));
            // Both sums run in double, so that their own rounding is negligible. The factor 2e-6
            // allows about 33 times the single-precision rounding unit of 2^-24, and the added
            // 1e-6 keeps a little room when the terms are tiny.
            double ref = 0.0, mag = 0.0;
            for (int32_t i = 0; i < n; ++i) {
                ref += static_cast<double>(w[i]) * x[i];
                mag += std::fabs(static_cast<double>(w[i]) * x[i]);
            }
            EXPECT_NEAR(k->row_dot(row.data(), type, x.data(), n), ref, 2e-6 * mag + 1e-6)
                << k->name << " " << tensor_type_info(type).name;
        }
}

TEST(Kernels, BatchEqualsRowDotPerVector) {
    const int32_t n = 512, n_vec = 5;
    // For these types the batch must return the very bits of row_dot. The others are held to a
    // tolerance only, so their batch path is free to add in a different order.
    const std::vector<int32_t> exact = {TYPE_Q8_1, TYPE_Q2_K, TYPE_Q3_K, TYPE_Q8_K, TYPE_IQ4_NL, TYPE_IQ4_XS};
    const std::vector<float> xs = random_values(5, static_cast<size_t>(n) * n_vec, 3.0f);
    // The batch call works in a buffer of its caller, here n + n / 8 = 576 floats.
    std::vector<float> scratch(n + n / 8);
    for (const KernelSet* k : kernel_sets())
        for (int32_t type : kernel_types) {
            const std::vector<uint8_t> row = quantized(type, random_values(21 + type, n));
            std::vector<float> out(n_vec);
            k->row_dot_batch(row.data(), type, xs.data(), n, n_vec, out.data(), scratch.data());
            for (int32_t j = 0; j < n_vec; ++j) {
                const float* x = xs.data() + static_cast<size_t>(j) * n;
                const float single = k->row_dot(row.data(), type, x, n);
                if (std::find(exact.begin(), exact.end(), type) != exact.end()) {
                    EXPECT_EQ(out[j], single) << k->name << " " << tensor_type_info(type).name;
                } else {
                    std::vector<float> w(n);
                    dequantize_row(row.data(), type, w.data(), n);
                    double mag = 0.0;
                    for (int32_t i = 0; i < n; ++i) mag += std::fabs(static_cast<double>(w[i]) * x[i]);
                    EXPECT_NEAR(out[j], single, 2e-6 * mag) << k->name << " " << tensor_type_info(type).name;
                }
            }
        }
}

// Several rows of one tensor in one call, against the vector in the set's own order: each result
// is the row's own row_dot, bit for bit, whether the kernels may read ahead past the rows or not,
// for every type, on rows of 256 elements and of 15
// blocks (rows at an odd stride for the 16-bit and float types); a bad length or an unknown type
// gives NaN in every slot, a count of 0 writes nothing.
TEST(Kernels, RowsEqualRowDotPerRow) {
    const int32_t rows = 5;
    // Sized for the longest row below, 15 blocks of 256 elements; shorter rows use its front part.
    const std::vector<float> x = random_values(8, 15 * 256, 2.0f);
    for (const KernelSet* k : kernel_sets()) {
        for (int32_t type : kernel_types)
            for (int32_t n : {256, 15 * tensor_type_info(type).block_elems}) {
                std::vector<uint8_t> data;
                for (int32_t r = 0; r < rows; ++r) {
                    const std::vector<uint8_t> row = quantized(type, random_values(31 + 7 * r + type, n));
                    data.insert(data.end(), row.begin(), row.end());
                }
                const int64_t stride = row_bytes(type, n);
                // row_dot_rows takes the vector as rows_vector has arranged it for this type and
                // set, while row_dot takes the plain x. Passing x to the former would pair the
                // wrong elements wherever the two orders differ.
                std::vector<float> v(n);
                k->rows_vector(type, x.data(), n, v.data());
                // The first rows alone, then with the last row as the rows ahead.
                const uint8_t* const all_rows_end = data.data() + data.size();
                // Null forbids reading past the rows asked for. The other pointer marks the end of
                // readable memory, and the fifth row is real data lying in between.
                for (const uint8_t* ahead : {static_cast<const uint8_t*>(nullptr), all_rows_end}) {
                    std::vector<float> out(rows, -1.0f);
                    k->row_dot_rows(data.data(), stride, type, v.data(), n, rows - 1, out.data(), ahead);
                    for (int32_t r = 0; r + 1 < rows; ++r)
                        EXPECT_EQ(out[r], k->row_dot(data.data() + r * stride, type, x.data(), n))
                            << k->name << " " << tensor_type_info(type).name << " n " << n << " row " << r;
                    // Only four rows were asked for, so the slot of the fifth must keep its
                    // filler.
                    EXPECT_EQ(out[rows - 1], -1.0f);
                }
            }
        std::vector<uint8_t> block(18 * 4, 0x11);
        float out[3] = {1, 2, 3};
        // The plain x will do for these calls, since the length, the type or the count decides the
        // result before any element matters.
        k->row_dot_rows(block.data(), 36, TYPE_Q4_0, x.data(), 48, 2, out, nullptr);
        EXPECT_TRUE(is_quiet_nan(out[0]) && is_quiet_nan(out[1])) << k->name;
        k->row_dot_rows(block.data(), 18, 16, x.data(), 32, 2, out, nullptr);
        EXPECT_TRUE(is_quiet_nan(out[0]) && is_quiet_nan(out[1])) << k->name;
        out[0] = 5.0f;
        k->row_dot_rows(block.data(), 18, TYPE_Q4_0, x.data(), 32, 0, out, nullptr);
        EXPECT_EQ(out[0], 5.0f) << k->name;
        EXPECT_EQ(out[2], 3.0f) << k->name;
    }
}

// Batches that fill several tiles and leave a partial one; the tile product of float rows with
// row and vector counts that are not multiples of its register blocks.
TEST(Kernels, TiledBatchesEqualRowDotPerVector) {
    const int32_t n = 256;
    const std::vector<float> xs = random_values(31, static_cast<size_t>(n) * 21, 3.0f);
    std::vector<float> scratch(n + n / 8);
    // The caller passes the decoded row, so the allowance follows the sizes of the products that
    // are really added.
    auto tolerance = [&](const std::vector<float>& w, const float* x) {
        double mag = 0.0;
        for (int32_t i = 0; i < n; ++i) mag += std::fabs(static_cast<double>(w[i]) * x[i]);
        return 2e-6 * mag + 1e-6;
    };
    for (const KernelSet* k : kernel_sets()) {
        for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0})
            for (int32_t n_vec : {1, 8, 13, 21}) {
                const std::vector<uint8_t> row = quantized(type, random_values(41 + type, n));
                std::vector<float> w(n), out(n_vec, -1.0f);
                ASSERT_TRUE(dequantize_row(row.data(), type, w.data(), n));
                k->row_dot_batch(row.data(), type, xs.data(), n, n_vec, out.data(), scratch.data());
                for (int32_t j = 0; j < n_vec; ++j) {
                    const float* x = xs.data() + static_cast<size_t>(j) * n;
                    EXPECT_NEAR(out[j], k->row_dot(row.data(), type, x, n), tolerance(w, x))
                        << k->name << " " << tensor_type_info(type).name << " batch " << n_vec << " vector " << j;
                }
            }
        for (auto [rows, count] : {std::pair{1, 1}, {4, 4}, {7, 6}, {9, 13}}) {
            const std::vector<float> w = random_values(51, static_cast<size_t>(rows) * n);
            // Results of one vector lie together and those of the next start ldo floats later,
            // which leaves three unused floats between them. With 7 rows ldo is 10, and row 3 of
            // vector 2 is at 2 * 10 + 3 = 23.
            const int64_t ldo = rows + 3;
            std::vector<float> out(static_cast<size_t>(count) * ldo, 7.0f);
            k->rows_tile(w.data(), rows, xs.data(), count, n, out.data(), ldo);
            for (int32_t t = 0; t < count; ++t) {
                for (int32_t r = 0; r < rows; ++r) {
                    const std::vector<float> wr(w.begin() + static_cast<int64_t>(r) * n,
                                                w.begin() + static_cast<int64_t>(r + 1) * n);
                    const float* x = xs.data() + static_cast<size_t>(t) * n;
                    EXPECT_NEAR(out[t * ldo + r], k->row_dot(wr.data(), TYPE_F32, x, n), tolerance(wr, x))
                        << k->name << " rows " << rows << " count " << count << " at " << r << "," << t;
                }
                // The gaps still hold 7 unless a kernel wrote a full register past the last row.
                for (int64_t r = rows; r < ldo; ++r) EXPECT_EQ(out[t * ldo + r], 7.0f) << "padding overwritten";
            }
        }
    }
}

TEST(Kernels, BatchOfFloatRowsAtAnOddAddress) {
    const int32_t n = 37;
    const std::vector<float> w = random_values(8, n);
    // One byte in front puts the floats at an odd address, where they may only be reached by
    // unaligned loads; memcpy fills them without forming a misaligned float pointer. The length 37
    // also leaves 5 elements after steps of 8 or 16.
    std::vector<uint8_t> storage(n * 4 + 1);
    std::memcpy(storage.data() + 1, w.data(), n * 4);
    const std::vector<float> xs = random_values(9, 2 * n);
    std::vector<float> scratch(n + n / 8), out(2);
    for (const KernelSet* k : kernel_sets()) {
        k->row_dot_batch(storage.data() + 1, TYPE_F32, xs.data(), n, 2, out.data(), scratch.data());
        EXPECT_NEAR(out[1], k->row_dot(storage.data() + 1, TYPE_F32, xs.data() + n, n), 1e-5);
    }
}

// Random blocks: random code bytes with sane scale fields; the SIMD kernels agree with the
// scalar reference within single-precision rounding of the different summation order.
TEST(Kernels, SimdEqualsScalarOnRandomBlocks) {
    if (simd_sets().empty()) GTEST_SKIP() << "no AVX2/FMA/F16C on this processor";
    struct Scale {
        int32_t type;
        std::vector<int32_t> f16_at;  // offsets within a block of f16 scale fields
    };
    // Q4_K has two half-precision fields, a scale and a min, and Q6_K keeps its scale behind the
    // codes. MXFP4 has none; its exponent byte is set separately below.
    const Scale types[] = {
        {TYPE_Q4_0, {0}}, {TYPE_Q8_0, {0}}, {TYPE_Q4_K, {0, 2}}, {TYPE_Q6_K, {208}}, {TYPE_MXFP4, {}},
        {TYPE_F32, {}},   {TYPE_F16, {}},   {TYPE_BF16, {}},
    };
    uint32_t seed = 1;
    for (const Scale& s : types) {
        const TensorTypeInfo info = tensor_type_info(s.type);
        // Block rows of 7 and 15 blocks end in parts of the kernels' unrolled steps (15: a group
        // of eight, a step of four and three single blocks).
        const std::vector<int32_t> lengths =
            info.block_elems == 1 ? std::vector<int32_t>{1, 7, 37, 1000, 4096}
                                  : std::vector<int32_t>{256, 2048, 7 * info.block_elems, 15 * info.block_elems};
        for (int32_t n : lengths)
            for (int round = 0; round < 20; ++round, ++seed) {
                const std::vector<float> x = random_values(seed * 31, n, 4.0f);
                std::vector<uint8_t> row;
                if (info.block_elems == 1) {
                    // One-element types are quantized from real values, because random bytes could
                    // form a NaN or an infinity.
                    row = quantized(s.type, random_values(seed, n));
                } else {
                    const std::vector<float> r = random_values(seed, row_bytes(s.type, n));
                    // Maps -1..1 onto the byte range: 1.0 gives 255.8, cut to 255. A factor of 128
                    // would reach 256, which does not fit the cast.
                    for (float v : r) row.push_back(static_cast<uint8_t>((v + 1.0f) * 127.9f));
                    // Two values are drawn for each block, the most that f16_at lists, and are
                    // picked by 2 * b + f. They replace the random bytes in the scale fields,
                    // which could otherwise decode to NaN or infinity and make the comparison
                    // worthless.
                    const std::vector<float> scales = random_values(seed + 7, 2 * (n / info.block_elems) + 2);
                    for (int32_t b = 0; b < n / info.block_elems; ++b) {
                        uint8_t* block = row.data() + static_cast<size_t>(b) * info.block_bytes;
                        for (size_t f = 0; f < s.f16_at.size(); ++f) {
                            const uint16_t h = f32_to_fp16(scales[2 * b + f] * 0.1f);
                            block[s.f16_at[f]] = static_cast<uint8_t>(h & 0xFF);
                            block[s.f16_at[f] + 1] = static_cast<uint8_t>(h >> 8);
                        }
                        // Exponent bytes run from 110 to 139, that is factors from 2^-17 to 2^12,
                        // and so keep clear of 0 and 255, which would zero the block.
                        if (s.type == TYPE_MXFP4) block[0] = static_cast<uint8_t>(110 + (b * 7 + round) % 30);
                    }
                }
                std::vector<float> w(n);
                ASSERT_TRUE(dequantize_row(row.data(), s.type, w.data(), n));
                double mag = 0.0;
                for (int32_t i = 0; i < n; ++i) mag += std::fabs(static_cast<double>(w[i]) * x[i]);
                const float ref = scalar_kernels().row_dot(row.data(), s.type, x.data(), n);
                for (const KernelSet* simd : simd_sets())
                    EXPECT_NEAR(simd->row_dot(row.data(), s.type, x.data(), n), ref, 2e-6 * mag + 1e-30)
                        << simd->name << " " << info.name << " n " << n << " round " << round;
            }
    }
}

// Compares addresses, so active_kernels() must return the very object that the matching getter
// returns. AVX-512 goes before AVX2, and the scalar set is taken only when both are null.
TEST(Kernels, ActiveSetIsTheWidestOffered) {
    if (std::getenv("KSTV_LLM_KERNELS") != nullptr) GTEST_SKIP() << "KSTV_LLM_KERNELS narrows the choice";
    const KernelSet* widest = avx512_kernels() != nullptr ? avx512_kernels() : avx2_kernels();
    EXPECT_EQ(&active_kernels(), widest != nullptr ? widest : &scalar_kernels());
}
