// Speed of recalculation after one edit, each figure a ratio against a baseline measured in the
// same run (the engine's best of several edits of the same cell; the first edit after loading,
// which finds the order the later ones keep, is printed beside it):
//   1. a 100k-cell chain (A1 =1, A(n) =A(n-1)+1) against a plain C++ loop doing the additions;
//   2. a 100k-cell fan-out (each =$A$1+n) against the same loop shape;
//   3. =SUM(A:A) over a column holding 1000 numbers against =SUM(A1:A1000), with the numbers
//      together at the top and spread over the column's whole height;
//   4. =SUM(A1:A1000000) over a million numbers against summing a std::vector<double> of them;
//   5. whole-column array formulas (=SUM(A:A*2), SUMPRODUCT, MAP, BYROW, SCAN, DROP, TOCOL) over
//      1000 rows against the same formula over A1:A1000, one edit re-evaluating each;
//   6. the same for the reordering, reshaping, joining and grouping functions (SORT, UNIQUE,
//      FILTER, CHOOSEROWS, stacks, MMULT, TEXTJOIN, GROUPBY, BYCOL, ...) and the functions of one
//      value (IF, ISBLANK) and of lists (SLOPE, LOOKUP, COUNTBLANK), fewer edits each. A
//      stack of whole columns passes the result limit, so the stacks read 400,000-row columns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kstv_compute.h"
#include "../support/best_seconds.hpp"
#include "../support/load_average.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using kstv::bench::best_seconds;

void set(kstv_sheet* s, int32_t col, int32_t row, const std::string& text) {
    kstv_sheet_set_cell(s, col, row, text.c_str(), nullptr);
}

// Each pair's whole-column formula against its used-rows form, set in turn into column `col` of
// row 1: the time of `edits` edits of A1, best of `rounds` interleaved rounds each.
template <std::size_t N>
void compare_pairs(kstv_sheet* s, int32_t col, const char* const (&pairs)[N][2], int edits, int rounds) {
    for (const auto& p : pairs) {
        double times[2] = {1e300, 1e300};
        double results[2] = {0, 0};
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                set(s, col, 0, p[k]);
                times[k] = std::min(times[k], best_seconds(1, [&] {
                                        for (int i = 0; i < edits; ++i) set(s, 0, 0, std::to_string(i % 97));
                                    }));
                results[k] = kstv_sheet_cell_number(s, col, 0);
            }
        if (results[0] != results[1]) std::printf("%s gave %.17g, %s %.17g\n", p[0], results[0], p[1], results[1]);
        const double ratio = times[0] / times[1];
        std::printf("%s against %s: %.2fx the time (target <= 2x) %s; %.1f us against %.1f us per edit\n", p[0] + 1,
                    p[1] + 1, ratio, ratio <= 2 ? "ok" : "OVER", times[0] / edits * 1e6, times[1] / edits * 1e6);
    }
}

constexpr int kCells = 100000;

// The additions of the chain and of the fan-out, kept in memory like the cells.
double plain_chain(std::vector<double>& v, double first) {
    v[0] = first;
    for (size_t i = 1; i < v.size(); ++i) v[i] = v[i - 1] + 1;
    return v.back();
}

double plain_fan(std::vector<double>& v, double a) {
    for (size_t i = 0; i < v.size(); ++i) v[i] = a + static_cast<double>(i + 1);
    return v.back();
}

void report(const char* what, double first, double engine, double plain, int cells, double target) {
    std::printf("%s: %.1f ns per dependent cell, plain C++ %.2f ns: %.0fx slower (target <= %.0fx); the first "
                "edit after loading %.1f ns\n",
                what, engine / cells * 1e9, plain / cells * 1e9, engine / plain, target, first / cells * 1e9);
}

}  // namespace

