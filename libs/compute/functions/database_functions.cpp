// DSUM, DGET, DCOUNT, DCOUNTA, DAVERAGE, DMAX, DMIN, DPRODUCT, DVAR, DVARP, DSTDEV, DSTDEVP:
// one column of the data rows a criteria range selects, reduced to one result.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/accumulation.hpp"
#include "kernels/database_criteria.hpp"

namespace kestova::compute::internal {

namespace {

// One scan collects the numbers, the non-blank count and the number of selected rows; the function
// name then picks the reduction. Only DGET acts inside the loop.
Value fn_database(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 3) return Value::error("#VALUE!");
    SheetRect db, crit;
    if (!reference_rect(e, args[0], db)) return Value::error("#VALUE!");
    if (!reference_rect(e, args[2], crit)) return Value::error("#VALUE!");
    if (range_cell_count(db.c1, db.r1, db.c2, db.r2) > kMaxRangeCells ||
        range_cell_count(crit.c1, crit.r1, crit.c2, crit.r2) > kMaxRangeCells)
        return Value::error("#NUM!");
    const std::map<std::string, int32_t> header = database_header_map(e, db);
    const Value field = e.arg_value(args, 1);
    int64_t offset = -1;
    if (field.is_number()) {
        double x = 0;
        to_number(field, x);
        // Whole numbers in 32 bits; widened before the step down so no value overflows.
        const int32_t whole = (std::isnan(x) || x >= 2147483648.0 || x < -2147483648.0)
                                  ? INT32_MIN
                                  : static_cast<int32_t>(x);
        // A numeric field counts columns from 1, so 2.9 becomes 2 and then offset 1. A label that
        // is not found leaves the offset at -1, and both cases share the bounds test below.
        offset = static_cast<int64_t>(whole) - 1;
    } else {
        auto it = header.find(label_text(field));
        if (it != header.end()) offset = it->second;
    }
    if (offset < 0 || offset > static_cast<int64_t>(db.c2) - db.c1) return Value::error("#VALUE!");
    const int32_t field_col = db.c1 + static_cast<int32_t>(offset);

    const DatabaseCriteria dc(e, crit, db, header);
    std::vector<double> xs;
    double non_blank = 0;
    int64_t selected = 0;
    Value got;
    // The first row of the range holds the labels, so data starts one row below it.
    for (int32_t r = db.r1 + 1; r <= db.r2 && r > db.r1; ++r) {
        if (!database_row_matches(dc, r)) continue;
        Value v = e.ref_value(db.sheet, field_col, r);
        ++selected;
        // Text counts as non-blank for DCOUNTA but never enters xs, which holds numbers only.
        if (!v.is_empty()) ++non_blank;
        if (v.is_number()) {
            double x = 0;
            if (to_number(v, x)) xs.push_back(x);
        }
        if (name == "DGET") {
            // A second match settles DGET as an error, so the scan stops there.
            if (selected > 1) return Value::error("#NUM!");
            got = std::move(v);
        }
    }
    if (name == "DCOUNT") return Value::number(static_cast<double>(xs.size()));
    if (name == "DCOUNTA") return Value::number(non_blank);
    if (name == "DGET") return selected == 0 ? Value::error("#VALUE!") : got;
    // DCOUNT, DCOUNTA and DGET have answers without any number and so return above; everything
    // below needs at least one value for the division and for xs.front().
    if (xs.empty()) return (name == "DSUM" || name == "DPRODUCT") ? Value::number(0) : Value::error("#NUM!");
    if (name == "DSUM") return Value::number(sum_of_values(xs));
    if (name == "DAVERAGE") return Value::number(sum_of_values(xs) / static_cast<double>(xs.size()));
    if (name == "DMAX" || name == "DMIN") {
        double best = xs.front();
        for (double x : xs)
            if (name == "DMAX" ? x > best : x < best) best = x;
        return Value::number(best);
    }
    if (name == "DPRODUCT") {
        double p = 1;
        for (double x : xs) p *= x;
        return Value::number(p);
    }
    const bool sample = name == "DVAR" || name == "DSTDEV";
    // Sample variance divides by the count less one, which is 0 for a single value.
    if (sample && xs.size() < 2) return Value::error("#DIV/0!");
    const double var = two_pass_variance(xs, sample);
    return Value::number(name == "DSTDEV" || name == "DSTDEVP" ? std::sqrt(var) : var);
}

}  // namespace

// All names share one handler, and a name it does not test for would fall through to the
// population variance, as DVARP does.
void register_database_functions(FunctionTable& table) {
    for (const char* name : {"DSUM", "DGET", "DCOUNT", "DCOUNTA", "DAVERAGE", "DMAX", "DMIN", "DPRODUCT",
                             "DVAR", "DVARP", "DSTDEV", "DSTDEVP"})
        table.add(name, fn_database);
}

}  // namespace kestova::compute::internal
