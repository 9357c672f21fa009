// Depreciation: straight line, sum of years' digits, double and fixed declining balance, variable
// declining balance over a period range, and the French linear and degressive depreciation of an
// asset bought during a period. The period loops are those of the functions' definitions up to
// kMaxDepreciationLoop periods (so results stay exact); beyond it a loop ends where its state
// stops changing, or continues in closed form, and periods beyond 32 bits are refused.
#include <cmath>
#include <limits>

#include "formatting.hpp"
#include "functions/dispatcher.hpp"
#include "functions/finance_args.hpp"
#include "kernels/cash_flows.hpp"
#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {

namespace {

constexpr double kTwoPow31 = 2147483648.0;
// DB walks its periods until its total stops changing; this bounds even a pathological walk.
constexpr int64_t kMaxDbSteps = 10000000;

// ---- Functions ------------------------------------------------------------------------------

Value fn_sln(Engine& e, const std::string&, const Args& args) {
    double a[3] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0}, a, err)) return err;
    if (a[2] == 0) return div0_error_value();
    return finance_number((a[0] - a[1]) / a[2]);
}

Value fn_syd(Engine& e, const std::string&, const Args& args) {
    double a[4] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0}, a, err)) return err;
    const double cost = a[0], salvage = a[1], life = a[2], per = a[3];
    if (life <= 0 || per < 1 || per > life) return num_error_value();
    return finance_number((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
}

// Depreciation of period n of double declining balance.
double ddb_period(double cost, double salvage, double rate, int64_t n) {
    double value = cost, dep = 0;
    for (int64_t k = 1; k <= n; ++k) {
        dep = value * rate;
        if (value - dep < salvage) dep = value - salvage;
        if (dep < 0) dep = 0;
        if (k == n) break;
        const double next = value - dep;
        if (std::isnan(next)) return kNaN;
        if (next == value) break;  // nothing changes: every later period repeats this one
        value = next;
        if (k == kMaxDepreciationLoop) {
            // Still declining: the value falls geometrically until salvage stops it.
            if (!(rate > 0 && rate < 1)) return kNaN;
            const double g = value * std::pow(1 - rate, static_cast<double>(n - 1 - k));
            if (g - g * rate >= salvage) return g * rate;
            return g >= salvage ? g - salvage : 0;
        }
    }
    return dep;
}

Value fn_ddb(Engine& e, const std::string&, const Args& args) {
    double a[5] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 2}, a, err)) return err;
    const double cost = a[0], salvage = a[1], life = a[2], period = a[3], factor = a[4];
    if (life <= 0 || period < 1 || period > life || period >= kTwoPow31) return num_error_value();
    return finance_number(ddb_period(cost, salvage, factor / life, static_cast<int64_t>(period)));
}

// Depreciation of period n of fixed declining balance at a rate already rounded.
double db_period(double cost, double rate, double life, double month, int64_t n) {
    const double life_whole = std::trunc(life);
    double total = 0, dep = 0;
    int64_t steps = 0;
    for (int64_t k = 1; k <= n; ++k) {
        if (++steps > kMaxDbSteps) return kNaN;
        const bool partial = k > 1 && life_whole == static_cast<double>(k - 1);
        if (k == 1)
            dep = cost * rate * month / 12;
        else if (partial)
            dep = (cost - total) * rate * (12 - month) / 12;
        else
            dep = (cost - total) * rate;
        const double next = total + dep;
        if (std::isnan(next)) return kNaN;
        if (k > 1 && !partial && next == total && k < n) {
            // The total stands still, so every later full-rate period repeats this one: skip to
            // the partial period when it is still ahead, else this is the answer.
            const double partial_at = life_whole + 1;
            if (partial_at > static_cast<double>(k) && partial_at <= static_cast<double>(n))
                k = static_cast<int64_t>(life_whole);
            else
                return dep;
        }
        total = next;
    }
    return dep;
}

