// Speed of the criteria and lookup functions over 100,000 rows, each figure a ratio against a
// plain C++ loop over vectors making the same comparisons in the same run:
//   1. SUMIFS and COUNTIFS with two criteria (a text and a number);
//   2. 1000 exact XLOOKUP and 1000 exact VLOOKUP calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine.hpp"
#include "../support/best_seconds.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRows = 100000;
constexpr int kLookups = 1000;

// Best of three runs.
double best_seconds(const std::function<void()>& fn) { return kstv::bench::best_seconds(fn, 3); }

// Column A a region text, B a number 0..99, C an id 1..kRows, D a value.
struct Data {
    // Parallel vectors: index r is the same row in each. cells holds the same data as engine
    // values, its index being the zero-based sheet column (0 is A, 3 is D).
    std::vector<std::string> region;
    std::vector<double> score, id, value;
    std::vector<ci::Value> cells[4];
};

Data make_data() {
    static const char* const regions[] = {"north", "south", "east", "west", "centre"};
    Data d;
    for (int32_t r = 0; r < kRows; ++r) {
        // Both patterns depend on r alone, and the region index always equals score % 5. "west"
        // (index 3) therefore gets scores 3, 8 ... 98; half of them are 50 or more, so 10 rows in
        // every 100 match both criteria, 10,000 in all.
        d.region.push_back(regions[(r * 7) % 5]);
        d.score.push_back((r * 37) % 100);
        d.id.push_back(r + 1);
        // Multiples of 0.5 from 0 to 499.5 add up exactly in a double, so the totals can be
        // compared with != whatever the order of addition.
        d.value.push_back(r % 1000 * 0.5);
        d.cells[0].push_back(ci::Value::text(d.region.back()));
        d.cells[1].push_back(ci::Value::number(d.score.back()));
        d.cells[2].push_back(ci::Value::number(d.id.back()));
        d.cells[3].push_back(ci::Value::number(d.value.back()));
    }
    return d;
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
    // Equal lengths must be settled first, since the loop indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

double eval(const std::string& text, const ci::CellGetter& get) {
    return ci::evaluate_formula(text, get).value.scalar().num;
}

// Takes both times in seconds. The target is only printed and does not affect the exit code.
void report(const char* what, double engine, double plain) {
    std::printf("%s: %.1fx the plain loop (target <= 10x)\n", what, engine / plain);
    std::printf("  engine %.2f ms, plain %.2f ms\n", engine * 1e3, plain * 1e3);
}

}  // namespace

int main(int, char**) {
    const Data d = make_data();
    // Zero-based, so A1 is (0, 0); outside the data it gives a default Value. The plain loops read
    // through it too, which puts the cost of copying a cell on both sides of each ratio. It holds
    // d by reference, so d must outlive it.
    const ci::CellGetter get = [&d](int32_t col, int32_t row) {
        if (col < 0 || col > 3 || row < 0 || row >= kRows) return ci::Value();
        return d.cells[col][static_cast<size_t>(row)];
    };
    const std::string rows = std::to_string(kRows);

    // 1. Two-criteria aggregation.
    const std::string sumifs = "SUMIFS(D1:D" + rows + ",A1:A" + rows + ",\"West\",B1:B" + rows + ",\">=50\")";
    const std::string countifs = "COUNTIFS(A1:A" + rows + ",\"West\",B1:B" + rows + ",\">=50\")";
    double check_engine = 0, check_plain = 0;
    const double e_sum = best_seconds([&] { check_engine = eval(sumifs, get); });
    const double p_sum = best_seconds([&] {
        double s = 0;
        for (int32_t r = 0; r < kRows; ++r) {
            const ci::Value a = get(0, r), b = get(1, r), v = get(3, r);
            // The stored text is "west" and the criterion "West", so an exact comparison would
            // match no row.
            if (same_text_ignoring_case(a.str, "West") && b.num >= 50) s += v.num;
        }
        check_plain = s;
        benchmark::DoNotOptimize(s);
    });
    if (check_engine != check_plain) std::printf("  SUMIFS mismatch: %g vs %g\n", check_engine, check_plain);
    report("SUMIFS, two criteria over 100k rows", e_sum, p_sum);
    const double e_count = best_seconds([&] { check_engine = eval(countifs, get); });
    const double p_count = best_seconds([&] {
        double n = 0;
        for (int32_t r = 0; r < kRows; ++r) {
            const ci::Value a = get(0, r), b = get(1, r);
            if (same_text_ignoring_case(a.str, "West") && b.num >= 50) ++n;
        }
        check_plain = n;
        benchmark::DoNotOptimize(n);
    });
    if (check_engine != check_plain) std::printf("  COUNTIFS mismatch: %g vs %g\n", check_engine, check_plain);
    report("COUNTIFS, two criteria over 100k rows", e_count, p_count);

    // 2. Exact lookups of ids spread over the column.
    std::vector<int32_t> keys;
    // 7919 shares no factor with 100,000, so the 1000 keys are distinct, and each lies in 1..kRows
    // and is found. For example, i = 13 gives 102,947 % 100,000 + 1 = 2948.
    for (int i = 0; i < kLookups; ++i) keys.push_back(1 + static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kRows));
    auto plain_lookups = [&] {
        double s = 0;
        for (int32_t key : keys)
            for (int32_t r = 0; r < kRows; ++r) {
                // Ids ascend from 1, so key 2948 is found at r = 2947 after 2948 reads.
                const ci::Value v = get(2, r);
                if (v.num == key) {
                    s += get(3, r).num;
                    break;
                }
            }
        benchmark::DoNotOptimize(s);
        return s;
    };
    // Timed once: both passes of the loop below use this time and the sum left in check_plain.
    const double p_look = best_seconds([&] { check_plain = plain_lookups(); });
    for (const char* fn : {"XLOOKUP", "VLOOKUP"}) {
        const bool x = fn[0] == 'X';
        const double e_look = best_seconds([&] {
            double s = 0;
            for (int32_t key : keys) {
                // Each key makes its own formula text, and building it is part of the measured
                // time.
                const std::string k = std::to_string(key);
                s += eval(x ? "XLOOKUP(" + k + ",C1:C" + rows + ",D1:D" + rows + ")"
                            : "VLOOKUP(" + k + ",C1:D" + rows + ",2,FALSE)",
                          get);
            }
            check_engine = s;
        });
        if (check_engine != check_plain) std::printf("  %s mismatch: %g vs %g\n", fn, check_engine, check_plain);
        report(x ? "1000 exact XLOOKUP into 100k rows" : "1000 exact VLOOKUP into 100k rows", e_look, p_look);
    }
    return 0;
}
