// Time value of money: the annuity functions, the interest and principal of one period or a run
// of periods, nominal and effective rates, growth, and fractional-dollar notation. No function
// here checks its argument count: every parameter has a default, and the checks below catch the
// calls that lack what they need.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/finance_args.hpp"
#include "kernels/cash_flows.hpp"

namespace kestova::compute::internal {

namespace {

// Runs of periods longer than this are refused by CUMIPMT and CUMPRINC rather than walked one
// period at a time on the evaluating thread.
constexpr double kMaxCumulativePeriods = 100000;

// The payment of an annuity (r != 0); type enters unrounded as the factor (1 + r type).
double annuity_payment(double r, double n, double pv, double fv, double type) {
    const double p = std::pow(1 + r, n);
    return -r * (pv * p + fv) / ((r * type + 1) * (p - 1));
}

// Interest of whole period k (r != 0). With payments at the start (type != 0) the first period
// carries no interest.
double period_interest(double r, int64_t k, double pv, double pmt, double type) {
    if (type == 0) {
        const double g = std::pow(1 + r, static_cast<double>(k - 1));
        return -r * (pv * g + pmt * (g - 1) / r);
    }
    if (k == 1) return 0;
    const double g = std::pow(1 + r, static_cast<double>(k - 2));
    return -r * (pv * g + pmt * (1 + r) * (g - 1) / r);
}

// PMT, FV, PV and NPER: the rate first, then four parameters that differ by function.
Value fn_annuity(Engine& e, const std::string& name, const Args& args) {
    double a[5] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0}, a, err)) return err;
    const double r = a[0], t = a[4];
    if (name == "PMT") {
        const double n = a[1], pv = a[2], fv = a[3];
        if (n == 0) return num_error_value();
        if (r == 0) return finance_number(-(pv + fv) / n);
        return guarded_number(annuity_payment(r, n, pv, fv, t));
    }
    if (name == "FV") {
        const double n = a[1], pmt = a[2], pv = a[3];
        if (r == 0) return finance_number(-(pv + pmt * n));
        const double p = std::pow(1 + r, n);
        return guarded_number(-(pv * p + pmt * (r * t + 1) * (p - 1) / r));
    }
    if (name == "PV") {
        const double n = a[1], pmt = a[2], fv = a[3];
        if (r == 0) return finance_number(-(fv + pmt * n));
        const double p = std::pow(1 + r, n);
        return guarded_number(-(fv + pmt * (r * t + 1) * (p - 1) / r) / p);
    }
    // NPER
    const double pmt = a[1], pv = a[2], fv = a[3];
    if (r == 0) return pmt == 0 ? num_error_value() : finance_number(-(pv + fv) / pmt);
    const double scaled = pmt * (r * t + 1);
    const double numerator = scaled - fv * r, denominator = scaled + pv * r;
    if (denominator == 0) return num_error_value();
    const double quotient = numerator / denominator;
    if (!(quotient > 0)) return num_error_value();
    return guarded_number(std::log(quotient) / std::log(1 + r));
}

Value fn_rate(Engine& e, const std::string&, const Args& args) {
    double a[6] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 0.1}, a, err)) return err;
    const AnnuityEquation equation{a[2], a[1], a[0], a[3], a[4]};
    const RateResult found = rate_search(equation, a[5]);
    return found.status == RateStatus::Solved ? finance_number(found.rate) : num_error_value();
}

// IPMT and PPMT.
Value fn_period_split(Engine& e, const std::string& name, const Args& args) {
    double a[6] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 0}, a, err)) return err;
    const double r = a[0], per = a[1], n = a[2], pv = a[3], fv = a[4], t = a[5];
    if (per < 1 || per > n) return num_error_value();
    const double pmt = r == 0 ? -(pv + fv) / n : annuity_payment(r, n, pv, fv, t);
    // per lies in [1, n], so its truncation fits 64 bits whenever n is a sane period count;
    // beyond 2^62 periods the powers are infinite whatever k is.
    const int64_t k = per < 4e18 ? static_cast<int64_t>(per) : INT64_C(4000000000000000000);
    const double interest = r == 0 ? 0 : period_interest(r, k, pv, pmt, t);
    return guarded_number(name == "IPMT" ? interest : pmt - interest);
}