Value fn_db(Engine& e, const std::string&, const Args& args) {
    double a[5] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 12}, a, err)) return err;
    const double cost = a[0], salvage = a[1], life = a[2], period = a[3], month = a[4];
    if (cost == 0 || life <= 0 || period < 1 || period >= kTwoPow31) return num_error_value();
    double rate = 1 - std::pow(salvage / cost, 1 / life);
    rate = std::floor(rate * 1000 + 0.5) / 1000;
    return finance_number(db_period(cost, rate, life, month, static_cast<int64_t>(period)));
}

Value fn_vdb(Engine& e, const std::string&, const Args& args) {
    double a[7] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 2, 0}, a, err)) return err;
    const double cost = a[0], salvage = a[1], life = a[2], start = a[3], end = a[4], factor = a[5];
    if (cost < 0 || salvage < 0 || life <= 0 || start < 0 || start > end || end > life || factor <= 0)
        return num_error_value();
    const VdbDepreciation vdb{factor / life, a[6] != 0, life, salvage};
    double value = cost;
    if (start > 0 && std::isnan(vdb(0, start, value))) return num_error_value();
    return guarded_number(vdb(start, end, value));
}

// AMORLINC and AMORDEGRC: period 0 runs from purchase to the end of the first period; an asset
// written down to salvage before the asked period depreciates 0 in it.
Value fn_amortization(Engine& e, const std::string& name, const Args& args) {
    double a[7] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 0, 0}, a, err)) return err;
    const double cost = a[0], purchased = a[1], first_period = a[2], salvage = a[3], period = a[4],
                 rate = a[5];
    const int32_t basis = finance_whole32(a[6]);
    if (basis < 0 || basis > 4 || rate <= 0 || salvage > cost || period < 0) return num_error_value();
    if (std::floor(purchased) > std::floor(first_period)) return num_error_value();
    if (period >= kTwoPow31) return num_error_value();
    const bool degressive = name == "AMORDEGRC";
    const double y0 = basis_year_fraction(basis, purchased, first_period);
    double used = rate;
    if (degressive) {
        const double life = 1 / rate;
        const double coefficient = life < 3 ? 1 : life <= 4 ? 1.5 : life <= 6 ? 2 : 2.5;
        used = rate * coefficient;
        if (used >= 1) used = 0.5;
    }
    const auto n = static_cast<int64_t>(period);
    double value = cost, result = 0;
    for (int64_t k = 0; k <= n; ++k) {
        double dep = k == 0 ? cost * used * y0 : degressive ? value * used : cost * rate;
        if (value - dep < salvage) dep = value - salvage;
        if (dep < 0) dep = 0;
        result = dep;
        value -= dep;
        if (std::isnan(value)) return num_error_value();
        if (value <= salvage) {
            if (k < n) result = 0;
            break;
        }
        if (k >= 1 && dep == 0) break;  // nothing changes: every later period is 0 too
        if (k == kMaxDepreciationLoop && n > k) {
            // Still above salvage: linear or geometric decline in closed form.
            const double remaining = static_cast<double>(n - 1 - k);
            const double g = degressive ? value * std::pow(1 - used, remaining) : value - remaining * cost * rate;
            if (g <= salvage) return finance_number(0);
            double d = degressive ? g * used : cost * rate;
            if (g - d < salvage) d = g - salvage;
            return guarded_number(d < 0 ? 0 : d);
        }
    }
    return guarded_number(result);
}

}  // namespace

void register_depreciation_functions(FunctionTable& table) {
    table.add("SLN", fn_sln);
    table.add("SYD", fn_syd);
    table.add("DDB", fn_ddb);
    table.add("DB", fn_db);
    table.add("VDB", fn_vdb);
    table.add("AMORLINC", fn_amortization);
    table.add("AMORDEGRC", fn_amortization);
}

}  // namespace kestova::compute::internal
