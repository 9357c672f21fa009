// Series of cash flows or rates read from ranges and arrays: present values, internal rates of
// return and compounding by a schedule. Each function collects a fixed slice of its arguments;
// the position of a number in the collected order is its period, or its pairing with a date.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/finance_args.hpp"
#include "kernels/cash_flows.hpp"

namespace kestova::compute::internal {

namespace {

// The numbers of arguments first .. last - 1 (fewer when the call has fewer).
Value collect_slice(Engine& e, const Args& args, size_t first, size_t last, std::vector<double>& out) {
    // A missing argument is no error here: out stays empty and the empty Value passes the caller's
    // is_error test. Callers that need numbers must check the size of the list themselves.
    if (first >= args.size()) return Value();
    // The check above keeps first inside the arguments, and min does the same for last, so both
    // iterators are valid.
    const Args slice(args.begin() + static_cast<std::ptrdiff_t>(first),
                     args.begin() + static_cast<std::ptrdiff_t>(std::min(last, args.size())));
    return e.collect_numbers(slice, out);
}

Value fn_npv(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "NPV needs >=2 args");
    double rate = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, rate, err)) return err;
    // At -1 the divisor would be 0. Rates below -1 are let through, and the divisor then changes
    // sign from period to period.
    if (rate == -1) return num_error_value();
    std::vector<double> flows;
    // All remaining arguments form one list, so the periods run on from one argument to the next.
    err = collect_slice(e, args, 1, args.size(), flows);
    if (err.is_error()) return err;
    // The divisor starts at 1 + rate, so the first flow is already discounted by one period. At
    // rate 0.1 the flows 110 and 121 give 110 / 1.1 + 121 / 1.21 = 200.
    double sum = 0, divisor = 1 + rate;
    for (double x : flows) {
        sum += x / divisor;
        divisor *= 1 + rate;
    }
    return finance_number(sum);
}

Value fn_xnpv(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "XNPV needs 3 args");
    double rate = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, rate, err)) return err;
    // Keeps 1 + rate above 0, because pow below takes it to fractional powers, which have no real
    // result for a negative base.
    if (rate <= -1) return num_error_value();
    std::vector<double> flows, dates;
    err = collect_slice(e, args, 1, 2, flows);
    if (err.is_error()) return err;
    err = collect_slice(e, args, 2, 3, dates);
    if (err.is_error()) return err;
    // Flows and dates are paired by position, so the lists must be equally long; the test for
    // empty flows protects dates[0].
    if (flows.empty() || dates.size() != flows.size()) return num_error_value();
    const double d0 = std::floor(dates[0]);
    double sum = 0;
    for (size_t i = 0; i < flows.size(); ++i) {
        const double d = std::floor(dates[i]);
        // Only a date before the first one is refused; the later dates may come in any order.
        if (d < d0) return num_error_value();
        // A flow of 110 dated 365 days after the first, at rate 0.1, has the exponent 1 and adds
        // 110 / 1.1 = 100.
        sum += flows[i] / std::pow(1 + rate, (d - d0) / 365);
    }
    return guarded_number(sum);
}

Value fn_irr(Engine& e, const std::string&, const Args& args) {
    std::vector<double> flows;
    Value err = collect_slice(e, args, 0, 1, flows);
    if (err.is_error()) return err;
    if (flows.size() < 2) return num_error_value();
    double guess = 0;
    // The guess is read after the flows are checked, so a fault in the flows decides the result
    // first. Without a guess the search starts from 0.1.
    if (!e.arg_number(args, 1, 0.1, guess, err)) return err;
    const RateResult found = irr_search(NpvSum{flows}, guess);
    return found.status == RateStatus::Solved ? finance_number(found.rate) : num_error_value();
}

Value fn_mirr(Engine& e, const std::string&, const Args& args) {
    std::vector<double> flows;
    Value err = collect_slice(e, args, 0, 1, flows);
    if (err.is_error()) return err;
    if (flows.size() < 2) return num_error_value();
    double rates[2] = {};
    if (!read_finance_args(e, args, 1, {0, 0}, rates, err)) return err;
    const double finance = rates[0], reinvest = rates[1];
    const auto n = static_cast<int64_t>(flows.size());
    double negative = 0, positive = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double v = flows[static_cast<size_t>(i)];
        // Negative flows are discounted to period 0 and the others compounded to the last period.
        // Flows -100, 0 and 121 with both rates 0.1 leave -100 and 121, and the result is 1.21 ^
        // (1 / 2) - 1 = 0.1.
        if (v < 0)
            negative += v / std::pow(1 + finance, static_cast<double>(i));
        else
            positive += v * std::pow(1 + reinvest, static_cast<double>(n - 1 - i));
    }
    // Both sides are needed: negative is the divisor below, and without positive flows there is no
    // growth to measure. At least two flows were required above, so n - 1 is not 0 either.
    if (negative == 0 || positive == 0) return div0_error_value();
    return guarded_number(std::pow(-positive / negative, 1.0 / static_cast<double>(n - 1)) - 1);
}

Value fn_xirr(Engine& e, const std::string&, const Args& args) {
    std::vector<double> flows, dates;
    Value err = collect_slice(e, args, 0, 1, flows);
    if (err.is_error()) return err;
    err = collect_slice(e, args, 1, 2, dates);
    if (err.is_error()) return err;
    if (flows.size() < 2 || dates.size() != flows.size()) return num_error_value();
    double guess = 0;
    if (!e.arg_number(args, 2, 0.1, guess, err)) return err;
    const RateResult found = xirr_search(XnpvSum(flows, dates), guess);
    return found.status == RateStatus::Solved ? finance_number(found.rate) : num_error_value();
}

Value fn_fvschedule(Engine& e, const std::string&, const Args& args) {
    double principal = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, principal, err)) return err;
    std::vector<double> rates;
    if (args.size() >= 2) {
        err = collect_slice(e, args, 1, args.size(), rates);
        if (err.is_error()) return err;
    }
    // A principal of 100 with rates 0.1 and 0.2 becomes 110 and then 132; with no rates it is
    // returned unchanged.
    for (double r : rates) principal *= 1 + r;
    return guarded_number(principal);
}

}  // namespace

// Each name has its own function here, which is why none of them looks at the name it is given.
void register_cash_flow_series(FunctionTable& table) {
    table.add("NPV", fn_npv);
    table.add("XNPV", fn_xnpv);
    table.add("IRR", fn_irr);
    table.add("MIRR", fn_mirr);
    table.add("XIRR", fn_xirr);
    table.add("FVSCHEDULE", fn_fvschedule);
}

}  // namespace kestova::compute::internal
