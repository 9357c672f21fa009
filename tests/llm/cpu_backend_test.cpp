/*
 * Exercises the CPU backend's matrix products, normalisation, rotation and activation, and the
 * thread pool that splits work into row ranges. Combined or threaded products are held against
 * simpler calls on the same seeded input: mat_mul against row_dot, and the many, batch and gated
 * forms against mat_mul. The elementwise operations are checked against their formulas or known
 * values. Outputs that must be zeroed are filled with another value first, so that a skipped write
 * is seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend.hpp"
#include "kernels.hpp"
#include "quantize.hpp"
#include "gguf_writer.hpp"
#include "tensor_types.hpp"
#include "thread_pool.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::quantize_row;
using kstv_llm::tooling::random_values;

namespace {

// Owns the quantized rows and a tensor that points into them. A copy's tensor would still point at
// the original's bytes, so the tests pass these by pointer and keep them alive for as long as the
// tensor is used.
struct StoredMatrix {
    std::vector<uint8_t> bytes;
    Tensor tensor;
    StoredMatrix(int32_t type, int32_t n_in, int32_t n_out, uint32_t seed) {
        const std::vector<float> v = random_values(seed, static_cast<size_t>(n_in) * n_out);
        for (int32_t r = 0; r < n_out; ++r) quantize_row(type, v.data() + static_cast<size_t>(r) * n_in, n_in, bytes);
        tensor.type = type;
        tensor.ne[0] = n_in;
        tensor.ne[1] = n_out;
        // The pointer is taken only after all rows are appended, because a growing vector may move
        // its storage.
        tensor.data = bytes.data();
        tensor.nbytes = bytes.size();
    }
};

}  // namespace

TEST(CpuBackend, ThreadCountRule) {
    struct Case {
        int requested, processors, expected;
    };
    // A positive request is taken as it stands, even 64 on 2 processors. Zero or a negative one
    // derives the count: above four processors two are left free (8 gives 6, 5 gives 3), up to
    // four all are used, and the result is at least 1.
    const Case cases[] = {{0, 8, 6}, {0, 5, 3}, {0, 4, 4}, {0, 1, 1}, {0, 0, 1}, {-3, 8, 6}, {3, 8, 3}, {64, 2, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(resolve_thread_count(c.requested, c.processors), c.expected) << c.requested << " " << c.processors;
    CpuBackend three(3);
    EXPECT_EQ(three.n_threads(), 3);
    EXPECT_EQ(three.pool().size(), 3);
}

TEST(CpuBackend, Factory) {
    for (int kind : {0, 1}) {
        auto b = create_backend(kind, 1);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name(), "cpu");
    }
    for (int kind : {2, 3, 4, 5, 6, 7, -1}) EXPECT_EQ(create_backend(kind, 1), nullptr) << kind;
    EXPECT_EQ(available_backends(), "cpu");
    // A name does not imply that the kind can be created: 3 is named here although create_backend
    // returned null for it above. Numbers outside the known range fall back to "auto".
    EXPECT_STREQ(backend_kind_name(3), "cuda");
    EXPECT_STREQ(backend_kind_name(9), "auto");
    EXPECT_STREQ(backend_kind_name(-1), "auto");
}

TEST(CpuBackend, MatMulMatchesRowDotOnEveryRow) {
    CpuBackend backend(3);
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0, TYPE_Q4_K, TYPE_F16}) {
        // Eleven rows do not divide evenly among three threads, so uneven splits are covered too.
        const int32_t n_in = 256, n_out = 11;
        StoredMatrix m(type, n_in, n_out, 5);
        const std::vector<float> x = random_values(6, n_in);
        std::vector<float> y(n_out);
        backend.mat_mul(y.data(), m.tensor, x.data(), n_in, n_out);
        const int64_t rb = row_bytes(type, n_in);
        // Row r starts r * rb bytes into the packed data. Equality is exact because threading may
        // change who computes a row, not how.
        for (int32_t r = 0; r < n_out; ++r) EXPECT_EQ(y[r], row_dot(m.bytes.data() + r * rb, type, x.data(), n_in));
    }
}

// Products of one vector in one pass equal mat_mul on each: with rows enough for several claimed
// blocks per product, mixed types, a product whose tensor is too small (zeros), more products
// than one pass takes.
TEST(CpuBackend, ManyProductsEqualMatMulOnEach) {
    CpuBackend backend(3);
    const int32_t n_in = 256;
    const std::vector<float> x = random_values(9, n_in);
    StoredMatrix a(TYPE_Q4_0, n_in, 200, 1), b(TYPE_Q8_0, n_in, 37, 2), c(TYPE_Q4_0, n_in, 64, 3),
        d(TYPE_Q4_K, n_in, 5, 4), small(TYPE_Q4_0, n_in, 3, 5);
    struct Case {
        std::vector<std::pair<const StoredMatrix*, int32_t>> products;  // matrix, n_out
    };
    // A product may use fewer rows than its tensor stores: the third case takes c twice, once with
    // all 64 rows and once with 17. In the second case small holds three rows but four are asked,
    // and its neighbour must still come out right.
    const Case cases[] = {
        {{{&a, 200}, {&b, 37}, {&c, 64}}},
        {{{&a, 200}, {&small, 4}}},
        {{{&d, 5}, {&c, 64}, {&b, 37}, {&a, 200}, {&c, 17}}},
        {{{&c, 64}}},
        {{{&a, 200}, {&b, 37}, {&d, 5}}},
    };
    for (const Case& k : cases) {
        std::vector<std::vector<float>> ys, expected;
        std::vector<MatVec> products;
        for (const auto& [m, n_out] : k.products) {
            // Both outputs start at 7, so a product that mat_mul_many skips keeps its 7s and
            // differs from the expected result.
            ys.emplace_back(static_cast<size_t>(n_out), 7.0f);
            expected.emplace_back(static_cast<size_t>(n_out), 7.0f);
            backend.mat_mul(expected.back().data(), m->tensor, x.data(), n_in, n_out);
        }
        // A MatVec carries raw pointers to its output and tensor, so ys and the matrices have to
        // outlive the call below.
        for (size_t i = 0; i < ys.size(); ++i)
            products.push_back({ys[i].data(), &k.products[i].first->tensor, k.products[i].second});
        backend.mat_mul_many(products.data(), static_cast<int>(products.size()), x.data(), n_in);
        for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(ys[i], expected[i]) << "product " << i;
    }
}

// The gated pair equals the two products followed by silu_mul: rows enough for several blocks,
// a partial last block, mixed types, and a too-small up tensor (zeros, so zero gated values).
TEST(CpuBackend, SwigluEqualsTheProductsThenSiluMul) {
    CpuBackend backend(3);
    const int32_t n_in = 256;
    const std::vector<float> x = random_values(12, n_in);
    StoredMatrix g4(TYPE_Q4_0, n_in, 203, 1), u4(TYPE_Q4_0, n_in, 203, 2), u8(TYPE_Q8_0, n_in, 203, 3),
        small(TYPE_Q4_0, n_in, 20, 4);
    struct Case {
        const StoredMatrix* gate;
        const StoredMatrix* up;
        int32_t n_out;
    };
    // The second case uses 200 of the 203 stored rows. The third asks 21 rows of a tensor with 20,
    // which zeroes the up product while the gate product keeps its real values.
    for (const Case& k : {Case{&g4, &u4, 203}, Case{&g4, &u8, 200}, Case{&g4, &small, 21}, Case{&g4, &u8, 203}}) {
        const size_t n = static_cast<size_t>(k.n_out);
        std::vector<float> gate(n), up(n), act(n), eg(n), eu(n), ea(n);
        backend.mat_mul(eg.data(), k.gate->tensor, x.data(), n_in, k.n_out);
        backend.mat_mul(eu.data(), k.up->tensor, x.data(), n_in, k.n_out);
        backend.silu_mul(ea.data(), eg.data(), eu.data(), k.n_out);
        // Besides the gated result, the call hands back both intermediate products, and all three
        // are compared.
        backend.mat_mul_swiglu(act.data(), gate.data(), up.data(), k.gate->tensor, k.up->tensor, x.data(), n_in,
                               k.n_out);
        EXPECT_EQ(gate, eg) << k.n_out;
        EXPECT_EQ(up, eu) << k.n_out;
        EXPECT_EQ(act, ea) << k.n_out;
    }
}

TEST(CpuBackend, MatMulRefusesTensorsThatCannotHoldTheRows) {
    CpuBackend backend(2);
    StoredMatrix m(TYPE_Q4_0, 32, 3, 1);  // three rows only
    const std::vector<float> x(32, 1.0f);
    std::vector<float> y(4, 9.0f);
    // Four rows are asked of a tensor with three. The whole output becomes zero, not just the row
    // that is lacking.
    backend.mat_mul(y.data(), m.tensor, x.data(), 32, 4);
    EXPECT_EQ(y, std::vector<float>(4, 0.0f));
    std::vector<float> yb(8, 9.0f);
    backend.mat_mul_batch(yb.data(), m.tensor, x.data(), 32, 4, 2);
    EXPECT_EQ(yb, std::vector<float>(8, 0.0f));

    // The copy shares the stored bytes with m and differs only in its type tag, so the type alone
    // causes the refusal.
    Tensor unknown = m.tensor;
    unknown.type = 16;
    std::fill(y.begin(), y.end(), 9.0f);
    backend.mat_mul(y.data(), unknown, x.data(), 32, 3);
    EXPECT_EQ(y[0], 0.0f);
    backend.mat_mul(y.data(), m.tensor, x.data(), 16, 3);  // shorter than one block
    EXPECT_EQ(y[0], 0.0f);
}

TEST(CpuBackend, MatMulBatchIsRowMajorByWeightRow) {
    CpuBackend backend(4);
    const int32_t n_in = 64, n_out = 5, n_batch = 3;
    StoredMatrix m(TYPE_Q8_0, n_in, n_out, 2);
    const std::vector<float> xs = random_values(3, static_cast<size_t>(n_in) * n_batch);
    std::vector<float> y(n_out * n_batch);
    backend.mat_mul_batch(y.data(), m.tensor, xs.data(), n_in, n_out, n_batch);
    std::vector<float> single(n_out);
    for (int32_t b = 0; b < n_batch; ++b) {
        backend.mat_mul(single.data(), m.tensor, xs.data() + b * n_in, n_in, n_out);
        // Inputs lie one vector after another, but outputs are grouped by weight row: with a batch
        // of 3, row 2 of vector 1 is at 2 * 3 + 1 = 7. The tolerance leaves the batched path free
        // to round differently.
        for (int32_t r = 0; r < n_out; ++r) EXPECT_NEAR(y[r * n_batch + b], single[r], 1e-4) << r << " " << b;
    }
}

TEST(CpuBackend, Softmax) {
    CpuBackend backend(1);
    std::vector<float> x = {1, 2, 3};
    backend.softmax(x.data(), 3);
    EXPECT_NEAR(x[0], 0.0900, 5e-5);
    EXPECT_NEAR(x[1], 0.2447, 5e-5);
    EXPECT_NEAR(x[2], 0.6652, 5e-5);
    // With no finite entry there is nothing to normalise by, and the result is NaN rather than an
    // even split.
    std::vector<float> inf = {-INFINITY, -INFINITY};
    backend.softmax(inf.data(), 2);
    EXPECT_TRUE(std::isnan(inf[0]) && std::isnan(inf[1]));
    // The NaN stays in its own slot; the other entry becomes 0 instead of NaN.
    std::vector<float> with_nan = {0.0f, NAN};
    backend.softmax(with_nan.data(), 2);
    EXPECT_EQ(with_nan[0], 0.0f);
    EXPECT_TRUE(std::isnan(with_nan[1]));
}

// Calls in a row that repeat or change the position, the base or the head size: each rotation
// takes the angles of its own call, never those of the one before.
TEST(CpuBackend, RopeAnglesFollowEveryCall) {
    CpuBackend backend(1);
    struct Call {
        int heads, head_dim, pos;
        float base;
    };
    // Neighbouring calls differ in chosen parts: the second changes only the head count, the
    // fourth only the base. The sixth repeats the fourth after a call with another head size, so
    // angles kept from the wrong call would show.
    const Call calls[] = {{2, 8, 7, 10000.0f}, {1, 8, 7, 10000.0f}, {2, 8, 8, 10000.0f}, {2, 8, 8, 500000.0f},
                          {3, 4, 8, 500000.0f}, {2, 8, 8, 500000.0f}, {2, 8, 7, 10000.0f}, {1, 6, 300, 10000.0f}};
    for (const Call& c : calls) {
        std::vector<float> x(static_cast<size_t>(c.heads) * c.head_dim);
        for (size_t i = 0; i < x.size(); ++i) x[i] = 0.25f * static_cast<float>(i) - 1.0f;
        std::vector<float> want = x;
        for (int i = 0; i < c.head_dim / 2; ++i) {
            // Pair i turns by pos * base^(-2i / head_dim). For head size 8, position 7, base 10000
            // and pair 1 that is 7 * 0.1 = 0.7 radians.
            const float a = powf(c.base, (static_cast<float>(i) * -2.0f) / static_cast<float>(c.head_dim)) * static_cast<float>(c.pos);
            for (int h = 0; h < c.heads; ++h) {
                float* p = want.data() + static_cast<size_t>(h) * c.head_dim + 2 * i;
                // Both old values are saved first, because each new one depends on both.
                const float u = p[0], v = p[1];
                p[0] = u * cosf(a) - v * sinf(a);
                p[1] = u * sinf(a) + v * cosf(a);
            }
        }
        backend.rope(x.data(), c.heads, c.head_dim, c.pos, c.base);
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_FLOAT_EQ(x[i], want[i]) << "head size " << c.head_dim << " position " << c.pos << " base " << c.base
                                           << " at " << i;
    }
}

TEST(CpuBackend, RmsNormRopeSiluAdd) {
    CpuBackend backend(1);
    std::vector<float> x = {3, 4}, w = {1, 1}, out(2);
    backend.rms_norm(out.data(), x.data(), w.data(), 2, 1e-5f);
    // The mean square of 3 and 4 is (9 + 16) / 2 = 12.5; epsilon is added before the root.
    const float scale = 1.0f / sqrtf(12.5f + 1e-5f);
    EXPECT_FLOAT_EQ(out[0], 3 * scale);
    EXPECT_FLOAT_EQ(out[1], 4 * scale);
    backend.rms_norm(x.data(), x.data(), w.data(), 2, 1e-5f);  // in place
    EXPECT_FLOAT_EQ(x[1], 4 * scale);

    std::vector<float> q = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> before = q;
    // Position 0 makes every angle 0, so the values must stay exactly the same. The next call has
    // heads of size 1, which contain no pair to turn.
    backend.rope(q.data(), 2, 4, 0, 10000.0f);
    EXPECT_EQ(q, before);
    backend.rope(q.data(), 8, 1, 5, 10000.0f);
    EXPECT_EQ(q, before);
    backend.rope(q.data(), 2, 4, 1, 10000.0f);
    // Pair 0 of each head turns by 1 radian; pair 1 by 10000^(-1/2) radians.
    EXPECT_NEAR(q[0], cosf(1) * 1 - sinf(1) * 2, 1e-6);
    EXPECT_NEAR(q[1], sinf(1) * 1 + cosf(1) * 2, 1e-6);
    // Elements 6 and 7 are pair 1 of the second head and hold 7 and 8; 10000^(-2/4) gives the
    // angle 0.01.
    EXPECT_NEAR(q[6], cosf(0.01f) * 7 - sinf(0.01f) * 8, 1e-5);

    std::vector<float> g = {0.0f, 1.0f}, u = {2.0f, 3.0f}, s(2);
    backend.silu_mul(s.data(), g.data(), u.data(), 2);
    EXPECT_EQ(s[0], 0.0f);
    // SiLU of 1 is 1 / (1 + e^-1), about 0.731, and the up value 3 scales it to about 2.193.
    EXPECT_NEAR(s[1], 3.0f / (1.0f + expf(-1.0f)), 1e-6);
    backend.add(g.data(), u.data(), 2);
    EXPECT_EQ(g, (std::vector<float>{2.0f, 4.0f}));
}

TEST(ThreadPool, SplitsRowsAsTheRuleSays) {
    struct Case {
        int threads, n;
        std::vector<std::pair<int, int>> chunks;
    };
    // Each chunk gets n / threads rows and the first ones take the remainder: 10 over 3 gives 4, 3
    // and 3. With fewer rows than threads there is one chunk per row, and with no rows the
    // callback is not called.
    const Case cases[] = {
        {3, 10, {{0, 4}, {4, 7}, {7, 10}}},
        {3, 2, {{0, 1}, {1, 2}}},
        {3, 0, {}},
        {3, 1, {{0, 1}}},
        {1, 5, {{0, 5}}},
        {4, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        ThreadPool pool(c.threads);
        std::mutex m;
        std::vector<std::pair<int, int>> seen;
        pool.parallel_for(c.n, [&](int b, int e) {
            // Chunks may run at the same time, so the shared vector needs the lock. They also
            // finish in no fixed order, hence the sort before comparing.
            std::lock_guard lock(m);
            seen.emplace_back(b, e);
        });
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.chunks) << c.threads << " threads over " << c.n;
    }
}

TEST(ThreadPool, SingleChunkRunsOnTheCallingThread) {
    ThreadPool pool(3);
    // A default thread id equals that of no running thread, so the test also fails if the callback
    // is never called.
    std::thread::id ran;
    pool.parallel_for(1, [&](int, int) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}
