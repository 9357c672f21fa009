#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "quant_dot.hpp"
#include "gguf_writer.hpp"
#include "quantize.hpp"
#include "tensor_types.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::random_values;

namespace {

// Every integer kernel set this machine can run, the scalar reference first.
std::vector<const QuantKernelSet*> quant_sets() {
    std::vector<const QuantKernelSet*> sets{&scalar_quant_kernels()};
    for (const QuantKernelSet* s : {avx2_quant_kernels(), avxvnni_quant_kernels(), avx512vnni_quant_kernels()})
        if (s != nullptr) sets.push_back(s);
    return sets;
}

uint64_t next_random(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
}

// A stored row of nb blocks, every block with the fp16 scale bits `scale`; codes from `code`
// (q4_0: 0..15 per element, q8_0: −128..127), in element order.
template <class Code>
std::vector<uint8_t> stored_row(int32_t type, int32_t nb, uint16_t scale, Code code) {
    std::vector<uint8_t> row;
    for (int32_t b = 0; b < nb; ++b) {
        row.push_back(static_cast<uint8_t>(scale & 0xFF));
        row.push_back(static_cast<uint8_t>(scale >> 8));
        if (type == TYPE_Q4_0) {
            for (int32_t j = 0; j < 16; ++j)
                row.push_back(static_cast<uint8_t>((code(b, j) & 15) | ((code(b, j + 16) & 15) << 4)));
        } else {
            for (int32_t j = 0; j < 32; ++j) row.push_back(static_cast<uint8_t>(static_cast<int8_t>(code(b, j))));
        }
    }
    return row;
}

// The signed value of element i of a stored row built above.
int32_t stored_code(const std::vector<uint8_t>& row, int32_t type, int32_t i) {
    const int32_t b = i / 32, j = i % 32;
    if (type == TYPE_Q4_0) {
        const uint8_t byte = row[static_cast<size_t>(b * 18 + 2 + j % 16)];
        return (j < 16 ? byte & 15 : byte >> 4) - 8;
    }
    return static_cast<int8_t>(row[static_cast<size_t>(b * 34 + 2 + j)]);
}

// Activation rows given as codes with one scale for every block, in a set's tile layout.
Q8Rows activation_rows(const std::vector<int8_t>& codes, int32_t nb, int32_t count, float scale, int32_t group) {
    std::vector<float> d(static_cast<size_t>(nb) * count, scale);
    std::vector<int32_t> sums(static_cast<size_t>(nb) * count, 0);
    for (size_t i = 0; i < codes.size(); ++i) sums[i / 32] += codes[i];
    Q8Rows x;
    x.assign(codes.data(), d.data(), sums.data(), nb, count, group);
    return x;
}

// Code patterns: the extremes everywhere, alternating extremes, and random codes.
enum class Pattern { low, high, alternate, random };

int32_t weight_code(int32_t type, Pattern p, uint64_t& s) {
    const int32_t lo = type == TYPE_Q4_0 ? 0 : -128, hi = type == TYPE_Q4_0 ? 15 : 127;
    switch (p) {
    case Pattern::low: return lo;
    case Pattern::high: return hi;
    case Pattern::alternate: return next_random(s) & 1 ? lo : hi;
    default: return lo + static_cast<int32_t>(next_random(s) % static_cast<uint64_t>(hi - lo + 1));
    }
}

int8_t activation_code(Pattern p, uint64_t& s) {
    switch (p) {
    case Pattern::low: return -127;
    case Pattern::high: return 127;
    case Pattern::alternate: return next_random(s) & 1 ? -127 : 127;
    default: return static_cast<int8_t>(static_cast<int32_t>(next_random(s) % 255) - 127);
    }
}

}  // namespace

