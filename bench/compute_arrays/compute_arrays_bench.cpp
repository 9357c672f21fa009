// Speed of the array functions, each beside the same work written directly in the same run:
//   SORT and SORTBY of 100k rows x 2 (numbers, then texts) vs std::stable_sort of row indices
//   and one copy of the rows; UNIQUE of 100k rows vs a std::unordered_set of the keys, and its
//   growth from 10k to 100k rows; FILTER of 100k rows vs a copy loop; MMULT and MINVERSE of
//   200 x 200 vs the same arithmetic as plain double loops (Eigen printed for reference).
// The engine reads its ranges through a cell getter over prepared Values, as a sheet does.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine.hpp"
#include "support/median_ratios.hpp"

#ifdef KSTV_BENCH_EIGEN
#include <Eigen/Dense>
#endif

namespace ci = kestova::compute::internal;

namespace {

constexpr int32_t kRows = 100000;
constexpr int32_t kSmallRows = 10000;
constexpr int32_t kOrder = 200;

// Columns A, B: numbers (A a key with repeats); C, D: texts; E: 0/1 flags; F: keys with repeats
// for UNIQUE; H onwards: two 200 x 200 matrices side by side.
struct Data {
    // Raw copies of the cell contents, which the direct versions use as keys so that they compare
    // plain doubles and strings.
    std::vector<double> a, b, f;
    std::vector<std::string> c, d;
    std::vector<int> flag;
    std::vector<double> m1, m2;  // row-major
    // The same six columns as engine Values, indexed 0 to 5 for A to F. The getter serves them to
    // the engine and the direct versions copy their output from them, so both sides handle the
    // same element type.
    std::vector<std::vector<ci::Value>> cols;
    std::vector<ci::Value> matrix;  // kOrder rows of 2 * kOrder
};

// Fills both forms of the data from one generator with a fixed seed, so every run measures
// identical input. The order of the next() calls is part of the data: adding or moving one changes
// all the values drawn after it.
Data make_data() {
    Data d;
    // The state must not start at zero, because shifts and exclusive-ors of zero give zero for
    // ever.
    uint64_t s = 88172645463325252ULL;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    d.cols.resize(6);
    for (int32_t r = 0; r < kRows; ++r) {
        // There are 100,000 draws from 50,000 possible keys, so keys must repeat, which gives the
        // sorts ties to keep in order and UNIQUE duplicates to drop.
        d.a.push_back(static_cast<double>(next() % 50000));
        d.b.push_back(static_cast<double>(r));
        d.f.push_back(static_cast<double>(next() % 50000));
        d.c.push_back("Key" + std::to_string(next() % 50000));
        d.d.push_back("v" + std::to_string(r));
        d.flag.push_back(static_cast<int>(next() % 2));
        d.cols[0].push_back(ci::Value::number(d.a.back()));
        d.cols[1].push_back(ci::Value::number(d.b.back()));
        d.cols[2].push_back(ci::Value::text(d.c.back()));
        d.cols[3].push_back(ci::Value::text(d.d.back()));
        d.cols[4].push_back(ci::Value::boolean(d.flag.back() != 0));
        d.cols[5].push_back(ci::Value::number(d.f.back()));
    }
    for (int32_t i = 0; i < kOrder * kOrder; ++i) {
        // Gives values from -10.00 to 10.00 in steps of 0.01; a remainder of 1500 becomes 15.0 -
        // 10.0 = 5.0.
        d.m1.push_back(static_cast<double>(next() % 2001) / 100.0 - 10.0);
        d.m2.push_back(static_cast<double>(next() % 2001) / 100.0 - 10.0);
    }
    // Only m1 is inverted, so only its diagonal is raised, to between 40 and 60. The index steps
    // by kOrder + 1: row 2 is element 402.
    for (int32_t i = 0; i < kOrder; ++i) d.m1[static_cast<size_t>(i * kOrder + i)] += 50.0;  // well conditioned
    return d;
}

const Data& data() {
    static const Data d = make_data();
    return d;
}

// Maps zero-based sheet coordinates to the prepared data and returns an empty Value for anything
// outside it, including the gap column G (6), where mc is -1.
const ci::CellGetter& getter() {
    static const ci::CellGetter get = [](int32_t col, int32_t row) -> ci::Value {
        const Data& d = data();
        if (col < 6) return row < kRows ? d.cols[static_cast<size_t>(col)][static_cast<size_t>(row)] : ci::Value();
        const int32_t mc = col - 7;  // H is column 7
        if (mc < 0 || mc >= 2 * kOrder || row >= kOrder) return ci::Value();
        // The matrices sit side by side, so mc picks the matrix and mc % kOrder the column within
        // it. Sheet column 207, row 3 gives mc = 200, which is m2[600], the first element of its
        // fourth row.
        const std::vector<double>& m = mc < kOrder ? d.m1 : d.m2;
        return ci::Value::number(m[static_cast<size_t>(row * kOrder + mc % kOrder)]);
    };
    return get;
}

// Evaluates the formula from its text on every iteration, so all the work evaluate_formula does on
// the text counts towards the time.
void run_formula(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        ci::EvalResult r = ci::evaluate_formula(text, getter());
        // Without this check a formula that ended early in an error would pass for a very fast
        // one.
        if (!r.ok || !r.value.is_array()) state.SkipWithError("formula did not give an array");
        benchmark::DoNotOptimize(r);
    }
}

