/*
 * Compares the batched attention kernels with plain per-head code on seeded random data and
 * demands exact equality. Keys are first transposed, then scored against a whole group of query
 * heads; the scores become weights in place, and those weights finally combine the values. Each
 * stage reads what the previous one wrote, so the order is fixed. A spare element after each
 * output buffer reveals a write past its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "attention_batch.hpp"
#include "backend.hpp"
#include "gguf_writer.hpp"
#include "model.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::random_values;

// The prefill's kernels against the one-head-at-a-time loops, bit for bit: group sizes on both
// sides of the eight-head score block and the four-head value block, head sizes with a partial
// vector and with more than four vectors, position counts around sixteen, a start past zero,
// and the sink and soft-cap forms of the weights.
TEST(AttentionBatch, EqualsOneHeadAtATime) {
    if (!batch_attention_available()) GTEST_SKIP() << "no AVX-512 kernel set active";
    CpuBackend backend(1);
    const float sink = 0.3f;
    for (int32_t G : {1, 2, 3, 8, 9, 12})
        for (int32_t D : {5, 64, 80})
            for (int32_t n : {1, 13, 16, 17, 40}) {
                // The data holds two key/value heads per position and the offset selects the
                // second, so a kernel that ignores it reads the wrong head. With D 64 and n 13 the
                // stride is 128 and there are 18 rows: positions 2 to 14 are used and three lie
                // beyond.
                const int32_t Hkv = 2, stride = Hkv * D, offset = D, s = 2, rows = s + n + 3;
                const std::vector<float> q = random_values(static_cast<uint32_t>(G * 100 + D), static_cast<size_t>(G) * D);
                const std::vector<float> K = random_values(static_cast<uint32_t>(G + D), static_cast<size_t>(rows) * stride);
                const std::vector<float> V = random_values(static_cast<uint32_t>(G * D + n), static_cast<size_t>(rows) * stride);
                const int32_t ldk = rows + 5;
                // The columns are five wider than the rows and start at -1, so the check below
                // also proves that the padding is overwritten with zeros.
                std::vector<float> kt(static_cast<size_t>(D) * ldk, -1.0f);
                transpose_keys(K.data(), stride, offset, D, rows, kt.data(), ldk);
                for (int32_t d = 0; d < D; ++d)
                    for (int32_t p = 0; p < ldk; ++p)
                        ASSERT_EQ(kt[static_cast<size_t>(d) * ldk + p], p < rows ? K[static_cast<size_t>(p) * stride + offset + d] : 0.0f);
                const float scale = 0.37f;
                for (const float softcap : {0.0f, 2.0f}) {
                    std::vector<float> scores(static_cast<size_t>(G) * n + 1, 9.0f);
                    batch_group_scores(q.data(), G, kt.data(), ldk, D, s, n, scale, scores.data());
                    EXPECT_EQ(scores.back(), 9.0f) << "written past the scores";
                    std::vector<float> one(static_cast<size_t>(n)), want(static_cast<size_t>(G) * D);
                    for (int32_t h = 0; h < G; ++h) {
                        // Odd heads get a sink and even heads none, so from two heads up one group
                        // mixes both forms.
                        const float* h_sink = h % 2 ? &sink : nullptr;
                        for (int32_t j = 0; j < n; ++j) {
                            float dot = 0.0f;
                            for (int32_t d = 0; d < D; ++d)
                                dot += q[static_cast<size_t>(h * D + d)] * K[static_cast<size_t>((s + j) * stride + offset + d)];
                            // Float addition depends on its order, so exact equality holds only
                            // while the kernel rounds as this loop does.
                            ASSERT_EQ(scores[static_cast<size_t>(h) * n + j], scale * dot)
                                << "G " << G << " D " << D << " n " << n << " head " << h << " position " << j;
                        }
                        attend_head(q.data() + h * D, K.data(), V.data(), stride, offset, D, s, n, scale, softcap, h_sink,
                                    one.data(), want.data() + h * D, backend);
                        // Overwrites this head's raw scores with weights, so it has to follow the
                        // score checks above and precede the value pass.
                        attend_weights(n, softcap, h_sink, scores.data() + static_cast<size_t>(h) * n, backend);
                    }
                    std::vector<float> got(static_cast<size_t>(G) * D + 1, 9.0f);
                    batch_group_values(V.data(), stride, offset, D, s, n, scores.data(), G, got.data());
                    EXPECT_EQ(got.back(), 9.0f) << "written past the values";
                    // Drops the guard element, otherwise the two vectors would differ in size.
                    got.pop_back();
                    EXPECT_EQ(got, want) << "G " << G << " D " << D << " n " << n << " softcap " << softcap;
                }
            }
}
