// IRR and XIRR over 10000 flows read from a sheet's cells, against a plain Newton loop over a
// std::vector making the same number of sum-and-slope evaluations (and the same plain sums the
// searches add to accept and check their rate), in the same run. The engine's side enters the
// formula into a cell of the sheet, as a user does, and reads the result back. Prints the ratios
// (target within 1.5x), and for context the time the engine takes to read the same cells through
// COUNT.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../support/median_ratios.hpp"
#include "kstv_compute.h"

namespace {

constexpr int32_t kFlows = 10000;

// Column A: IRR's flows, column B: dates a week apart, column C: XIRR's flows. Both series
// have their rate above the default guess of 0.1 (about 0.165 a period, 0.3 a year), so Newton
// climbs to it from the guess.
struct Data {
    std::vector<double> flows, dates, dated_flows;
    kstv_sheet* sheet = nullptr;
};

const Data& data() {
    static const Data d = [] {
        Data out;
        for (int32_t i = 0; i < kFlows; ++i) {
            out.flows.push_back(i == 0 ? -400.0 : 60.0 + i % 13);
            out.dates.push_back(45000.0 + 7.0 * i);
            out.dated_flows.push_back(i == 0 ? -13000.0 : 60.0 + i % 13);
        }
        out.sheet = kstv_sheet_create();
        kstv_sheet_begin_bulk(out.sheet);
        char text[64];
        for (int32_t i = 0; i < kFlows; ++i) {
            const double row[3] = {out.flows[static_cast<size_t>(i)], out.dates[static_cast<size_t>(i)],
                                   out.dated_flows[static_cast<size_t>(i)]};
            for (int32_t c = 0; c < 3; ++c) {
                std::snprintf(text, sizeof text, "%.17g", row[c]);
                kstv_sheet_set_cell(out.sheet, c, i, text, nullptr);
            }
        }
        kstv_sheet_end_bulk(out.sheet);
        return out;
    }();
    return d;
}

// Enters the formula into E1 (two spellings in turn, so that each call is a new edit) and reads
// its result.
double evaluate_in_sheet(const std::string& formula) {
    static int flip = 0;
    const std::string text = "=" + formula + (++flip % 2 ? "" : "+0");
    kstv_sheet_set_cell(data().sheet, 4, 0, text.c_str(), nullptr);
    return kstv_sheet_cell_number(data().sheet, 4, 0);
}

// Newton from 0.1 to a step below 1e-10, then the plain sums the search spends on acceptance
// and on the final check (residual twice, size of the flows once).
template <class SumSlope, class Sum, class Size>
double plain_newton(SumSlope sum_slope, Sum sum, Size size) {
    double r = 0.1;
    for (int i = 0; i < 100; ++i) {
        double d = 0;
        const double f = sum_slope(r, d);
        const double next = r - f / d;
        const bool done = std::fabs(next - r) < 1e-10;
        r = next;
        if (done) break;
    }
    benchmark::DoNotOptimize(sum(r));
    benchmark::DoNotOptimize(sum(r));
    benchmark::DoNotOptimize(size(r));
    return r;
}

double plain_irr() {
    const std::vector<double>& v = data().flows;
    const auto sum_slope = [&](double r, double& slope) {
        const double q = 1 / (1 + r);
        double s = 0, d = 0, disc = 1;
        for (size_t k = 0; k < v.size(); ++k) {
            const double term = v[k] * disc;
            s += term;
            d -= static_cast<double>(k) * term * q;
            disc *= q;
        }
        slope = d;
        return s;
    };
    const auto sum = [&](double r) {
        const double q = 1 / (1 + r);
        double s = 0, disc = 1;
        for (double x : v) {
            s += x * disc;
            disc *= q;
        }
        return s;
    };
    const auto size = [&](double r) {
        const double q = 1 / (1 + r);
        double s = 0, disc = 1;
        for (double x : v) {
            s += std::fabs(x) * disc;
            disc *= q;
        }
        return s;
    };
    return plain_newton(sum_slope, sum, size);
}

double plain_xirr() {
    const std::vector<double>& v = data().dated_flows;
    std::vector<double> t;
    t.reserve(v.size());
    for (double d : data().dates) t.push_back((d - data().dates[0]) / 365);
    const auto sum_slope = [&](double r, double& slope) {
        double s = 0, d = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const double term = v[i] / std::pow(1 + r, t[i]);
            s += term;
            d -= t[i] * term / (1 + r);
        }
        slope = d;
        return s;
    };
    const auto sum = [&](double r) {
        double s = 0;
        for (size_t i = 0; i < v.size(); ++i) s += v[i] / std::pow(1 + r, t[i]);
        return s;
    };
    const auto size = [&](double r) {
        double s = 0;
        for (size_t i = 0; i < v.size(); ++i) s += std::fabs(v[i]) / std::pow(1 + r, t[i]);
        return s;
    };
    return plain_newton(sum_slope, sum, size);
}

const std::string kIrr = "IRR(A1:A10000)";
const std::string kXirr = "XIRR(C1:C10000,B1:B10000)";

void BM_irr_engine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_in_sheet(kIrr));
}

void BM_irr_plain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_irr());
}

// Reading the same 10000 cells once, for context: the share of the engine's time that is not the
// search at all.
void BM_read_engine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_in_sheet("COUNT(A1:A10000)"));
}

void BM_xirr_engine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_in_sheet(kXirr));
}

void BM_xirr_plain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plain_xirr());
}

}  // namespace

BENCHMARK(BM_irr_engine)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_irr_plain)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_read_engine)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_xirr_engine)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_xirr_plain)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    const double irr = evaluate_in_sheet(kIrr), xirr = evaluate_in_sheet(kXirr);
    std::printf("IRR %.12g (plain %.12g), XIRR %.12g (plain %.12g)\n", irr, plain_irr(), xirr, plain_xirr());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("engine / plain loop", {
        {"IRR over 10000 flows from cells", "BM_irr_engine", "BM_irr_plain", 1.5},
        {"XIRR over 10000 flows and dates from cells", "BM_xirr_engine", "BM_xirr_plain", 1.5},
    });
    reporter.print_ratios("reading 10000 cells (COUNT) / plain IRR, for context", {
        {"COUNT over the IRR's cells", "BM_read_engine", "BM_irr_plain", 1.5},
    });
    return 0;
}
