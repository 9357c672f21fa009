// FORECAST.ETS on 100000 points whose season of 12 is left to detection, against its bare
// work written over a std::vector in the same run: 233 smoothing passes plus the 511-lag
// autocorrelation of the series. Prints the ratio (target within 1.5x).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine.hpp"
#include "../support/best_seconds.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;
// The cell ranges in the formulas below spell this number out and must change with it.
constexpr int32_t kPoints = 100000;

// Best of three runs.
double best_seconds(const std::function<void()>& fn) { return kstv::bench::best_seconds(fn, 3); }

// A rising line, a sine of period 12 and a small repeatable offset between 0 and 0.6. The product
// i * 7919 peaks near 792 million here, within int32_t; it would overflow from about i = 271182.
double series_value(int32_t i) { return 50 + 0.01 * i + 5 * std::sin(2 * M_PI * i / 12) + ((i * 7919) % 13) * 0.05; }

// Writes to a volatile must be carried out, so the compiler cannot drop the work that leads to
// them.
volatile double sink = 0;

// The bare work: residual autocorrelation over 511 lags and 233 smoothing passes.
void baseline(const std::vector<double>& y) {
    const size_t n = y.size();
    double acc = 0;
    // Lags 2 to 512 inclusive make the 511 lags.
    for (size_t k = 2; k <= 512; ++k) {
        double s = 0;
        for (size_t i = k; i < n; ++i) s += y[i] * y[i - k];
        acc += s;
    }
    std::vector<double> season(12, 0.0);
    for (int fit = 0; fit < 233; ++fit) {
        // Alpha runs from 0.1 to 0.1 + 232 * 0.003 = 0.796, so each pass computes something
        // different and stays below 1.
        const double alpha = 0.1 + fit * 0.003, beta = 0.1, gamma = 0.2;
        std::fill(season.begin(), season.end(), 0.0);
        double l = y[0], b = 0, e = 0;
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            // The one-step forecast uses the state from before this point, so its error is taken
            // before any update.
            const double f = l + b + season[j];
            e += (y[i] - f) * (y[i] - f);
            // The order of updates matters: the level needs the old seasonal term, the seasonal
            // term needs the new level, and the trend needs both the new level and the old l. That
            // is why l is overwritten last.
            const double level = alpha * (y[i] - season[j]) + (1 - alpha) * (l + b);
            season[j] = gamma * (y[i] - level) + (1 - gamma) * season[j];
            b = beta * (level - l) + (1 - beta) * b;
            l = level;
            if (++j == 12) j = 0;
        }
        acc += e;
    }
    sink = acc;
}

}  // namespace

int main(int, char**) {
    std::vector<double> y(kPoints);
    for (int32_t i = 0; i < kPoints; ++i) y[i] = series_value(i);
    // Column A returns the series and any other column the row number from 1, so B is an evenly
    // spaced timeline of 1 to 100000.
    const ci::CellGetter cells = [&](int32_t col, int32_t row) {
        if (row >= kPoints) return ci::Value();
        return ci::Value::number(col == 0 ? y[row] : static_cast<double>(row + 1));
    };
    // The target 100010 lies ten steps past the end of the timeline. The final 1 leaves the season
    // to detection.
    const std::string formula = "FORECAST.ETS(100010,A1:A100000,B1:B100000,1)";
    double result = 0;
    const double engine = best_seconds([&] {
        const ci::EvalResult r = ci::evaluate_formula(formula, cells);
        result = r.value.num;
    });
    const double plain = best_seconds([&] { baseline(y); });
    // Timed for context only: it is printed as a part of the engine's time and is not subtracted
    // from the ratio.
    const double reading = best_seconds([&] {
        sink = ci::evaluate_formula("FORECAST.ETS.STAT(A1:A100000,B1:B100000,8)", cells).value.num;
    });
    std::printf("FORECAST.ETS on %d points (season detected) against 233 plain fits + 511-lag autocorrelation: "
                "%.2fx (target <= 1.5x)\n",
                kPoints, engine / plain);
    std::printf("  engine %.1f ms (of which reading and the regular series %.1f ms), plain %.1f ms, forecast %.6g\n",
                engine * 1e3, reading * 1e3, plain * 1e3, result);
    return 0;
}
