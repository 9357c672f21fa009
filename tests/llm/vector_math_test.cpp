/*
 * Compares the vector math routines with slower or simpler references: the exponential with
 * std::exp in double precision, softmax and SiLU gating with a single-threaded CpuBackend given
 * the same input. Results may differ by rounding, so the tolerances are relative, with a small
 * absolute part where values come near zero. Lengths around multiples of 16 exercise both full
 * vectors and the remainder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "backend.hpp"
#include "gguf_writer.hpp"
#include "vector_math.hpp"

using namespace kstv_llm;
using kstv_llm::tooling::random_values;

// Against the exponential in double precision over the whole float range, a step of about
// 1e-3 from −110 to 90 (odd lengths leave a partial vector), with the ends and NaN.
TEST(VectorMath, ExponentialIsCloseEverywhereAndExactAtTheEnds) {
    std::vector<float> x;
    for (double v = -110.0; v < 90.0; v += 0.00097) x.push_back(static_cast<float>(v));
    // These sit at the edges of the float range: exp(88.72) is still finite and exp(88.73)
    // overflows, -87.33 is just above the start of the subnormal results, and -103.9 falls below
    // the smallest subnormal.
    for (float v : {0.0f, -0.0f, 1.0f, -1.0f, 88.72f, 88.73f, -87.33f, -103.9f, 1e-30f, -1e-30f}) x.push_back(v);
    std::vector<float> out(x.size());
    exp_values(x.data(), out.data(), static_cast<int32_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
        const double want = std::exp(static_cast<double>(x[i]));
        if (want > std::numeric_limits<float>::max()) {
            ASSERT_EQ(out[i], std::numeric_limits<float>::infinity()) << "x " << x[i];
        } else if (want >= std::numeric_limits<float>::min()) {
            // The bound is relative, about two float epsilons (2 x 1.19e-7).
            ASSERT_NEAR(out[i], want, 2.5e-7 * want) << "x " << x[i];
        } else {
            // Subnormal results: within one unit of the smallest subnormal.
            ASSERT_NEAR(out[i], want, std::numeric_limits<float>::denorm_min()) << "x " << x[i];
        }
    }
    const float special[] = {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -1e30f, 1e30f};
    float got[5];
    exp_values(special, got, 5);
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[1], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(got[2]));
    EXPECT_EQ(got[3], 0.0f);
    EXPECT_EQ(got[4], std::numeric_limits<float>::infinity());
}

// The backend's softmax within rounding, for lengths around a vector, NaNs passed over unless
// first, and the all-zero answer when nothing is finite.
TEST(VectorMath, SoftmaxFollowsTheBackend) {
    CpuBackend backend(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> cases;
    // The length doubles as the seed, so each case has its own repeatable values.
    for (int32_t n : {1, 15, 16, 17, 300}) cases.push_back(random_values(static_cast<uint32_t>(n), static_cast<size_t>(n), 8.0f));
    cases.push_back({1.0f, nan, 3.0f, -2.0f});
    cases.push_back({-inf, -inf, -inf});
    cases.push_back({nan, 1.0f, 2.0f});
    for (const std::vector<float>& c : cases) {
        std::vector<float> want = c, got = c;
        backend.softmax(want.data(), static_cast<int>(want.size()));
        softmax_values(got.data(), static_cast<int32_t>(got.size()));
        for (size_t i = 0; i < c.size(); ++i) {
            // NaN compares unequal to everything, so EXPECT_NEAR would fail even when both sides
            // agree; it is checked apart.
            if (std::isnan(want[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << "value " << i << " of " << c.size();
                continue;
            }
            EXPECT_NEAR(got[i], want[i], 1e-6f * want[i] + 1e-12f) << "value " << i << " of " << c.size();
        }
    }
}

TEST(VectorMath, SiluGatingFollowsTheBackend) {
    CpuBackend backend(1);
    for (int32_t n : {1, 16, 37}) {
        std::vector<float> gate = random_values(3, static_cast<size_t>(n), 20.0f);
        const std::vector<float> up = random_values(4, static_cast<size_t>(n), 2.0f);
        // At -100 the sigmoid is about 4e-44, a subnormal; the absolute 1e-30 below lets a result
        // flushed to zero pass.
        gate[0] = -100.0f;
        // One element more than n, filled with 9, reveals a vector store that runs past the end.
        std::vector<float> want(static_cast<size_t>(n)), got(static_cast<size_t>(n) + 1, 9.0f);
        backend.silu_mul(want.data(), gate.data(), up.data(), n);
        silu_mul_values(got.data(), gate.data(), up.data(), n);
        EXPECT_EQ(got.back(), 9.0f) << "written past the end";
        for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f * std::fabs(want[i]) + 1e-30f) << "n " << n << " at " << i;
    }
}