// Formula rows count from 1, so a range ending in this number covers the getter's rows 0 to kRows
// - 1 exactly.
const std::string kN = std::to_string(kRows);

// ---- SORT and SORTBY --------------------------------------------------------------------------

bool folded_less(const std::string& x, const std::string& y) {
    // Compares byte by byte without regard to ASCII case, and puts a prefix before the longer
    // text: "Key12" comes before "key120".
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        // The casts are needed because std::tolower has undefined behaviour for negative values
        // other than EOF, which a plain char can hold.
        const int a = std::tolower(static_cast<unsigned char>(x[i])), b = std::tolower(static_cast<unsigned char>(y[i]));
        if (a != b) return a < b;
    }
    // Texts that differ only in case and have equal length give false both ways, so they count as
    // ties, as std::stable_sort requires of a strict ordering.
    return x.size() < y.size();
}

// Indices sorted stably by the key column, then the two columns copied once.
template <typename Less>
void sort_direct(benchmark::State& state, size_t key_col, size_t other_col, Less less) {
    // The less argument receives two row indices, not two values, so each caller captures the data
    // and looks up its own key column.
    const Data& d = data();
    for (auto _ : state) {
        std::vector<int32_t> idx(kRows);
        std::iota(idx.begin(), idx.end(), 0);
        // Sorting four-byte indices avoids moving Values during the sort, and stability leaves
        // rows with equal keys in their sheet order.
        std::stable_sort(idx.begin(), idx.end(), less);
        std::vector<ci::Value> out;
        out.reserve(2 * static_cast<size_t>(kRows));
        for (int32_t i : idx) {
            // The output is row by row, key and then companion, so each sorted row stays together
            // in one flat vector.
            out.push_back(d.cols[key_col][static_cast<size_t>(i)]);
            out.push_back(d.cols[other_col][static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_sort_numbers_direct(benchmark::State& state) {
    const Data& d = data();
    sort_direct(state, 0, 1, [&d](int32_t x, int32_t y) { return d.a[static_cast<size_t>(x)] < d.a[static_cast<size_t>(y)]; });
}
void BM_sort_numbers_kstv(benchmark::State& state) { run_formula(state, "SORT(A1:B" + kN + ")"); }
// The sort key is the first column of the range itself, so the same direct sort serves as the
// baseline for both SORT and SORTBY.
void BM_sortby_numbers_kstv(benchmark::State& state) { run_formula(state, "SORTBY(A1:B" + kN + ",A1:A" + kN + ")"); }
void BM_sort_texts_direct(benchmark::State& state) {
    const Data& d = data();
    sort_direct(state, 2, 3, [&d](int32_t x, int32_t y) { return folded_less(d.c[static_cast<size_t>(x)], d.c[static_cast<size_t>(y)]); });
}
void BM_sort_texts_kstv(benchmark::State& state) { run_formula(state, "SORT(C1:D" + kN + ")"); }
void BM_sortby_texts_kstv(benchmark::State& state) { run_formula(state, "SORTBY(C1:D" + kN + ",C1:C" + kN + ")"); }

// ---- UNIQUE -------------------------------------------------------------------------------------

void unique_direct(benchmark::State& state, int32_t rows) {
    // Keeps the first occurrence of each key in row order, since insert reports true only for a
    // key not seen before: 5, 3, 5 gives 5, 3. The rows argument takes a prefix of the column, so
    // the small run sees the first 10,000 rows of the same data.
    const Data& d = data();
    for (auto _ : state) {
        std::unordered_set<double> seen;
        std::vector<ci::Value> out;
        for (int32_t r = 0; r < rows; ++r)
            if (seen.insert(d.f[static_cast<size_t>(r)]).second) out.push_back(d.cols[5][static_cast<size_t>(r)]);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_unique_direct(benchmark::State& state) { unique_direct(state, kRows); }
void BM_unique_10k_direct(benchmark::State& state) { unique_direct(state, kSmallRows); }
void BM_unique_kstv(benchmark::State& state) { run_formula(state, "UNIQUE(F1:F" + kN + ")"); }
void BM_unique_10k_kstv(benchmark::State& state) { run_formula(state, "UNIQUE(F1:F" + std::to_string(kSmallRows) + ")"); }
void BM_unique_texts_kstv(benchmark::State& state) { run_formula(state, "UNIQUE(C1:C" + kN + ")"); }
void BM_unique_texts_direct(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        std::unordered_set<std::string> seen;
        std::vector<ci::Value> out;
        for (int32_t r = 0; r < kRows; ++r) {
            // The folded copy serves only as the key; the Value pushed is the original, so the
            // first spelling survives. A fresh string is made for each row because insert may take
            // over its buffer.
            std::string k = d.c[static_cast<size_t>(r)];
            for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (seen.insert(std::move(k)).second) out.push_back(d.cols[2][static_cast<size_t>(r)]);
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- FILTER ---------------------------------------------------------------------------------------

void BM_filter_direct(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        // The number of kept rows is not known beforehand, so the vector grows as it goes and that
        // cost is part of the baseline.
        std::vector<ci::Value> out;
        for (int32_t r = 0; r < kRows; ++r)
            if (d.flag[static_cast<size_t>(r)]) {
                out.push_back(d.cols[0][static_cast<size_t>(r)]);
                out.push_back(d.cols[1][static_cast<size_t>(r)]);
            }
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_filter_kstv(benchmark::State& state) { run_formula(state, "FILTER(A1:B" + kN + ",E1:E" + kN + ")"); }

// ---- MMULT and MINVERSE ----------------------------------------------------------------------------

const std::string kM1 = "H1:GY200", kM2 = "GZ1:OQ200";

void BM_mmult_direct(benchmark::State& state) {
    const Data& d = data();
    const size_t n = kOrder;
    for (auto _ : state) {
        std::vector<double> out(n * n);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                // The sum stays in a local and is stored once per element. The inner loop walks a
                // row of m1 and a column of m2, so the second operand moves n doubles at each
                // step.
                double s = 0;
                for (size_t k = 0; k < n; ++k) s += d.m1[i * n + k] * d.m2[k * n + j];
                out[i * n + j] = s;
            }
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_mmult_kstv(benchmark::State& state) { run_formula(state, "MMULT(" + kM1 + "," + kM2 + ")"); }

// Gauss-Jordan elimination with partial pivoting: every row operation that turns a into the
// identity is applied to inv as well, which starts as the identity and ends as the inverse. It has
// no branch for a zero pivot, so m1 has to be invertible.
void BM_minverse_direct(benchmark::State& state) {
    const Data& d = data();
    const size_t n = kOrder;
    for (auto _ : state) {
        // Elimination overwrites a, so each iteration needs a new copy of m1; that copy is
        // included in the time.
        std::vector<double> a = d.m1, inv(n * n, 0.0);
        for (size_t i = 0; i < n; ++i) inv[i * n + i] = 1;
        for (size_t c = 0; c < n; ++c) {
            // Picks the row at or below c with the largest absolute value in column c, because
            // dividing by a small pivot magnifies rounding errors. Rows above c already served as
            // pivots and must stay in place.
            size_t p = c;
            for (size_t r = c + 1; r < n; ++r)
                if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
            if (p != c)
                for (size_t j = 0; j < n; ++j) {
                    std::swap(a[p * n + j], a[c * n + j]);
                    std::swap(inv[p * n + j], inv[c * n + j]);
                }
            // The pivot is read before the loop because the loop overwrites it with 1. With a row
            // of 4, 8 the saved 4 gives 1, 2; rereading the element would divide the 8 by 1.
            const double v = a[c * n + c];
            for (size_t j = 0; j < n; ++j) {
                a[c * n + j] /= v;
                inv[c * n + j] /= v;
            }
            for (size_t r = 0; r < n; ++r) {
                // The pivot row would otherwise subtract itself and become all zeros, since its
                // own factor is 1.
                if (r == c) continue;
                // Saved for the same reason as the pivot: the element becomes 0 when j reaches c,
                // and the columns after it still need the old factor.
                const double f = a[r * n + c];
                if (f == 0.0) continue;
                for (size_t j = 0; j < n; ++j) {
                    a[r * n + j] -= f * a[c * n + j];
                    inv[r * n + j] -= f * inv[c * n + j];
                }
            }
        }
        benchmark::DoNotOptimize(inv.data());
    }
}
void BM_minverse_kstv(benchmark::State& state) { run_formula(state, "MINVERSE(" + kM1 + ")"); }

#ifdef KSTV_BENCH_EIGEN
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
// The row-major type matches the layout of m1 and m2. The mapped data is copied into owning
// matrices before the loop, so only the product is timed.
void BM_mmult_eigen(benchmark::State& state) {
    const Matrix a = Eigen::Map<const Matrix>(data().m1.data(), kOrder, kOrder);
    const Matrix b = Eigen::Map<const Matrix>(data().m2.data(), kOrder, kOrder);
    for (auto _ : state) {
        // The explicit Matrix type forces the product to be computed here; with auto, c would be
        // an unevaluated Eigen expression.
        Matrix c = a * b;
        benchmark::DoNotOptimize(c.data());
    }
}
void BM_minverse_eigen(benchmark::State& state) {
    const Matrix a = Eigen::Map<const Matrix>(data().m1.data(), kOrder, kOrder);
    for (auto _ : state) {
        Matrix c = a.inverse();
        benchmark::DoNotOptimize(c.data());
    }
}
#endif

}  // namespace

// One set of options for all the benchmarks, so both sides of a ratio run under the same minimum
// time and number of repetitions. Only aggregates are reported, the median among them.
#define KSTV_ARRAY_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true)
KSTV_ARRAY_BENCH(BM_sort_numbers_direct);
KSTV_ARRAY_BENCH(BM_sort_numbers_kstv);
KSTV_ARRAY_BENCH(BM_sortby_numbers_kstv);
KSTV_ARRAY_BENCH(BM_sort_texts_direct);
KSTV_ARRAY_BENCH(BM_sort_texts_kstv);
KSTV_ARRAY_BENCH(BM_sortby_texts_kstv);
KSTV_ARRAY_BENCH(BM_unique_direct);
KSTV_ARRAY_BENCH(BM_unique_kstv);
KSTV_ARRAY_BENCH(BM_unique_10k_kstv);
KSTV_ARRAY_BENCH(BM_unique_10k_direct);
KSTV_ARRAY_BENCH(BM_unique_texts_direct);
KSTV_ARRAY_BENCH(BM_unique_texts_kstv);
KSTV_ARRAY_BENCH(BM_filter_direct);
KSTV_ARRAY_BENCH(BM_filter_kstv);
KSTV_ARRAY_BENCH(BM_mmult_direct);
KSTV_ARRAY_BENCH(BM_mmult_kstv);
KSTV_ARRAY_BENCH(BM_minverse_direct);
KSTV_ARRAY_BENCH(BM_minverse_kstv);
#ifdef KSTV_BENCH_EIGEN
// These two exist only when Eigen is compiled in, and the table rows that name them sit under the
// same condition.
KSTV_ARRAY_BENCH(BM_mmult_eigen);
KSTV_ARRAY_BENCH(BM_minverse_eigen);
#endif

int main(int argc, char** argv) {
    // Fixed allocator thresholds, so that neither side pays page faults the other escapes because
    // glibc moved its mmap threshold after an earlier large free.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // This is 536,870,912 bytes, which still fits the int that mallopt takes; 2048 << 20 would
    // not.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The names must match the registered functions. In the growth row, ten times the rows at
    // linear cost gives about 10, so 15 leaves some room while quadratic growth, near 100, would
    // stand out. The reference rows use 1e9, a limit no real ratio reaches, so they only inform.
    reporter.print_ratios("kstv_compute / direct", {
        {"SORT 100k x 2 numbers vs stable_sort of indices", "BM_sort_numbers_kstv", "BM_sort_numbers_direct", 3.0},
        {"SORTBY 100k x 2 numbers vs stable_sort of indices", "BM_sortby_numbers_kstv", "BM_sort_numbers_direct", 3.0},
        {"SORT 100k x 2 texts vs stable_sort of indices", "BM_sort_texts_kstv", "BM_sort_texts_direct", 3.0},
        {"SORTBY 100k x 2 texts vs stable_sort of indices", "BM_sortby_texts_kstv", "BM_sort_texts_direct", 3.0},
        {"UNIQUE 100k numbers vs unordered_set", "BM_unique_kstv", "BM_unique_direct", 5.0},
        {"UNIQUE 100k texts vs unordered_set", "BM_unique_texts_kstv", "BM_unique_texts_direct", 5.0},
        {"UNIQUE 100k rows vs UNIQUE 10k rows", "BM_unique_kstv", "BM_unique_10k_kstv", 15.0},
        {"(reference) unordered_set 100k rows vs 10k rows", "BM_unique_direct", "BM_unique_10k_direct", 1e9},
        {"FILTER 100k x 2 vs a copy loop", "BM_filter_kstv", "BM_filter_direct", 2.0},
        {"MMULT 200 x 200 vs a plain double loop", "BM_mmult_kstv", "BM_mmult_direct", 2.0},
        {"MINVERSE 200 x 200 vs a plain double loop", "BM_minverse_kstv", "BM_minverse_direct", 2.0},
#ifdef KSTV_BENCH_EIGEN
        {"(reference) MMULT 200 x 200 vs Eigen", "BM_mmult_kstv", "BM_mmult_eigen", 1e9},
        {"(reference) MINVERSE 200 x 200 vs Eigen", "BM_minverse_kstv", "BM_minverse_eigen", 1e9},
#endif
    });
    benchmark::Shutdown();
    // The status is 0 whatever the ratios are, so a missed target shows only in the printed table.
    return 0;
}
