// Securities without periodic coupons, or whose interest is a simple year fraction: discount
// securities, interest at maturity, accrued interest and treasury bills. All of them, with the
// regular coupon bonds, enter through one branch: the treasury bills split off first; the others
// share the reading and the order test of their first two dates. The basis is truncated and
// passed on unvalidated: codes other than 0, 2, 3 and 4 count as actual/actual.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/finance_args.hpp"
#include "functions/securities_branch.hpp"
#include "kernels/day_count.hpp"

namespace kestova::compute::internal {

namespace {

Value treasury_bill(Engine& e, const std::string& name, const Args& args) {
    double a[3] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0}, a, err)) return err;
    const double dsm = std::floor(a[1]) - std::floor(a[0]);
    if (dsm <= 0 || dsm > 366) return num_error_value();
    const double third = a[2];
    if (name == "TBILLEQ") return guarded_number(365 * third / (360 - third * dsm));
    if (name == "TBILLPRICE") return finance_number(100 * (1 - third * dsm / 360));
    return finance_number((100 - third) / third * (360 / dsm));
}

// The functions after the date test: `first` and `second` are the two dates read.
Value simple_security(Engine& e, const std::string& name, const Args& args, double first, double second) {
    double a[5] = {};
    Value err;
    if (name == "ACCRINT") {
        // issue, first_interest, settlement, rate, par, frequency, basis
        if (!read_finance_args(e, args, 2, {0, 0, 1000, 1, 0}, a, err)) return err;
        const double settlement = a[0], rate = a[1], par = a[2], frequency = a[3];
        if (rate <= 0 || par <= 0 || (frequency != 1 && frequency != 2 && frequency != 4)) return num_error_value();
        return finance_number(par * rate * year_fraction_by_basis(first, settlement, finance_whole32(a[4])));
    }
    if (name == "ACCRINTM") {
        // issue, settlement, rate, par, basis
        if (!read_finance_args(e, args, 2, {0, 1000, 0}, a, err)) return err;
        const double rate = a[0], par = a[1];
        if (rate <= 0 || par <= 0) return num_error_value();
        return finance_number(par * rate * year_fraction_by_basis(first, second, finance_whole32(a[2])));
    }
    const double settlement = first, maturity = second;
    if (name == "PRICEMAT" || name == "YIELDMAT") {
        // settlement, maturity, issue, rate, yld or pr, basis
        if (!read_finance_args(e, args, 2, {0, 0, 0, 0}, a, err)) return err;
        const double issue = a[0], rate = a[1], third = a[2];
        const int32_t basis = finance_whole32(a[3]);
        const double dim = year_fraction_by_basis(issue, maturity, basis);
        const double accrued = year_fraction_by_basis(issue, settlement, basis);
        const double dsm = year_fraction_by_basis(settlement, maturity, basis);
        if (rate < 0) return num_error_value();
        if (name == "PRICEMAT") {
            const double d = 1 + dsm * third;
            if (d == 0) return div0_error_value();
            return finance_number((100 + dim * rate * 100) / d - accrued * rate * 100);
        }
        if (dsm == 0) return div0_error_value();
        return finance_number(((1 + dim * rate) / (third / 100 + accrued * rate) - 1) / dsm);
    }
    // DISC, INTRATE, RECEIVED, PRICEDISC, YIELDDISC: settlement, maturity, x, y, basis
    if (!read_finance_args(e, args, 2, {0, 0, 0}, a, err)) return err;
    const double x = a[0], y = a[1];
    const double yf = year_fraction_by_basis(settlement, maturity, finance_whole32(a[2]));
    if (name == "DISC") {
        if (x <= 0 || y <= 0) return num_error_value();
        if (yf == 0) return div0_error_value();
        return finance_number((y - x) / y / yf);
    }
    if (name == "INTRATE") {
        if (x <= 0) return num_error_value();
        if (yf == 0) return div0_error_value();
        return finance_number((y - x) / x / yf);
    }
    if (name == "RECEIVED") {
        if (x <= 0 || y <= 0) return num_error_value();
        const double d = 1 - y * yf;
        if (d == 0) return div0_error_value();
        return finance_number(x / d);
    }
    if (name == "PRICEDISC") {
        if (x <= 0 || y <= 0) return num_error_value();
        return finance_number(y - x * y * yf);
    }
    // YIELDDISC
    if (x <= 0) return num_error_value();
    if (yf == 0) return div0_error_value();
    return finance_number((y - x) / x / yf);
}

Value fn_securities(Engine& e, const std::string& name, const Args& args) {
    if (name == "TBILLEQ" || name == "TBILLPRICE" || name == "TBILLYIELD") return treasury_bill(e, name, args);
    double dates[2] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0}, dates, err)) return err;
    if (!(std::floor(dates[0]) < std::floor(dates[1]))) return num_error_value();
    if (name == "PRICE" || name == "YIELD" || name == "DURATION" || name == "MDURATION")
        return regular_bond_function(e, name, args, dates[0], dates[1]);
    return simple_security(e, name, args, dates[0], dates[1]);
}

}  // namespace

void register_security_functions(FunctionTable& table) {
    for (const char* name : {"DISC", "INTRATE", "RECEIVED", "PRICEDISC", "YIELDDISC", "PRICEMAT", "YIELDMAT",
                             "ACCRINTM", "ACCRINT", "TBILLEQ", "TBILLPRICE", "TBILLYIELD", "PRICE", "YIELD",
                             "DURATION", "MDURATION"})
        table.add(name, fn_securities);
}

}  // namespace kestova::compute::internal