TEST(QuantDot, QuantizesBlocksOfActivations) {
    struct Case {
        const char* what;
        float fill;         // every element
        int32_t at;         // element that gets `value` (−1: none)
        float value;
        float scale;        // expected scale (NaN: expect NaN)
        int32_t code_at;    // expected code of element `at`
        int32_t code_rest;  // expected code of the other elements
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"zeros", 0.0f, -1, 0.0f, 0.0f, 0, 0},
        {"maximum maps to 127", 1.0f, 5, 127.0f, 1.0f, 127, 1},
        {"negative maximum maps to -127", -2.0f, 0, -254.0f, 2.0f, -127, -1},
        {"ties round to even", 2.5f, 31, 127.0f, 1.0f, 127, 2},
        {"ties round to even upwards", 3.5f, 31, -127.0f, 1.0f, -127, 4},
        {"NaN poisons the block", 1.0f, 7, nan, nan, 0, 0},
        {"infinity poisons the block", 1.0f, 7, -inf, nan, 0, 0},
        {"denormal below the scale's range is zero", 0.0f, 3, 1e-45f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> x(32, c.fill);
        if (c.at >= 0) x[static_cast<size_t>(c.at)] = c.value;
        int8_t codes[32];
        int32_t sum = -1;
        const float d = quantize_q8_block(x.data(), codes, sum);
        if (std::isnan(c.scale)) EXPECT_TRUE(std::isnan(d)) << c.what;
        else EXPECT_EQ(d, c.scale) << c.what;
        int32_t want_sum = 0;
        for (int32_t i = 0; i < 32; ++i) {
            const int32_t want = i == c.at ? c.code_at : c.code_rest;
            EXPECT_EQ(codes[i], want) << c.what << " element " << i;
            want_sum += codes[i];
        }
        EXPECT_EQ(sum, want_sum) << c.what;
    }

    // Random rows: every element within half a scale of its code, in both layouts; the grouped
    // layout pads the row with zero blocks.
    const int32_t n = 96;
    std::vector<float> x = random_values(11, static_cast<size_t>(n) * 2);
    x[40] = 1e-30f;  // a block of mixed magnitudes
    for (int32_t group : {1, 4, q8_halves}) {
        Q8Rows q;
        q.quantize(x.data(), n, 2, group);
        ASSERT_EQ(q.blocks(), 3);
        ASSERT_EQ(q.stride(), group == 1 ? 3 : 4);
        for (int32_t t = 0; t < 2; ++t) {
            int32_t sums[3] = {};
            for (int32_t i = 0; i < n; ++i) {
                const float d = q.scales(t)[i / 32];
                const int8_t code = q.codes(t)[q8_code_offset(group, i / 32, i % 32)];
                sums[i / 32] += code;
                const float xi = x[static_cast<size_t>(t * n + i)];
                EXPECT_LE(std::fabs(xi - d * code), d * 0.5f * (1.0f + 1e-5f)) << group << " " << t << " " << i;
            }
            for (int32_t b = 0; b < 3; ++b) EXPECT_EQ(q.sums(t)[b], sums[b]);
            if (group != 1) {
                EXPECT_EQ(q.scales(t)[3], 0.0f);
                EXPECT_EQ(q.sums(t)[3], 0);
                for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(q.codes(t)[q8_code_offset(group, 3, i)], 0);
            }
            if (group == q8_halves) {
                // Four lanes per block: the scale four times, and −8 times the codes of elements
                // 4k..4k+3 and 16+4k..16+4k+3 for lane k.
                for (int32_t b = 0; b < 4; ++b)
                    for (int32_t k = 0; k < 4; ++k) {
                        int32_t lane = 0;
                        for (int32_t i = 4 * k; i < 4 * k + 4; ++i)
                            lane += q.codes(t)[q8_code_offset(group, b, i)] + q.codes(t)[q8_code_offset(group, b, i + 16)];
                        EXPECT_EQ(q.pair_scales(t)[4 * b + k], q.scales(t)[b]);
                        EXPECT_EQ(q.pair_offsets(t)[4 * b + k], -8 * lane);
                    }
            }
        }
    }
    // Block 1, byte 5 of a grouped row of 4: the second group of four bytes, second block.
    EXPECT_EQ(q8_code_offset(4, 1, 5), 4 * 4 + 4 + 1);
    EXPECT_EQ(q8_code_offset(4, 5, 0), 4 * 32 + 4);
    // Block 3, element 17 of the halves layout: second pair, second half, second block.
    EXPECT_EQ(q8_code_offset(q8_halves, 3, 17), 64 + 32 + 16 + 1);
}

