// FORECAST.ETS, FORECAST.ETS.CONFINT, FORECAST.ETS.SEASONALITY and FORECAST.ETS.STAT: the
// values and timeline become a regular series (sorted, duplicate times aggregated, the step
// found, gaps completed from the originally filled points), then the smoothing model is fitted.
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/value_lists.hpp"
#include "kernels/exponential_smoothing.hpp"
#include "kernels/normal_quantile.hpp"

namespace kestova::compute::internal {

namespace {

// Turns paired values and times into an evenly spaced series, fits a smoothing model and returns a
// forecast, an interval half-width, a season length or a statistic. One handler serves all four
// functions: the name selects a Kind, which decides the argument layout and how far the work goes.
// The step statistic and season detection return before fitting. Otherwise the initial state, the
// parameter search and a last error pass run in that order on one EtsFit, which points into the
// series and needs it alive.
constexpr int64_t kMaxGrid = 100000;

enum Kind { kForecast = 0, kConfint = 1, kSeasonality = 2, kStat = 3 };

// An optional argument: the default when absent or empty; false with the failure in `err`.
bool ets_arg_number(Engine& e, const Args& args, size_t i, double fallback, double& out, Value& err) {
    if (i >= args.size()) {
        out = fallback;
        return true;
    }
    Value v = e.eval_arg(args[i]);
    if (v.is_error()) {
        err = std::move(v);
        return false;
    }
    if (v.is_empty()) {
        out = fallback;
        return true;
    }
    double x = 0;
    // An error value was passed on unchanged above; a value that cannot be converted becomes
    // #VALUE! here.
    if (!to_number(v, x)) {
        err = Value::error("#VALUE!");
        return false;
    }
    out = x;
    return true;
}

// One finite time with its value. When valid is false, v is just a placeholder 0 and must not be
// aggregated, but the time still counts towards the step and the span.
struct Observation {
    double t;
    double v;
    bool valid;
};

// Reduces the values that share one time to a single number. The list must not be empty, since the
// mean would divide by zero and the median, maximum and minimum would read outside it. Code 5 also
// sorts the caller's vector in place. Codes 0 and 1 fall through to the mean.
double aggregate(int32_t code, std::vector<double>& values) {
    switch (code) {
        case 2:
        case 3: return static_cast<double>(values.size());
        case 4: return *std::max_element(values.begin(), values.end());
        case 5: {
            std::sort(values.begin(), values.end());
            const size_t n = values.size();
            // For 1, 3, 4, 10 the two middle values give (3 + 4) / 2 = 3.5.
            return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        }
        case 6: return *std::min_element(values.begin(), values.end());
        case 7: {
            double s = 0;
            for (double v : values) s += v;
            return s;
        }
        default: {
            double s = 0;
            for (double v : values) s += v;
            return s / static_cast<double>(values.size());
        }
    }
}

// Here y[i] belongs to the time t_first + i * step. After a step-only run y is still empty.
struct RegularSeries {
    std::vector<double> y;
    double t_first = 0;
    double step = 0;
};

// The regular series; kind 3 with statistic 8 stops after the step (`step_only`). False with
// the failure in `fail`.
bool ets_regular_series(const std::vector<Value>& values, const std::vector<Value>& timeline, int32_t aggregation,
                        bool completion, int kind, double target, bool step_only, RegularSeries& out,
                        Value& fail) {
    // Set in advance, so each plain "return false" below reports #NUM!.
    fail = Value::error("#NUM!");
    std::vector<Observation> obs;
    // Indexes values by timeline position, which relies on the caller having checked that both
    // lists have the same length.
    for (size_t i = 0; i < timeline.size(); ++i) {
        if (!timeline[i].is_number() || !std::isfinite(timeline[i].num)) continue;
        const bool valid = values[i].is_number() && std::isfinite(values[i].num);
        obs.push_back({timeline[i].num, valid ? values[i].num : 0.0, valid});
    }
    if (obs.size() < 2) return false;
    // Stability keeps values with equal times in input order, so their sums are added in that
    // order.
    std::stable_sort(obs.begin(), obs.end(), [](const Observation& a, const Observation& b) { return a.t < b.t; });
    struct Unique {
        double t;
        double value;
        bool has_value;
    };
    std::vector<Unique> unique;
    std::vector<double> run;
    for (size_t i = 0; i < obs.size();) {
        size_t j = i;
        run.clear();
        // The first comparison is of obs[i] with itself and the times are finite, so j moves on at
        // least once and the outer loop ends.
        while (j < obs.size() && obs[j].t == obs[i].t) {
            if (obs[j].valid) run.push_back(obs[j].v);
            ++j;
        }
        unique.push_back({obs[i].t, run.empty() ? 0.0 : aggregate(aggregation, run), !run.empty()});
        i = j;
    }
    if (unique.size() < 2) return false;
    double step = positive_infinity();
    // The smallest gap becomes the step: times 1, 2, 4 give step 1, span 3 and four slots, of
    // which the one for time 3 is empty.
    for (size_t i = 1; i < unique.size(); ++i) step = std::min(step, unique[i].t - unique[i - 1].t);
    if (!(step > 0)) return false;
    const double tol = step * 1e-6;
    const double t_first = unique.front().t;
    const double span = (unique.back().t - t_first) / step;
    // Checked before rounding, so a huge ratio never reaches the integer conversion.
    if (!(span <= static_cast<double>(kMaxGrid))) return false;
    // Both ends count, hence the + 1. A span of exactly kMaxGrid passes the test above and is
    // turned away by the next line.
    const int64_t n = std::llround(span) + 1;
    if (n < 2 || n > kMaxGrid) return false;
    if ((kind == kForecast || kind == kConfint) && target < t_first - tol) return false;
    std::vector<double> y(static_cast<size_t>(n), 0.0);
    std::vector<char> filled(static_cast<size_t>(n), 0);
    for (const Unique& u : unique) {
        const double offset = (u.t - t_first) / step;
        const int64_t k = std::llround(offset);
        // Each time must lie on the grid to within a millionth of a step. Times 1, 2, 3.5 give
        // step 1 and offset 2.5, which rounds to slot 3 and is off by 0.5, so the series is
        // refused.
        if (k < 0 || k >= n || std::fabs((u.t - t_first) - static_cast<double>(k) * step) > tol) return false;
        if (u.has_value) {
            y[k] = u.value;
            filled[k] = 1;
        }
    }
    int64_t missing = 0;
    for (char f : filled) missing += f ? 0 : 1;
    // Up to 30 percent of the slots may be empty, tested in whole numbers: of 10 slots, 3 empty
    // pass (30 > 30 is false) and 4 fail.
    if (10 * missing > 3 * n) return false;
    out.t_first = t_first;
    out.step = step;
    // Placed after the grid and gap checks, so an irregular timeline fails even when just the step
    // is wanted.
    if (step_only) return true;
    // Without completion the empty slots keep the 0.0 that y was created with.
    if (missing >= 1 && completion) {
        // Nearest originally filled neighbours, found from the flags before completion.
        std::vector<int64_t> below(static_cast<size_t>(n), -1), above(static_cast<size_t>(n), -1);
        // Each sweep stores the neighbour before updating it, so a slot never names itself. Flags
        // 1, 0, 0, 1 give below = -1, 0, 0, 0 and above = 3, 3, 3, -1.
        for (int64_t j = 0, last = -1; j < n; ++j) {
            below[j] = last;
            if (filled[j]) last = j;
        }
        for (int64_t j = n - 1, next = -1; j >= 0; --j) {
            above[j] = next;
            if (filled[j]) next = j;
        }
        std::vector<double> completed = y;
        for (int64_t j = 0; j < n; ++j) {
            if (filled[j]) continue;
            const int64_t p = below[j], q = above[j];
            if (p < 0 && q < 0) return false;
            // An end slot is empty when its time came without a usable value; the nearest filled
            // value is then copied outwards. Between two filled slots the value is interpolated:
            // y[1] = 10 and y[4] = 16 give 12 for slot 2.
            if (p < 0) completed[j] = y[q];
            else if (q < 0) completed[j] = y[p];
            else completed[j] = y[p] + static_cast<double>(j - p) / static_cast<double>(q - p) * (y[q] - y[p]);
        }
        y = std::move(completed);
    }
    out.y = std::move(y);
    return true;
}

Value fn_forecast_ets(Engine& e, const std::string& name, const Args& args) {
    const int kind = name == "FORECAST.ETS" ? kForecast
                     : name == "FORECAST.ETS.CONFINT" ? kConfint
                     : name == "FORECAST.ETS.SEASONALITY" ? kSeasonality
                                                          : kStat;
    const size_t minimum = kind == kSeasonality ? 2 : 3;
    if (args.size() < minimum) return Value::error("#VALUE!");
    Value err;
    double target = 0, confidence = 0.95, statistic = 0, seasonality = 1, completion = 1, aggregation = 1;
    size_t next = 0;
    if (kind == kForecast || kind == kConfint) {
        if (!e.arg_number(args, 0, 0.0, target, err)) return err;
        next = 1;
    }
    const size_t values_index = next, timeline_index = next + 1;
    next += 2;
    // The increment sits behind the && test, so a position is used up just for the kinds that have
    // that argument. Seasonality is thus read from index 3 for FORECAST.ETS and FORECAST.ETS.STAT,
    // from 4 for CONFINT, and not at all for SEASONALITY.
    if (kind == kConfint && !ets_arg_number(e, args, next++, 0.95, confidence, err)) return err;
    if (kind == kStat && !e.arg_number(args, next++, 0.0, statistic, err)) return err;
    if (kind != kSeasonality && !ets_arg_number(e, args, next++, 1.0, seasonality, err)) return err;
    if (!ets_arg_number(e, args, next++, 1.0, completion, err)) return err;
    if (!ets_arg_number(e, args, next++, 1.0, aggregation, err)) return err;
    if (kind == kConfint && !(confidence > 0 && confidence < 1)) return Value::error("#NUM!");
    // The range is tested before truncation with an exclusive upper bound, so 8760.9 passes and
    // becomes 8760. The negated form also refuses NaN.
    if (!(seasonality >= 0 && seasonality < 8761)) return Value::error("#NUM!");
    if (completion != 0 && completion != 1) return Value::error("#NUM!");
    if (!(aggregation >= 0 && aggregation < 8)) return Value::error("#NUM!");
    if (kind == kStat && !(statistic >= 1 && statistic < 9)) return Value::error("#NUM!");
    const int64_t season_arg = static_cast<int64_t>(std::trunc(seasonality));
    const int32_t aggregation_code = static_cast<int32_t>(std::trunc(aggregation));
    const int32_t statistic_code = static_cast<int32_t>(std::trunc(statistic));

    std::vector<Value> values, timeline;
    read_value_list(e, args[values_index], values);
    read_value_list(e, args[timeline_index], timeline);
    if (values.size() != timeline.size()) return Value::error("#N/A");
    RegularSeries series;
    Value fail;
    const bool step_only = kind == kStat && statistic_code == 8;
    if (!ets_regular_series(values, timeline, aggregation_code, completion == 1, kind, target, step_only, series,
                            fail))
        return fail;
    if (step_only) return Value::number(series.step);
    const int64_t n = static_cast<int64_t>(series.y.size());
    if (kind == kSeasonality) return Value::number(ets_detect_season(n, series.y.data()));
    // A season argument of 1 asks for detection, 0 leaves m at 1, and 2 or more is used as given
    // if the series holds two full seasons: 12 needs at least 24 points.
    int32_t m = 1;
    if (season_arg == 1) {
        const int32_t detected = ets_detect_season(n, series.y.data());
        m = detected >= 2 ? detected : 1;
    }
    else if (season_arg >= 2) {
        if (n < 2 * season_arg) return Value::error("#NUM!");
        m = static_cast<int32_t>(season_arg);
    }
    EtsFit fit;
    fit.y = series.y.data();
    fit.n = n;
    fit.m = m;
    ets_initial_state(fit);
    EtsSearch search;
    search.fit = &fit;
    ets_search_parameters(search);
    // Runs with the parameters the search settled on; the model and fit.fitted are read after this
    // pass.
    ets_fit_error(fit, search.alpha, search.beta, search.gamma, true);
    const EtsModel model{fit};
    const double nd = static_cast<double>(n);

    if (kind == kStat) {
        const std::vector<double>& y = series.y;
        const std::vector<double>& f = fit.fitted;
        double mae = 0, sq = 0;
        for (int64_t i = 0; i < n; ++i) {
            mae += std::fabs(y[i] - f[i]);
            sq += (y[i] - f[i]) * (y[i] - f[i]);
        }
        mae /= nd;
        switch (statistic_code) {
            case 1: return Value::number(search.alpha);
            case 2: return Value::number(search.beta);
            case 3: return Value::number(search.gamma);
            case 4: {
                double naive = 0;
                for (int64_t i = 1; i < n; ++i) naive += std::fabs(y[i] - y[i - 1]);
                // There are n - 1 differences, and the series builder guarantees n >= 2. A
                // constant series makes the sum zero and ends in #DIV/0!.
                naive /= nd - 1;
                if (naive == 0) return Value::error("#DIV/0!");
                return Value::number(mae / naive);
            }
            case 5: {
                double sum = 0, count = 0;
                for (int64_t i = 0; i < n; ++i) {
                    const double den = std::fabs(y[i]) + std::fabs(f[i]);
                    // Points where value and fit are both zero are left out of the sum and the
                    // count, which avoids 0 / 0. A value of 3 fitted as 1 adds 2 * 2 / 4 = 1.
                    if (den > 0) {
                        sum += 2 * std::fabs(y[i] - f[i]) / den;
                        count += 1;
                    }
                }
                return Value::number(count > 0 ? sum / count : 0.0);
            }
            case 6: return Value::number(mae);
            // Code 7 is what remains here: 8 returned earlier and the range check refused the
            // rest.
            default: return Value::number(std::sqrt(sq / nd));
        }
    }
    // Position of the target in steps from the first time, so the last observation sits at nd - 1.
    const double h = (target - series.t_first) / series.step;
    // Keeps the floor below within 64 bits; NaN fails the comparison too.
    if (!(h < 1e12)) return Value::error("#NUM!");
    // A two-sided confidence of 0.95 needs the 0.975 quantile. The width grows with the square
    // root of the steps past the last observation, at least one: three steps ahead multiplies by
    // sqrt(3).
    if (kind == kConfint)
        return Value::number(norm_s_inv(confidence / 2 + 0.5) * std::sqrt(search.best_error / nd) *
                             std::sqrt(std::max(1.0, h - (nd - 1))));
    const int64_t k = static_cast<int64_t>(std::floor(h));
    const double frac = h - static_cast<double>(k);
    // A remainder this small counts as a grid point. Otherwise the two neighbours are blended, so
    // h = 10.25 takes 0.75 of slot 10 and 0.25 of slot 11.
    if (frac <= 1e-9) return Value::number(model.value_at(k));
    return Value::number(model.value_at(k + 1) * frac + model.value_at(k) * (1 - frac));
}

}  // namespace

void register_forecast_functions(FunctionTable& table) {
    for (const char* n : {"FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT"})
        table.add(n, fn_forecast_ets);
}

}  // namespace kestova::compute::internal
