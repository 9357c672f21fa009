// EUROCONVERT: the fixed rates of the currencies the euro replaced, the target's rounding and the
// optional rounding of the intermediate euro amount to significant digits.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// Converts an amount between two currencies by way of the euro, using a constant table of units
// per euro. Both codes are upper-cased and must match a table entry exactly. The amount is divided
// by the source rate, optionally rounded to significant digits, multiplied by the target rate and,
// unless full precision is asked for, rounded to the target's decimals. Arguments are checked
// before any arithmetic, so a bad optional argument fails even when source and target are the
// same.
struct EuroCurrency {
    const char* code;
    double units_per_euro;
    int decimals;
};

const EuroCurrency euro_currency_table[] = {
    {"ATS", 13.7603, 2},  {"BEF", 40.3399, 0},  {"CYP", 0.585274, 2}, {"DEM", 1.95583, 2},
    {"EEK", 15.6466, 2},  {"ESP", 166.386, 0},  {"FIM", 5.94573, 2},  {"FRF", 6.55957, 2},
    {"GRD", 340.75, 0},   {"IEP", 0.787564, 2}, {"ITL", 1936.27, 0},  {"LTL", 3.4528, 2},
    {"LUF", 40.3399, 0},  {"LVL", 0.702804, 2}, {"MTL", 0.4293, 2},   {"NLG", 2.20371, 2},
    {"PTE", 200.482, 0},  {"SIT", 239.64, 2},   {"SKK", 30.126, 2},   {"EUR", 1, 2},
};

const EuroCurrency* find_currency(const std::string& code) {
    for (const EuroCurrency& c : euro_currency_table)
        if (code == c.code) return &c;
    return nullptr;
}

Value fn_euroconvert(Engine& e, const std::string&, const Args& args) {
    double amount = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, amount, err)) return err;
    const Value source = e.arg_value(args, 1);
    if (source.is_error()) return source;
    const Value target = e.arg_value(args, 2);
    if (target.is_error()) return target;
    const std::string from_code = to_upper(source.to_text());  // not trimmed
    const std::string to_code = to_upper(target.to_text());
    const EuroCurrency* from = find_currency(from_code);
    const EuroCurrency* to = find_currency(to_code);
    if (!from || !to) return Value::error("#VALUE!");
    double full_precision = 0;
    if (args.size() >= 4 && !e.arg_number(args, 3, 0, full_precision, err)) return err;
    bool triangulate = false;
    double precision = 0;
    if (args.size() >= 5) {
        if (!e.arg_number(args, 4, 0, precision, err)) return err;
        // Written as a negated comparison so that NaN is refused along with values below 3.
        if (!(precision >= 3) || std::floor(precision) != precision) return Value::error("#VALUE!");
        if (precision > 15) precision = 15;
        triangulate = true;
    }
    // Both pointers lead into the one table, so equal addresses mean equal currencies. The amount
    // is returned here without rounding.
    if (from == to) return make_number_value(amount);
    double euros = amount / from->units_per_euro;
    // Zero is excluded because log10 has no finite result for it. With precision 3, 100 DEM is
    // 51.129 euros: exponent 1, s = 10, giving 51.1.
    if (triangulate && from_code != "EUR" && to_code != "EUR" && euros != 0 && std::isfinite(euros)) {
        const double exponent = std::floor(std::log10(std::fabs(euros)));
        const double s = std::pow(10.0, precision - 1 - exponent);
        euros = round_half_away_from_zero(euros * s) / s;
    }
    double result = euros * to->units_per_euro;
    if (full_precision == 0) {
        // With 0 decimals s is 1, so 10 DEM in ITL, about 9899.99, becomes 9900.
        const double s = std::pow(10.0, to->decimals);
        result = round_half_away_from_zero(result * s) / s;
    }
    return std::isfinite(result) ? make_number_value(result) : Value::error("#NUM!");
}

}  // namespace

void register_euro_functions(FunctionTable& table) { table.add("EUROCONVERT", fn_euroconvert); }

}  // namespace kestova::compute::internal