// With power-of-two scales, shared by all blocks, and sums below 2^24, every float step is exact:
// each set must return exactly the integer sum times the scales, whatever its order of additions.
TEST(QuantDot, EverySetGivesTheExactIntegerSums) {
    struct Scales {
        uint16_t weight;  // fp16 bits of a power of two
        float activation;
    };
    const Scales scales[] = {
        {0x3C00, 1.0f},                  // 1 · 1
        {0x0001, std::ldexp(1.0f, -90)},  // the smallest fp16 subnormal, 2^-24
        {0x7800, std::ldexp(1.0f, 60)},  // 2^15, the largest fp16 power of two
        {0x3400, 0.0f},                  // a zero activation scale
    };
    const Pattern patterns[] = {Pattern::low, Pattern::high, Pattern::alternate, Pattern::random};
    const std::vector<const QuantKernelSet*> sets = quant_sets();
    uint64_t seed = 7;
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0}) {
        for (int32_t nb : {1, 2, 3, 5, 8, 31}) {
            for (Pattern wp : patterns) {
                for (Pattern ap : patterns) {
                    const Scales& sc = scales[static_cast<size_t>(nb) % 4];
                    const int32_t rows = 1 + static_cast<int32_t>(nb % 6), count = 1 + static_cast<int32_t>((nb + 2) % 5);
                    std::vector<std::vector<uint8_t>> stored;
                    std::vector<uint8_t> packed;
                    for (int32_t r = 0; r < rows; ++r) {
                        stored.push_back(stored_row(type, nb, sc.weight, [&](int32_t, int32_t) {
                            return weight_code(type, wp, seed);
                        }));
                        packed.insert(packed.end(), stored.back().begin(), stored.back().end());
                    }
                    std::vector<int8_t> codes(static_cast<size_t>(nb) * 32 * count);
                    for (int8_t& c : codes) c = activation_code(ap, seed);
                    const float s = fp16_to_f32(sc.weight) * sc.activation;
                    for (const QuantKernelSet* k : sets) {
                        const Q8Rows x = activation_rows(codes, nb, count, sc.activation, k->dot_group);
                        const Q8Rows xt = activation_rows(codes, nb, count, sc.activation, k->tile_group);
                        U8Rows w;
                        ASSERT_TRUE(w.unpack(packed.data(), static_cast<int64_t>(stored[0].size()), type, 0, rows,
                                             nb * 32, k->tile_group));
                        std::vector<float> tile(static_cast<size_t>(rows) * count, -1.0f);
                        k->tile(w, xt, 0, count, tile.data(), rows);
                        for (int32_t t = 0; t < count; ++t) {
                            for (int32_t r = 0; r < rows; ++r) {
                                int64_t isum = 0;
                                for (int32_t i = 0; i < nb * 32; ++i)
                                    isum += stored_code(stored[static_cast<size_t>(r)], type, i) *
                                            codes[static_cast<size_t>(t * nb * 32 + i)];
                                const float want = s * static_cast<float>(isum);
                                const float got = k->dot(stored[static_cast<size_t>(r)].data(), type, x, t);
                                EXPECT_EQ(got, want) << k->name << " dot type " << type << " blocks " << nb << " row " << r;
                                EXPECT_EQ(tile[static_cast<size_t>(t * rows + r)], want)
                                    << k->name << " tile type " << type << " blocks " << nb << " row " << r << " token " << t;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Scales that make float steps round (the largest fp16, subnormals, infinities, NaN): every set
// stays within float rounding of the exact product, and a non-finite weight scale never yields
// a number.
TEST(QuantDot, ExtremeScalesStayWithinRounding) {
    const uint16_t weight_scales[] = {0x7BFF /* 65504 */, 0x03FF /* largest subnormal */, 0x3555, 0x7C00 /* inf */,
                                      0x7E00 /* NaN */, 0x8001};
    const float activation_scales[] = {1.0f, 3.3e-5f, 1e20f, 7.1e-39f /* subnormal */};
    const std::vector<const QuantKernelSet*> sets = quant_sets();
    uint64_t seed = 3;
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0}) {
        for (uint16_t ws : weight_scales) {
            for (float as : activation_scales) {
                const int32_t nb = 7;
                // Block scales differ from block to block: the scale times a small factor.
                std::vector<uint8_t> row = stored_row(type, nb, ws, [&](int32_t, int32_t) {
                    return weight_code(type, Pattern::random, seed);
                });
                std::vector<int8_t> codes(static_cast<size_t>(nb) * 32);
                for (int8_t& c : codes) c = activation_code(Pattern::random, seed);
                std::vector<float> d(static_cast<size_t>(nb));
                std::vector<int32_t> sums(static_cast<size_t>(nb), 0);
                for (int32_t b = 0; b < nb; ++b) d[static_cast<size_t>(b)] = as * static_cast<float>(b + 1);
                for (size_t i = 0; i < codes.size(); ++i) sums[i / 32] += codes[i];
                Q8Rows x;
                x.assign(codes.data(), d.data(), sums.data(), nb, 1);
                Q8Rows halves;
                halves.assign(codes.data(), d.data(), sums.data(), nb, 1, q8_halves);
                double exact = 0.0, magnitude = 0.0, products = 0.0;
                const double wd = fp16_to_f32(ws);
                for (int32_t b = 0; b < nb; ++b) {
                    int64_t isum = 0, iabs = 0;
                    for (int32_t j = 0; j < 32; ++j) {
                        const int64_t p = static_cast<int64_t>(stored_code(row, type, b * 32 + j)) * codes[static_cast<size_t>(b * 32 + j)];
                        isum += p;
                        iabs += p < 0 ? -p : p;
                    }
                    exact += wd * d[static_cast<size_t>(b)] * static_cast<double>(isum);
                    magnitude += std::fabs(wd * d[static_cast<size_t>(b)]) * static_cast<double>(iabs);
                    products += static_cast<double>(iabs);
                }
                const float reference = scalar_quant_kernels().dot(row.data(), type, x, 0);
                for (const QuantKernelSet* k : sets) {
                    const float got = k->dot(row.data(), type, k->dot_group == q8_halves ? halves : x, 0);
                    if (!std::isfinite(reference)) {
                        // An infinite or NaN weight scale: NaN or infinity, never a number.
                        EXPECT_FALSE(std::isfinite(got)) << k->name << " scale " << ws;
                        continue;
                    }
                    // Float rounding of the scale products and sums relative to the sum of
                    // magnitudes, plus half a denormal step per unit of integer sum when the
                    // scale product is itself denormal.
                    EXPECT_NEAR(got, exact, magnitude * 1e-6 + products * 1e-45) << k->name << " scale " << ws << " " << as;
                }
            }
        }
    }
}

TEST(QuantDot, UnpackRefusesOtherTypesAndPartialBlocks) {
    std::vector<uint8_t> row(34 * 2, 0);
    U8Rows w;
    EXPECT_FALSE(w.unpack(row.data(), 34, TYPE_Q4_1, 0, 1, 32));
    EXPECT_FALSE(w.unpack(row.data(), 34, TYPE_Q8_0, 0, 1, 48));
    EXPECT_FALSE(w.unpack(row.data(), 34, TYPE_Q8_0, 0, 1, 0));
    EXPECT_TRUE(w.unpack(row.data(), 34, TYPE_Q8_0, 0, 2, 32, 2));
    EXPECT_EQ(w.bias, 128);
    EXPECT_EQ(w.stride, 2);  // one block padded to a group of two
    EXPECT_EQ(w.scales[1], 0.0f);
    EXPECT_FALSE(quant_dot_type(TYPE_Q4_K));
    Q8Rows x;
    x.quantize(std::vector<float>(32, 1.0f).data(), 32, 1);
    EXPECT_EQ(scalar_quant_kernels().dot(row.data(), TYPE_Q4_1, x, 0), 0.0f);
}