// CUMIPMT and CUMPRINC.
Value fn_cumulative(Engine& e, const std::string& name, const Args& args) {
    double a[6] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 0}, a, err)) return err;
    const double r = a[0], n = a[1], pv = a[2], first = a[3], last = a[4], t = a[5];
    if (r <= 0 || n <= 0 || pv <= 0 || first < 1 || first > last || last > n) return num_error_value();
    const double k1 = std::trunc(first), k2 = std::trunc(last);
    if (k2 - k1 >= kMaxCumulativePeriods) return num_error_value();
    const double p = std::pow(1 + r, n);
    const double pmt = -r * pv * p / ((r * t + 1) * (p - 1));
    double interest = 0, principal = 0;
    for (auto k = static_cast<int64_t>(k1); k <= static_cast<int64_t>(k2); ++k) {
        const double i = period_interest(r, k, pv, pmt, t);
        interest += i;
        principal += pmt - i;
    }
    return finance_number(name == "CUMIPMT" ? interest : principal);
}

Value fn_ispmt(Engine& e, const std::string&, const Args& args) {
    double a[4] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0}, a, err)) return err;
    const double rate = a[0], per = a[1], n = a[2], pv = a[3];
    if (n == 0) return div0_error_value();
    return finance_number(-pv * rate * (1 - per / n));
}

// EFFECT and NOMINAL: compounding periods are whole.
Value fn_effect_nominal(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0}, a, err)) return err;
    const double rate = a[0], m = std::floor(a[1]);
    if (rate <= 0 || m < 1) return num_error_value();
    if (name == "EFFECT") return finance_number(std::pow(1 + rate / m, m) - 1);
    return finance_number(m * (std::pow(1 + rate, 1 / m) - 1));
}

Value fn_pduration(Engine& e, const std::string&, const Args& args) {
    double a[3] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0}, a, err)) return err;
    const double rate = a[0], pv = a[1], fv = a[2];
    if (rate <= 0 || pv <= 0 || fv <= 0) return num_error_value();
    return finance_number((std::log(fv) - std::log(pv)) / std::log(1 + rate));
}

Value fn_rri(Engine& e, const std::string&, const Args& args) {
    double a[3] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0}, a, err)) return err;
    const double n = a[0], pv = a[1], fv = a[2];
    if (n <= 0 || pv == 0) return num_error_value();
    return finance_number(std::pow(fv / pv, 1 / n) - 1);
}

// DOLLARDE and DOLLARFR: the fraction's denominator f against the power of ten with as many
// digits as f (10 for f = 10, 100 for f = 16 or 32).
Value fn_dollar_fraction(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0}, a, err)) return err;
    const double f = std::floor(a[1]);
    if (f < 0) return num_error_value();
    if (f == 0) return div0_error_value();
    const double sign = a[0] < 0 ? -1 : 1;
    const double x = std::fabs(a[0]);
    const double whole = std::floor(x), part = x - whole;
    const double q = std::pow(10.0, std::ceil(std::log10(f)));
    if (name == "DOLLARDE") return finance_number(sign * (whole + part * q / f));
    return finance_number(sign * (whole + part * f / q));
}

}  // namespace

void register_annuity_functions(FunctionTable& table) {
    for (const char* name : {"PMT", "FV", "PV", "NPER"}) table.add(name, fn_annuity);
    table.add("RATE", fn_rate);
    table.add("IPMT", fn_period_split);
    table.add("PPMT", fn_period_split);
    table.add("CUMIPMT", fn_cumulative);
    table.add("CUMPRINC", fn_cumulative);
    table.add("ISPMT", fn_ispmt);
    table.add("EFFECT", fn_effect_nominal);
    table.add("NOMINAL", fn_effect_nominal);
    table.add("PDURATION", fn_pduration);
    table.add("RRI", fn_rri);
    table.add("DOLLARDE", fn_dollar_fraction);
    table.add("DOLLARFR", fn_dollar_fraction);
}

}  // namespace kestova::compute::internal
