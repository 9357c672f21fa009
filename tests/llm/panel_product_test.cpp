/*
 * Checks the AVX-512 panel kernels, and the model's batched projections and feed-forward, against
 * simpler routes to the same numbers. Random weights are quantized into stored rows, token vectors
 * are packed into groups of kPanelGroup lanes, and their product is compared with plain dot
 * products, with products over decoded rows or with single-token products. Output buffers are
 * prefilled with marker values, so an element left unwritten shows up. Tests that need the kernels
 * skip when panel_kernels() returns null; the last two go through the model's projections and run
 * either way.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "activations.hpp"
#include "backend.hpp"
#include "gguf_writer.hpp"
#include "kernels.hpp"
#include "model.hpp"
#include "panel_product.hpp"
#include "quantize.hpp"
#include "tensor_types.hpp"
#include "vector_math.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::quantize_row;
using kstv_llm::tooling::random_values;

namespace {

// Storage for groups at the alignment the product expects.
struct Groups {
    // Owns the memory that data points into. Moving a Groups keeps the heap buffer and so the
    // pointer, but a copy's data would still point into the source's storage.
    std::vector<float> storage;
    float* data = nullptr;
    Groups(int32_t count, int32_t n) {
        // Rounds up to whole groups: with 16 lanes to a group, 17 tokens take two.
        const size_t groups = static_cast<size_t>((count + kPanelGroup - 1) / kPanelGroup);
        // The extra kPanelAlign bytes leave room to step data forward to an aligned address: at a
        // 64-byte alignment that is 16 spare floats, of which at most 15 are skipped. The -3 fill
        // makes a lane that packing fails to zero visible.
        storage.assign(groups * static_cast<size_t>(n) * kPanelGroup + kPanelAlign / sizeof(float), -3.0f);
        data = storage.data();
        while (reinterpret_cast<uintptr_t>(data) % kPanelAlign != 0) ++data;
    }
};

// Packs token-major x, n values to a token, group by group. The last group gets only the tokens
// that are left, and pack_group fills its other lanes.
Groups packed(const PanelKernels& k, const std::vector<float>& x, int32_t count, int32_t n) {
    Groups g(count, n);
    // A full group holds kPanelGroup * n floats, the same as its tokens take in x, so one offset
    // serves source and destination: at t0 = 16 and n = 37 both are 592.
    for (int32_t t0 = 0; t0 < count; t0 += kPanelGroup)
        k.pack_group(x.data() + static_cast<int64_t>(t0) * n, std::min(kPanelGroup, count - t0), n,
                     g.data + static_cast<int64_t>(t0) * n);
    return g;
}

// Rows are appended to one buffer without gaps, so row r starts at r * row_bytes(type, n). EXPECT
// is used because ASSERT cannot return from a function with a result.
std::vector<uint8_t> stored_rows(int32_t type, const std::vector<float>& w, int32_t rows, int32_t n) {
    std::vector<uint8_t> bytes;
    for (int32_t r = 0; r < rows; ++r) EXPECT_TRUE(quantize_row(type, w.data() + static_cast<int64_t>(r) * n, n, bytes));
    return bytes;
}

// Describes n_out rows of n_in values each; ne[0] is the row length. The tensor only borrows the
// bytes, which must outlive it and must not be resized while it is in use.
Tensor tensor_of(int32_t type, const std::vector<uint8_t>& bytes, int32_t n_in, int32_t n_out) {
    Tensor t;
    t.type = type;
    t.ne[0] = n_in;
    t.ne[1] = n_out;
    t.data = bytes.data();
    t.nbytes = bytes.size();
    return t;
}

}  // namespace

TEST(PanelProduct, PackingLaysTokensSideBySideAndZeroesTheRest) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    for (int32_t count : {1, 7, 16})
        for (int32_t n : {1, 17, 48}) {
            const std::vector<float> x = random_values(3, static_cast<size_t>(count) * n);
            // The fill is not zero, so the lanes past count pass only if pack_group writes them.
            std::vector<float> out(static_cast<size_t>(n) * kPanelGroup, -1.0f);
            k->pack_group(x.data(), count, n, out.data());
            // Element i of token j lies at i * kPanelGroup + j: with 16 lanes, element 2 of token
            // 5 is at 37.
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < kPanelGroup; ++j)
                    EXPECT_EQ(out[static_cast<size_t>(i) * kPanelGroup + j], j < count ? x[static_cast<size_t>(j) * n + i] : 0.0f)
                        << "count " << count << " n " << n << " element " << i << " token " << j;
        }
}

// The decoded rows are the values dequantize_row gives, bit for bit, including the extreme
// codes and scales that are tiny (subnormal in f16), large or negative.
TEST(PanelProduct, DecodedRowsEqualDequantizedRows) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    // Both types store 32 values to a block, so each row has three blocks and the loop below
    // visits nine.
    const int32_t n = 96, rows = 3;
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0}) {
        std::vector<uint8_t> bytes = stored_rows(type, random_values(5 + type, rows * n, 2.0f), rows, n);
        const int64_t rb = row_bytes(type, n);
        const int32_t block = static_cast<int32_t>(tensor_type_info(type).block_bytes);
        // As f16 these are the smallest subnormal (about 5.96e-8), a negative value, and one not
        // far below the largest finite value, 65504.
        const float scales[] = {6.0e-8f, -0.75f, 60000.0f};
        for (int32_t b = 0; b < rows * n / 32; ++b) {
            uint8_t* p = bytes.data() + static_cast<size_t>(b) * block;
            // A block begins with its two-byte f16 scale, and the codes follow. Even blocks 0, 2,
            // 4, 6 and 8 take scales 0, 1, 2, 0 and 1; odd blocks keep the one from quantizing.
            if (b % 2 == 0) {
                const uint16_t h = f32_to_fp16(scales[(b / 2) % 3]);
                std::memcpy(p, &h, 2);
            }
            // Blocks 1 and 7 get 0xFF and block 4 gets 0x80. In q8_0 these codes are -1 and -128;
            // in q4_0 0xFF holds two codes of +7, and 0x80 holds one of 0 and one of -8. Block 4
            // also has the scale 60000, so the largest products are covered.
            if (b % 3 == 1) std::memset(p + 2, b % 2 ? 0xFF : 0x80, static_cast<size_t>(block - 2));
        }
        std::vector<float> want(static_cast<size_t>(rows) * n), got(want.size(), -1.0f);
        for (int32_t r = 0; r < rows; ++r)
            ASSERT_TRUE(dequantize_row(bytes.data() + r * rb, type, want.data() + static_cast<size_t>(r) * n, n));
        ASSERT_TRUE(k->decode_rows(bytes.data(), rb, type, rows, n, got.data()));
        // Comparing bits tells -0 from +0, which a float comparison would treat as equal.
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                << tensor_type_info(type).name << " element " << i;
    }
    std::vector<float> out(64);
    // Zeroed storage is enough, since both calls must be refused: the first for its type, the
    // second because 48 values are one and a half q4_0 blocks.
    const std::vector<uint8_t> q4k(144 * 2, 0);
    EXPECT_FALSE(k->decode_rows(q4k.data(), 144, TYPE_Q4_K, 1, 256, out.data()));
    EXPECT_FALSE(k->decode_rows(q4k.data(), 18, TYPE_Q4_0, 1, 48, out.data()));
}

// Row counts and token counts on both sides of the register tile (6 rows by 64 tokens) and of
// the 48-row block, lengths shorter than a vector, odd, and past the 256-element stretch.
TEST(PanelProduct, ProductEqualsDotProductsAtTileEdges) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    struct Case {
        int32_t rows, count, n;
    };
    // In the tile's terms, {7, 17, 256} is one row past a tile and one token past a group, {49,
    // 130, 96} one row past the block and two tokens past two tiles, and {13, 200, 513} ends in a
    // stretch of a single element.
    const Case cases[] = {{1, 1, 1},   {5, 15, 37},   {6, 16, 64},  {7, 17, 256}, {23, 63, 300},
                          {24, 64, 32}, {25, 65, 600}, {48, 64, 40}, {49, 130, 96}, {13, 200, 513}};
    for (const Case& c : cases) {
        const std::vector<float> w = random_values(7, static_cast<size_t>(c.rows) * c.n);
        const std::vector<float> x = random_values(8, static_cast<size_t>(c.count) * c.n, 3.0f);
        const Groups g = packed(*k, x, c.count, c.n);
        // Each token's results are followed by three spare elements, and out has room for one
        // token more. Both areas must still hold 7 afterwards, which catches writes past the rows
        // or past the tokens.
        const int64_t ldo = c.rows + 3;
        std::vector<float> out(static_cast<size_t>(c.count + 1) * ldo, 7.0f);
        k->product(w.data(), c.rows, g.data, c.count, c.n, out.data(), ldo);
        for (int32_t t = 0; t <= c.count; ++t)
            for (int64_t r = 0; r < ldo; ++r) {
                const float got = out[static_cast<size_t>(t * ldo + r)];
                if (t == c.count || r >= c.rows) {
                    EXPECT_EQ(got, 7.0f) << "written outside the product at " << r << "," << t;
                    continue;
                }
                // The reference sums in double. mag adds up the sizes of the terms, and the
                // tolerance follows it rather than the result, because terms that cancel leave a
                // small sum with the rounding error of large ones. With mag 100 the allowance is
                // 2.01e-4.
                double ref = 0.0, mag = 0.0;
                for (int32_t i = 0; i < c.n; ++i) {
                    const double p = static_cast<double>(w[static_cast<size_t>(r * c.n + i)]) * x[static_cast<size_t>(t) * c.n + i];
                    ref += p;
                    mag += std::fabs(p);
                }
                EXPECT_NEAR(got, ref, 2e-6 * mag + 1e-6)
                    << "rows " << c.rows << " count " << c.count << " n " << c.n << " at " << r << "," << t;
            }
    }
}

// Stored rows decoded a stretch at a time give exactly what decoding them whole and
// multiplying gives: row counts past the 48-row block, token counts past the 256 tokens whose
// sums are kept at once, lengths ending in a partial stretch.
TEST(PanelProduct, StoredRowsEqualDecodedRows) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    struct Case {
        int32_t rows, count, n;
    };
    // Lengths are multiples of 32 because rows are stored in whole blocks. 288 is one 256-element
    // stretch plus 32, 544 is two plus 32, 300 tokens are 256 plus 44, and 97 rows are two blocks
    // plus one.
    const Case cases[] = {{1, 1, 32}, {25, 65, 288}, {49, 300, 544}, {6, 17, 256}, {97, 40, 288}};
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0})
        for (const Case& c : cases) {
            const std::vector<uint8_t> bytes =
                stored_rows(type, random_values(17, static_cast<size_t>(c.rows) * c.n), c.rows, c.n);
            const int64_t rb = row_bytes(type, c.n);
            std::vector<float> w(static_cast<size_t>(c.rows) * c.n);
            ASSERT_TRUE(k->decode_rows(bytes.data(), rb, type, c.rows, c.n, w.data()));
            const std::vector<float> x = random_values(18, static_cast<size_t>(c.count) * c.n);
            const Groups g = packed(*k, x, c.count, c.n);
            // The two fills differ, so an element that neither product writes still fails the
            // comparison.
            std::vector<float> want(static_cast<size_t>(c.count) * c.rows, 5.0f), got(want.size(), 6.0f);
            k->product(w.data(), c.rows, g.data, c.count, c.n, want.data(), c.rows);
            ASSERT_TRUE(k->product_stored(bytes.data(), rb, type, c.rows, g.data, c.count, c.n, got.data(), c.rows));
            // Exact equality holds only while both routes add in the same order with the same
            // rounding. Changing the summation in one kernel means changing it in the other.
            EXPECT_EQ(got, want) << tensor_type_info(type).name << " rows " << c.rows << " count " << c.count << " n " << c.n;
        }
    std::vector<float> out(4);
    // 144 bytes are one whole q4_K row of 256 values, so the refusal comes from the type and not
    // from the length.
    const std::vector<uint8_t> q4k(144, 0);
    const Groups g(1, 256);
    EXPECT_FALSE(k->product_stored(q4k.data(), 144, TYPE_Q4_K, 1, g.data, 1, 256, out.data(), 1));
}

// Results kept in the group layout are the token-major results lane by lane, for float and
// stored rows, with zeros in the lanes past the last token and nothing written past the rows.
TEST(PanelProduct, GroupedResultsEqualTokenMajorResults) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    struct Case {
        int32_t rows, count, n;
    };
    const Case cases[] = {{1, 1, 32}, {7, 17, 64}, {25, 65, 288}, {49, 130, 96}};
    for (int32_t type : {TYPE_F32, TYPE_Q4_0, TYPE_Q8_0})
        for (const Case& c : cases) {
            const std::vector<float> values = random_values(23, static_cast<size_t>(c.rows) * c.n);
            const std::vector<uint8_t> bytes = type == TYPE_F32 ? std::vector<uint8_t>{} : stored_rows(type, values, c.rows, c.n);
            // Float rows are passed directly from values, so bytes stays empty and rb goes unused
            // for them.
            const int64_t rb = type == TYPE_F32 ? 0 : row_bytes(type, c.n);
            const Groups g = packed(*k, random_values(24, static_cast<size_t>(c.count) * c.n), c.count, c.n);
            const int32_t n_groups = (c.count + kPanelGroup - 1) / kPanelGroup;
            // Distance in floats from one group's results to the next. The two rows beyond c.rows
            // are guards that must keep their 6.
            const int64_t ldg = static_cast<int64_t>(c.rows + 2) * kPanelGroup;
            std::vector<float> want(static_cast<size_t>(c.count) * c.rows, 5.0f);
            std::vector<float> got(static_cast<size_t>(n_groups) * ldg, 6.0f);
            if (type == TYPE_F32) {
                k->product(values.data(), c.rows, g.data, c.count, c.n, want.data(), c.rows);
                k->product_groups(values.data(), c.rows, g.data, c.count, c.n, got.data(), ldg);
            } else {
                ASSERT_TRUE(k->product_stored(bytes.data(), rb, type, c.rows, g.data, c.count, c.n, want.data(), c.rows));
                ASSERT_TRUE(k->product_stored_groups(bytes.data(), rb, type, c.rows, g.data, c.count, c.n, got.data(), ldg));
            }
            for (int32_t grp = 0; grp < n_groups; ++grp)
                for (int64_t r = 0; r < c.rows + 2; ++r)
                    for (int32_t j = 0; j < kPanelGroup; ++j) {
                        // Turns group and lane back into a token number: with 16 lanes, group 1
                        // lane 4 is token 20. For 130 tokens there are nine groups, and the last
                        // 14 lanes have no token.
                        const int32_t t = grp * kPanelGroup + j;
                        const float value = got[static_cast<size_t>(grp * ldg + r * kPanelGroup + j)];
                        // The guard rows are tested first, since they keep 6 in every lane. The
                        // token test must come before the read of want, which has no entries for
                        // tokens past count.
                        const float expected = r >= c.rows ? 6.0f : t >= c.count ? 0.0f : want[static_cast<size_t>(t * c.rows + r)];
                        ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(expected))
                            << tensor_type_info(type).name << " rows " << c.rows << " count " << c.count << " n " << c.n
                            << " at row " << r << " token " << t;
                    }
        }
    const std::vector<uint8_t> q4k(144, 0);
    std::vector<float> out(kPanelGroup);
    const Groups g(1, 256);
    EXPECT_FALSE(k->product_stored_groups(q4k.data(), 144, TYPE_Q4_K, 1, g.data, 1, 256, out.data(), kPanelGroup));
}

// The feed-forward run in the group layout gives exactly the projections one at a time with
// the activation between them: SiLU and the gemma GELU, stored rows whole-block decoded a
// stretch at a time or (q6_K) decoded whole, token counts around the groups; weights that
// cannot run in that form are refused with nothing written.
TEST(PanelProduct, GroupedFeedForwardEqualsProjections) {
    if (panel_kernels() == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    CpuBackend backend{3};
    Model model;
    // The model keeps a plain pointer. The backend is declared first and is therefore destroyed
    // after the model.
    model.backend = &backend;
    // Both sizes are multiples of 256, the q6_K block length, because gate and up have rows of E
    // values and down has rows of F.
    const int32_t E = 256, F = 512;
    model.embedding_length = E;
    model.feed_forward_length = F;
    for (int32_t type : {TYPE_Q8_0, TYPE_Q4_0, TYPE_Q6_K})
        for (bool gemma : {false, true})
            for (int32_t T : {4, 17, 40}) {
                // Selects the activation inside ffn_panels; the expected values below branch on
                // the same flag.
                model.is_gemma = gemma;
                const std::vector<uint8_t> gate_b = stored_rows(type, random_values(41, static_cast<size_t>(F) * E), F, E);
                const std::vector<uint8_t> up_b = stored_rows(type, random_values(42, static_cast<size_t>(F) * E), F, E);
                const std::vector<uint8_t> down_b = stored_rows(type, random_values(43, static_cast<size_t>(E) * F), E, F);
                const Tensor gate = tensor_of(type, gate_b, E, F), up = tensor_of(type, up_b, E, F),
                             down = tensor_of(type, down_b, F, E);
                LayerWeights L;
                L.ffn_gate = &gate;
                L.ffn_up = &up;
                L.ffn_down = &down;
                const std::vector<float> X = random_values(44, static_cast<size_t>(T) * E, 2.0f);
                std::vector<float> g(static_cast<size_t>(T) * F), u(g.size()), act(g.size()), want(static_cast<size_t>(T) * E);
                // The expected result is built in steps: gate and up projections, the activated
                // gate times up, then down. ffn_panels must match it to the last bit, so its
                // activation has to round as these helpers do.
                model.project_rows(g.data(), gate, X.data(), E, F, T);
                model.project_rows(u.data(), up, X.data(), E, F, T);
                if (gemma)
                    for (size_t i = 0; i < act.size(); ++i) act[i] = gelu_tanh(g[i]) * u[i];
                else
                    silu_mul_values(act.data(), g.data(), u.data(), static_cast<int32_t>(act.size()));
                model.project_rows(want.data(), down, act.data(), F, E, T);
                std::vector<float> got(want.size(), -1.0f);
                ASSERT_TRUE(model.ffn_panels(L, X.data(), got.data(), T));
                EXPECT_EQ(got, want) << tensor_type_info(type).name << (gemma ? " gelu" : " silu") << " tokens " << T;
            }
    // An f32 down weight, and too few tokens, leave the feed-forward to the projections.
    const std::vector<uint8_t> q8 = stored_rows(TYPE_Q8_0, random_values(45, static_cast<size_t>(F) * E), F, E);
    const std::vector<uint8_t> f32(static_cast<size_t>(E) * F * 4, 0);
    const Tensor gate = tensor_of(TYPE_Q8_0, q8, E, F), down_f32 = tensor_of(TYPE_F32, f32, F, E);
    const std::vector<uint8_t> down_q8 = stored_rows(TYPE_Q8_0, random_values(46, static_cast<size_t>(E) * F), E, F);
    const Tensor down = tensor_of(TYPE_Q8_0, down_q8, F, E);
    LayerWeights L;
    L.ffn_gate = &gate;
    // The gate tensor also stands for up: both calls must be refused, so the values never matter
    // and only types and token count count.
    L.ffn_up = &gate;
    L.ffn_down = &down_f32;
    const std::vector<float> X(static_cast<size_t>(16) * E, 1.0f);
    std::vector<float> out(static_cast<size_t>(16) * E, -1.0f);
    // Sixteen tokens are enough for the panel form, which leaves the f32 down weight as the reason
    // for refusal.
    EXPECT_FALSE(model.ffn_panels(L, X.data(), out.data(), 16));
    L.ffn_down = &down;
    // Here the weights are all q8_0 and only the count is too low; the loop above shows that four
    // tokens are accepted.
    EXPECT_FALSE(model.ffn_panels(L, X.data(), out.data(), 3));
    // One check covers both refused calls, as they share the output buffer. A caller can then run
    // the projections without clearing anything.
    EXPECT_EQ(out, std::vector<float>(out.size(), -1.0f));
}

// Tokens whose packed values outgrow what one pass keeps (long rows, a whole chunk) run in
// slices; every result, in the first and the last slice alike, is the one a single product over
// all the tokens gives, for token counts that end the last slice short or on a group boundary.
TEST(PanelProduct, LongRowsInTokenSlicesEqualOneProduct) {
    const PanelKernels* k = panel_kernels();
    if (k == nullptr) GTEST_SKIP() << "no AVX-512 kernel set active";
    CpuBackend backend{3};
    Model model;
    model.backend = &backend;
    // Long rows make the packed tokens large: 97 tokens of 4096 floats are already about 1.5 MiB.
    const int32_t n_in = 4096, n_out = 30;
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0})
        for (int32_t T : {97, 128, 144}) {
            const std::vector<uint8_t> bytes = stored_rows(type, random_values(61, static_cast<size_t>(n_out) * n_in), n_out, n_in);
            const Tensor t = tensor_of(type, bytes, n_in, n_out);
            const std::vector<float> X = random_values(62, static_cast<size_t>(T) * n_in, 2.0f);
            const Groups g = packed(*k, X, T, n_in);
            std::vector<float> want(static_cast<size_t>(T) * n_out, 5.0f), got(want.size(), 6.0f);
            // The expected values come from one kernel call over all the packed tokens;
            // project_rows below does its own packing and slicing from the same X.
            ASSERT_TRUE(k->product_stored(bytes.data(), row_bytes(type, n_in), type, n_out, g.data, T, n_in, want.data(), n_out));
            model.project_rows(got.data(), t, X.data(), n_in, n_out, T);
            EXPECT_EQ(got, want) << tensor_type_info(type).name << " tokens " << T;
        }
}

// Through the batched projection: every block type, token counts around the groups, and row
// counts that leave partial blocks, each token equal to the single-token product.
TEST(PanelProduct, ProjectionEqualsSingleTokenProducts) {
    CpuBackend backend{3};
    Model model;
    model.backend = &backend;
    // 256 is the shortest row that all the types here can store: the K types use blocks of 256
    // values, q4_0 and q8_0 blocks of 32.
    const int32_t n_in = 256;
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0, TYPE_Q4_K, TYPE_Q6_K, TYPE_F16})
        for (int32_t n_out : {29, 150})
            for (int32_t T : {4, 17, 70}) {
                const std::vector<uint8_t> bytes =
                    stored_rows(type, random_values(11 + type, static_cast<size_t>(n_out) * n_in), n_out, n_in);
                const Tensor t = tensor_of(type, bytes, n_in, n_out);
                const std::vector<float> X = random_values(12, static_cast<size_t>(T) * n_in, 2.0f);
                std::vector<float> out(static_cast<size_t>(T) * n_out, -1.0f), one(n_out);
                model.project_rows(out.data(), t, X.data(), n_in, n_out, T);
                for (int32_t i = 0; i < T; ++i) {
                    // The single-token product may round differently from the batched one, so the
                    // results are compared within a tolerance: a value of 20 may be off by 0.0021.
                    backend.mat_mul(one.data(), t, X.data() + static_cast<size_t>(i) * n_in, n_in, n_out);
                    for (int32_t r = 0; r < n_out; ++r)
                        EXPECT_NEAR(out[static_cast<size_t>(i) * n_out + r], one[r], 1e-4f * (1.0f + std::fabs(one[r])))
                            << tensor_type_info(type).name << " rows " << n_out << " tokens " << T << " at " << r << "," << i;
                }
            }
}

// Several weights over the same tokens in one pass give each weight's own projection exactly,
// also when a member (an f32 weight) or the token count sends the set back to one at a time.
TEST(PanelProduct, ProjectionSetEqualsEachProjection) {
    CpuBackend backend{3};
    Model model;
    model.backend = &backend;
    const int32_t n_in = 64;
    // Five rows of 64 values, which fits only the f32 member below. Changing that member's row
    // count or its set's width means changing this too.
    const std::vector<float> f32_rows = random_values(21, static_cast<size_t>(5) * n_in);
    std::vector<uint8_t> f32_bytes(f32_rows.size() * 4);
    std::memcpy(f32_bytes.data(), f32_rows.data(), f32_bytes.size());
    struct Member {
        int32_t type, n_out;
    };
    const std::vector<std::vector<Member>> sets = {
        {{TYPE_Q4_0, 40}, {TYPE_Q8_0, 7}, {TYPE_Q4_0, 7}},
        {{TYPE_Q6_K, 3}, {TYPE_Q8_0, 100}},
        {{TYPE_Q8_0, 9}, {TYPE_F32, 5}},
    };
    for (const std::vector<Member>& members : sets)
        for (int32_t T : {3, 4, 70}) {
            // Only the first member is looked at, so a set with a q6_K weight must list it first
            // to get the 256-value rows that type needs.
            const int32_t width = members[0].type == TYPE_Q6_K ? 256 : n_in;
            // Each tensor points into an inner vector's heap buffer. When the outer vector grows
            // it moves the inner ones, which keeps those buffers in place, so earlier tensors stay
            // valid.
            std::vector<std::vector<uint8_t>> bytes;
            std::vector<Tensor> tensors;
            for (const Member& m : members) {
                bytes.push_back(m.type == TYPE_F32
                                    ? f32_bytes
                                    : stored_rows(m.type, random_values(31 + m.n_out, static_cast<size_t>(m.n_out) * width),
                                                  m.n_out, width));
                tensors.push_back(tensor_of(m.type, bytes.back(), width, m.n_out));
            }
            const std::vector<float> X = random_values(13, static_cast<size_t>(T) * width);
            std::vector<std::vector<float>> together(members.size()), alone(members.size());
            // The entries hold addresses of tensors and output buffers, so they are collected only
            // after tensors is complete and together has its final size.
            std::vector<Model::Projection> set;
            for (size_t j = 0; j < members.size(); ++j) {
                together[j].assign(static_cast<size_t>(T) * members[j].n_out, -1.0f);
                alone[j].assign(together[j].size(), -2.0f);
                set.push_back({together[j].data(), &tensors[j], members[j].n_out});
            }
            model.project_rows_set(set.data(), static_cast<int>(set.size()), X.data(), width, T);
            for (size_t j = 0; j < members.size(); ++j) {
                // Each weight is projected again by itself. The buffers start at -1 and -2, so a
                // member skipped by both routes cannot pass as equal.
                model.project_rows(alone[j].data(), tensors[j], X.data(), width, members[j].n_out, T);
                EXPECT_EQ(together[j], alone[j]) << "set member " << j << " of " << members.size() << ", tokens " << T;
            }
        }
}