int main(int, char**) {
    std::printf("load average at start %.1f\n", kstv::bench::load_average());
    std::vector<double> values(kCells);

    // 1. Chain.
    kstv_sheet* chain = kstv_sheet_create();
    kstv_sheet_begin_bulk(chain);
    set(chain, 0, 0, "=1");
    for (int r = 1; r < kCells; ++r) set(chain, 0, r, "=A" + std::to_string(r) + "+1");
    kstv_sheet_end_bulk(chain);
    // The first edit walks the dependency graph; later edits of the same cell replay its order.
    int flip = 0;
    const double chain_first = best_seconds(1, [&] { set(chain, 0, 0, ++flip % 2 ? "=2" : "=1"); });
    const double chain_engine = best_seconds(9, [&] { set(chain, 0, 0, ++flip % 2 ? "=2" : "=1"); });
    const double chain_plain = best_seconds(20, [&] {
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(plain_chain(values, i));
    }) / 100;
    report("100k-cell chain after one edit", chain_first, chain_engine, chain_plain, kCells, 20);
    kstv_sheet_destroy(chain);

    // 2. Fan-out.
    kstv_sheet* fan = kstv_sheet_create();
    kstv_sheet_begin_bulk(fan);
    set(fan, 0, 0, "1");
    for (int r = 0; r < kCells; ++r) set(fan, 1, r, "=$A$1+" + std::to_string(r + 1));
    kstv_sheet_end_bulk(fan);
    const double fan_first = best_seconds(1, [&] { set(fan, 0, 0, std::to_string(++flip)); });
    const double fan_engine = best_seconds(9, [&] { set(fan, 0, 0, std::to_string(++flip)); });
    const double fan_plain = best_seconds(20, [&] {
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(plain_fan(values, i));
    }) / 100;
    report("100k-cell fan-out after one edit", fan_first, fan_engine, fan_plain, kCells, 20);
    kstv_sheet_destroy(fan);

    // 3. Whole column against the block it holds.
    for (int spread : {1, 1000}) {
        kstv_sheet* s = kstv_sheet_create();
        kstv_sheet_begin_bulk(s);
        for (int i = 0; i < 1000; ++i) set(s, 0, i * spread, std::to_string(i));
        const std::string block = "=SUM(A1:A" + std::to_string(999 * spread + 1) + ")";
        set(s, 1, 0, "=SUM(A:A)");
        kstv_sheet_end_bulk(s);
        const int edits = 200;
        const double column = best_seconds(5, [&] {
            for (int i = 0; i < edits; ++i) set(s, 0, 0, std::to_string(i));
        });
        set(s, 1, 0, block);
        const double range = best_seconds(5, [&] {
            for (int i = 0; i < edits; ++i) set(s, 0, 0, std::to_string(i));
        });
        std::printf("=SUM(A:A) over 1000 numbers %s against %s: %.2fx the time (target <= 2x); %.1f us against "
                    "%.1f us per edit\n",
                    spread == 1 ? "at the top" : "spread over the column", block.c_str() + 1, column / range,
                    column / edits * 1e6, range / edits * 1e6);
        kstv_sheet_destroy(s);
    }

    // 4. A million-cell range read by an aggregate.
    {
        constexpr int kMillion = 1000000;
        kstv_sheet* s = kstv_sheet_create();
        std::vector<double> column(kMillion);
        kstv_sheet_begin_bulk(s);
        for (int i = 0; i < kMillion; ++i) {
            column[static_cast<size_t>(i)] = static_cast<double>(int64_t{i} * 7919 % 100003) * 0.25;
            set(s, 0, i, std::to_string(column[static_cast<size_t>(i)]));
        }
        kstv_sheet_end_bulk(s);
        int flip2 = 0;
        const double engine = best_seconds(7, [&] {
            set(s, 1, 0, ++flip2 % 2 ? "=SUM(A1:A1000000)" : "=SUM(A1:A1000000)+0");
        });
        const double plain = best_seconds(20, [&] {
            double sum = 0;
            for (double v : column) sum += v;
            benchmark::DoNotOptimize(sum);
        });
        double expected = 0;
        for (double v : column) expected += v;
        if (kstv_sheet_cell_number(s, 1, 0) != expected)
            std::printf("=SUM(A1:A1000000) gave %.17g, the vector %.17g\n", kstv_sheet_cell_number(s, 1, 0), expected);
        std::printf("=SUM(A1:A1000000) over numbers against a std::vector<double> sum: %.1fx (target <= 2x); %.2f ms "
                    "against %.2f ms\n",
                    engine / plain, engine * 1e3, plain * 1e3);
        kstv_sheet_destroy(s);
    }
    // 5. Whole-column array formulas against the used rows written out.
    {
        kstv_sheet* s = kstv_sheet_create();
        kstv_sheet_begin_bulk(s);
        for (int i = 0; i < 1000; ++i) {
            set(s, 0, i, std::to_string(i % 97));
            set(s, 1, i, std::to_string(i % 13 + 0.5));
        }
        kstv_sheet_end_bulk(s);
        const char* const pairs[][2] = {
            {"=SUM(A:A*2)", "=SUM(A1:A1000*2)"},
            {"=SUMPRODUCT(A:A*B:B)", "=SUMPRODUCT(A1:A1000*B1:B1000)"},
            {"=SUM(MAP(A:A,LAMBDA(x,x*2)))", "=SUM(MAP(A1:A1000,LAMBDA(x,x*2)))"},
            {"=SUM(BYROW(A:B,LAMBDA(r,SUM(r))))", "=SUM(BYROW(A1:B1000,LAMBDA(r,SUM(r))))"},
            {"=REDUCE(0,A:A,LAMBDA(a,v,a+v))", "=REDUCE(0,A1:A1000,LAMBDA(a,v,a+v))"},
            {"=SUM(DROP(A:A,2))+SUM(TOCOL(A:B))", "=SUM(DROP(A1:A1000,2))+SUM(TOCOL(A1:B1000))"},
        };
        compare_pairs(s, 3, pairs, 20, 5);
        kstv_sheet_destroy(s);
    }
    // 6. Whole columns through the functions that reorder, reshape, join and group them.
    {
        kstv_sheet* s = kstv_sheet_create();
        kstv_sheet_begin_bulk(s);
        for (int i = 0; i < 1000; ++i) {
            set(s, 0, i, std::to_string(i % 97));
            set(s, 1, i, std::to_string(i % 13 + 0.5));
            set(s, 2, i, "k" + std::to_string(i % 7));
        }
        kstv_sheet_end_bulk(s);
        const char* const pairs[][2] = {
            {"=SUM(TAKE(SORT(A:A,1,-1),10))", "=SUM(TAKE(SORT(A1:A1000,1,-1),10))"},
            {"=SUM(TAKE(SORT(A:B,2),-10))", "=SUM(TAKE(SORT(A1:B1000,2),-10))"},
            {"=SUM(TAKE(SORTBY(A:A,B:B,-1),10))", "=SUM(TAKE(SORTBY(A1:A1000,B1:B1000,-1),10))"},
            {"=COUNT(UNIQUE(A:A))", "=COUNT(UNIQUE(A1:A1000))"},
            {"=SUM(FILTER(A:A,B:B>5))", "=SUM(FILTER(A1:A1000,B1:B1000>5))"},
            {"=SUM(CHOOSEROWS(A:B,SEQUENCE(100)))", "=SUM(CHOOSEROWS(A1:B1000,SEQUENCE(100)))"},
            {"=SUM(CHOOSECOLS(A:B,2))", "=SUM(CHOOSECOLS(A1:B1000,2))"},
            {"=SUM(VSTACK(A1:A400000,B1:B400000))", "=SUM(VSTACK(A1:A1000,B1:B1000))"},
            {"=SUM(HSTACK(A1:A400000,B1:B400000))", "=SUM(HSTACK(A1:A1000,B1:B1000))"},
            {"=SUM(EXPAND(A1:B400000,,3,1))", "=SUM(EXPAND(A1:B1000,,3,1))+400000-1000"},
            {"=SUM(MMULT(A1:B400000,{1;2}))", "=SUM(MMULT(A1:B1000,{1;2}))"},
            {"=LEN(TEXTJOIN(\",\",TRUE,A:A))+LEN(CONCAT(B:B))", "=LEN(TEXTJOIN(\",\",TRUE,A1:A1000))+LEN(CONCAT(B1:B1000))"},
            {"=SUM(GROUPBY(C:C,A:A,SUM,0,0))", "=SUM(GROUPBY(C1:C1000,A1:A1000,SUM,0,0))"},
            {"=SUM(BYCOL(A:B,LAMBDA(c,SUM(c))))", "=SUM(BYCOL(A1:B1000,LAMBDA(c,SUM(c))))"},
            {"=SUM(TOROW(A:A,1))+SUM(TRIMRANGE(A:B))", "=SUM(TOROW(A1:A1000,1))+SUM(TRIMRANGE(A1:B1000))"},
            {"=SUM(TRANSPOSE(A:A))", "=SUM(TRANSPOSE(A1:A1000))"},
            {"=SUM(SORT(A:B,2))", "=SUM(SORT(A1:B1000,2))"},
            {"=SUM(TOROW(A:A))+SUM(TAKE(TOROW(A:B),,10))", "=SUM(TOROW(A1:A1000))+SUM(TAKE(TOROW(A1:B1000),,10))"},
            {"=SUM(VSTACK(A1:A400000,B1:B1000))", "=SUM(VSTACK(A1:A1000,B1:B1000))"},
            {"=IF(A:A>5,1,0)+ISBLANK(A:A)+COUNTA(A:A*1)-1047576", "=IF(A1:A1000>5,1,0)+ISBLANK(A1:A1000)+COUNTA(A1:A1000*1)"},
            {"=SLOPE(A:A,B:B)*(COUNTBLANK(A:A)=1047576)", "=SLOPE(A1:A1000,B1:B1000)*(COUNTBLANK(A1:A1000)=0)"},
            {"=LOOKUP(50,A:A)", "=LOOKUP(50,A1:A1000)"},
        };
        compare_pairs(s, 4, pairs, 2, 3);
        kstv_sheet_destroy(s);
    }
    std::printf("load average at end %.1f\n", kstv::bench::load_average());
    return 0;
}
