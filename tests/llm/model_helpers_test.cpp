/*
 * Checks the numeric building blocks of the model one at a time: rotary position encoding, row
 * projection, normalisation, scalar activations and attention scoring. Tests of Model methods use
 * a bare Model that has a backend and just the fields the test sets, so no model file is loaded.
 * Expected values come either from a closed formula, compared within a small tolerance, or from a
 * second path through the code. Where that comparison is exact, the two paths must do the same
 * float operations in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "activations.hpp"
#include "backend.hpp"
#include "gguf_writer.hpp"
#include "model.hpp"
#include "quantize.hpp"
#include "tensor_types.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::random_values;

namespace {

// The model keeps a pointer to the backend beside it. The backend is declared first, so it is
// destroyed last, and a Fixture must not be copied, because the copy's model would point at the
// backend of the source.
struct Fixture {
    CpuBackend backend{2};
    Model model;
    Fixture() { model.backend = &backend; }
};

// The tensor borrows the vector's storage, so the vector must outlive it and must not be resized
// meanwhile. Four values give ne[0] = 4 and nbytes = 16.
Tensor f32_tensor(std::vector<float>& values) {
    Tensor t;
    t.type = TYPE_F32;
    t.ne[0] = static_cast<int64_t>(values.size());
    t.data = reinterpret_cast<const uint8_t*>(values.data());
    t.nbytes = values.size() * 4;
    return t;
}

}  // namespace

TEST(ModelHelpers, RopeNeoxTouchesOnlyTheRotatedPairs) {
    Fixture f;
    const int32_t head_dim = 256, heads = 2;
    std::vector<float> x = random_values(1, head_dim * heads);
    const std::vector<float> before = x;
    f.model.rope_neox(x.data(), heads, head_dim, 64, 7, 10000.0f, nullptr, 1.0f);
    for (int32_t h = 0; h < heads; ++h)
        for (int32_t i = 0; i < head_dim; ++i) {
            const size_t at = static_cast<size_t>(h * head_dim + i);
            // Turning 64 of the 256 dimensions makes 32 pairs. The partner of element i is i +
            // head_dim / 2 = i + 128, not i + 32, so the changed elements are 0..31 and 128..159
            // of each head.
            const bool rotated = i < 32 || (i >= 128 && i < 160);
            if (rotated) EXPECT_NE(x[at], before[at]) << i;
            else EXPECT_EQ(x[at], before[at]) << i;
        }
    // Element 0 and its partner 128 turn by pos · θ0 = 7 radians.
    EXPECT_NEAR(x[0], before[0] * cosf(7) - before[128] * sinf(7), 1e-5);
    EXPECT_NEAR(x[128], before[0] * sinf(7) + before[128] * cosf(7), 1e-5);
}

TEST(ModelHelpers, RopeNeoxFrequencyFactorsAndScale) {
    Fixture f;
    std::vector<float> x = {1, 0, 0, 0};  // head_dim 4: pairs (0, 2) and (1, 3)
    const float factors[2] = {2.0f, 1.0f};
    // A factor divides its pair's frequency: pair 0 turns by 3 · 1 / 2 = 1.5 radians. The final
    // 0.5 multiplies both results, and since the pair starts as (1, 0) they are plain cosine and
    // sine.
    f.model.rope_neox(x.data(), 1, 4, 0, 3, 10000.0f, factors, 0.5f);
    EXPECT_NEAR(x[0], cosf(1.5f) * 0.5f, 1e-6);
    EXPECT_NEAR(x[2], sinf(1.5f) * 0.5f, 1e-6);
}

TEST(ModelHelpers, RopeYarnWithoutScalingIsPlainNeox) {
    // Either condition alone switches the scaling off: a factor of 1 with a known original
    // context, or a factor of 4 with an original context of 0. The results must then match
    // rope_neox exactly, magnitude included.
    for (auto [factor, original] : {std::pair{1.0f, 4096}, std::pair{4.0f, 0}}) {
        Fixture f;
        f.model.rope_scaling_factor = factor;
        f.model.rope_original_context = original;
        std::vector<float> a = random_values(2, 128), b = a;
        f.model.rope_yarn(a.data(), 2, 64, 0, 11, 10000.0f);
        f.model.rope_neox(b.data(), 2, 64, 0, 11, 10000.0f, nullptr, 1.0f);
        EXPECT_EQ(a, b);
    }
}

TEST(ModelHelpers, RopeYarnScalesMagnitudeAndSlowsLowFrequencies) {
    Fixture f;
    f.model.rope_scaling_factor = 4.0f;
    f.model.rope_original_context = 4096;
    const int32_t head_dim = 64;
    std::vector<float> x(head_dim, 0.0f);
    // The last of the 32 pairs is (31, 63). Elements 32 and 63 stay zero at the start, so x[0] and
    // x[last] come out as the cosine of their own angle times the magnitude.
    const int32_t last = head_dim / 2 - 1;
    x[0] = 1.0f;
    x[last] = 1.0f;
    f.model.rope_yarn(x.data(), 1, head_dim, 0, 100, 10000.0f);
    // The magnitude factor is 1 + 0.1 · ln 4, about 1.1386, and applies to both pairs, whichever
    // side of the ramp they are on.
    const float m = 1.0f + 0.1f * logf(4.0f);
    // Pair 0 lies below the ramp (extrapolated, full angle); the last pair above it (interpolated, angle / 4).
    EXPECT_NEAR(x[0], cosf(100.0f) * m, 1e-4);
    // The exponent is -62 / 64, with head_dim as the divisor: a rotated size of 0 in the call
    // above stands for the whole head.
    const float theta_last = powf(10000.0f, static_cast<float>(last * -2.0 / head_dim));
    EXPECT_NEAR(x[last], cosf(100.0f * theta_last / 4.0f) * m, 1e-4);
}

TEST(ModelHelpers, ProjectRowsIsTokenMajor) {
    Fixture f;
    const int32_t n_in = 64, n_out = 3;
    std::vector<uint8_t> bytes;
    const std::vector<float> w = random_values(4, n_in * n_out);
    // Each call appends one quantized row to bytes, which may move its storage, so t.data is taken
    // only after the loop.
    for (int32_t r = 0; r < n_out; ++r) kstv_llm::tooling::quantize_row(TYPE_Q8_0, w.data() + r * n_in, n_in, bytes);
    Tensor t;
    t.type = TYPE_Q8_0;
    t.ne[0] = n_in;
    t.ne[1] = n_out;
    t.data = bytes.data();
    t.nbytes = bytes.size();
    const std::vector<float> X = random_values(5, n_in * 2);
    std::vector<float> one(n_out), direct(n_out), both(2 * n_out);
    f.model.project_rows(one.data(), t, X.data(), n_in, n_out, 1);
    f.backend.mat_mul(direct.data(), t, X.data(), n_in, n_out);
    // One token must give exactly what mat_mul gives; two tokens are held only to 1e-4 below.
    EXPECT_EQ(one, direct);
    f.model.project_rows(both.data(), t, X.data(), n_in, n_out, 2);
    std::vector<float> second(n_out);
    f.backend.mat_mul(second.data(), t, X.data() + n_in, n_in, n_out);
    // Results of one token lie together: both[0..2] belong to the first and both[3..5] to the
    // second.
    for (int32_t r = 0; r < n_out; ++r) {
        EXPECT_NEAR(both[r], direct[r], 1e-4);
        EXPECT_NEAR(both[n_out + r], second[r], 1e-4);
    }
}

TEST(ModelHelpers, NormReadsOnlyProperF32Weights) {
    Fixture f;
    std::vector<float> in = {3, 4, 0, 0}, out(4);
    std::vector<float> w = {2, 2, 2, 2};
    const Tensor weight = f32_tensor(w);
    f.model.norm(&weight, in.data(), out.data(), 4);
    // The mean square is (9 + 16) / 4 = 6.25 and the epsilon is added under the root, so the
    // result is about 2 · 3 / 2.5 = 2.4.
    EXPECT_NEAR(out[0], 2 * 3 / sqrtf(6.25f + 1e-5f), 1e-6);
    // A null weight acts as all ones, which the model keeps in norm_weight_buf; the result is
    // about 4 / 2.5 = 1.6.
    f.model.norm(nullptr, in.data(), out.data(), 4);
    EXPECT_NEAR(out[1], 4 / sqrtf(6.25f + 1e-5f), 1e-6);
    EXPECT_EQ(f.model.norm_weight_buf, std::vector<float>(4, 1.0f));

    // Too short, or not f32: no read past the tensor, NaN outputs instead.
    std::vector<float> shorter = {1, 1, 1};
    const Tensor short_weight = f32_tensor(shorter);
    f.model.norm(&short_weight, in.data(), out.data(), 4);
    EXPECT_TRUE(std::isnan(out[0]));
    // The copy shares the data and the shape of the good weight, so the type alone must lead to
    // the NaN outputs.
    Tensor f16_weight = weight;
    f16_weight.type = TYPE_F16;
    f.model.norm(&f16_weight, in.data(), out.data(), 4);
    EXPECT_TRUE(std::isnan(out[3]));

    // A misaligned f32 weight (a file may place tensors at any offset) is copied, not misread.
    std::vector<uint8_t> storage(4 * 4 + 1);
    // The values start one byte into the storage, where a float cannot be aligned, so they are put
    // there with memcpy rather than through a float pointer.
    std::memcpy(storage.data() + 1, w.data(), 16);
    Tensor misaligned = weight;
    misaligned.data = storage.data() + 1;
    std::vector<float> again(4);
    f.model.norm(&misaligned, in.data(), again.data(), 4);
    f.model.norm(&weight, in.data(), out.data(), 4);
    EXPECT_EQ(again, out);

    // Rows: each normalised on its own, in place.
    std::vector<float> rows = {3, 4, 6, 8};
    // The weight has four elements for rows of two, so a longer weight is accepted. {3, 4} and {6,
    // 8} have the same direction and both begin with about 1.697 afterwards; one shared mean would
    // leave the second row twice as large.
    f.model.norm_rows(&weight, rows.data(), rows.data(), 2, 2);
    EXPECT_NEAR(rows[0], rows[2], 1e-6);
}

TEST(ModelHelpers, ScalarOperations) {
    std::vector<float> x = {60.0f, -1.0f};
    // A cap of 0 means no cap. Otherwise the result is cap · tanh(x / cap), here 30 · tanh(60 /
    // 30).
    soft_cap(x.data(), 2, 0.0f);
    EXPECT_EQ(x[0], 60.0f);
    soft_cap(x.data(), 2, 30.0f);
    EXPECT_NEAR(x[0], 30.0f * tanhf(2.0f), 1e-5);
    // Exact equality holds because ln(1 + e^-25) is about 1.4e-11, far below the spacing of floats
    // near 25.
    EXPECT_EQ(softplus(25.0f), 25.0f);
    EXPECT_NEAR(softplus(0.0f), logf(2.0f), 1e-7);
    EXPECT_EQ(sigmoid(0.0f), 0.5f);
    EXPECT_NEAR(silu(2.0f), 2.0f / (1.0f + expf(-2.0f)), 1e-6);
    EXPECT_EQ(gelu_tanh(0.0f), 0.0f);
    EXPECT_NEAR(gelu_tanh(1.0f), 0.841192f, 1e-5);
}

// The heads of one KV head scored together give, bit for bit, the scores of one head at a time
// (each sum in increasing d), for group sizes below, at and above one vector of eight lanes; the
// weighted values are the plain sums in increasing position (D 5 leaves a tail of elements).
TEST(ModelHelpers, GroupScoresEqualHeadByHeadScores) {
    CpuBackend backend(1);
    for (int32_t G : {2, 3, 8, 9, 12}) {
        for (int32_t D : {5, 64}) {
            // Rows hold two KV heads side by side, and offset D selects the second. Scoring starts
            // at row 2 and covers 13 rows, so with D 5 the first key element read is K[2 · 10 + 5]
            // = K[25]; a mistake in stride, offset or start changes the scores.
            const int32_t Hkv = 2, stride = Hkv * D, offset = D, s = 2, n = 13, rows = s + n;
            const std::vector<float> q = random_values(static_cast<uint32_t>(G * 100 + D), static_cast<size_t>(G) * D);
            const std::vector<float> K = random_values(static_cast<uint32_t>(G + D), static_cast<size_t>(rows) * stride);
            const std::vector<float> V = random_values(static_cast<uint32_t>(G * D), static_cast<size_t>(rows) * stride);
            // scores holds n values per head, one head after another. The work buffer qt has room
            // for eight heads even when G is 12.
            std::vector<float> scores(static_cast<size_t>(G) * n), qt(static_cast<size_t>(8) * D);
            const float scale = 0.37f;
            group_scores(q.data(), G, K.data(), stride, offset, D, s, n, scale, scores.data(), qt.data());
            std::vector<float> one(static_cast<size_t>(n)), out(static_cast<size_t>(D)), out_group(static_cast<size_t>(D));
            for (int32_t h = 0; h < G; ++h) {
                // Afterwards one holds the weights of the 13 rows, not the raw scores; the plain
                // sum further down relies on that.
                attend_head(q.data() + h * D, K.data(), V.data(), stride, offset, D, s, n, scale, 0.0f, nullptr, one.data(),
                            out.data(), backend);
                float* mine = scores.data() + static_cast<size_t>(h) * n;
                for (int32_t j = 0; j < n; ++j) {
                    float dot = 0.0f;
                    for (int32_t d = 0; d < D; ++d) dot += q[static_cast<size_t>(h * D + d)] * K[static_cast<size_t>((s + j) * stride + offset + d)];
                    // The scale is applied once, after the sum. Scaling each term or adding in
                    // another order could change the last bits and break the exact comparison.
                    EXPECT_EQ(mine[j], scale * dot) << "G " << G << " D " << D << " head " << h << " row " << j;
                }
                // Finishing the grouped scores must give the same output as attend_head, which
                // does both steps for one head. The raw scores are compared before their buffer is
                // handed over here.
                attend_finish(V.data(), stride, offset, D, s, n, 0.0f, nullptr, mine, out_group.data(), backend);
                EXPECT_EQ(out_group, out) << "G " << G << " D " << D << " head " << h;
                // The weighted values: each element summed from zero in increasing position.
                std::vector<float> plain(static_cast<size_t>(D), 0.0f);
                for (int32_t j = 0; j < n; ++j)
                    for (int32_t d = 0; d < D; ++d)
                        plain[static_cast<size_t>(d)] += one[static_cast<size_t>(j)] * V[static_cast<size_t>((s + j) * stride + offset + d)];
                EXPECT_EQ(out, plain) << "G " << G << " D " << D << " head " << h;
            }
        }
    }
}
