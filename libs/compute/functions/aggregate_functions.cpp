// The sum family (SUM to VAR.P), the A family (AVERAGEA to STDEVPA), COUNTA and PERCENTOF.
// Each family collects its numbers once and then applies its member's arithmetic.
#include <algorithm>
#include <cmath>

#include "fast_thread_local.hpp"
#include "functions/dispatcher.hpp"
#include "kernels/accumulation.hpp"

namespace kestova::compute::internal {

namespace {

// A name not listed here, such as STDEVP, VAR.P or VARPA, is taken by spread as a population form,
// so a new sample function must be added to this list.
bool is_sample_form(const std::string& name) {
    return name == "STDEV" || name == "STDEV.S" || name == "VAR" || name == "VAR.S" ||
           name == "VARA" || name == "STDEVA";
}

// Holds for both families, from STDEV to STDEVPA. The remaining names that reach spread start with
// VAR and keep the variance as it is.
bool is_deviation(const std::string& name) { return name.compare(0, 5, "STDEV") == 0; }

// Variance or standard deviation of the list; "#DIV/0!" when too short.
Value spread(const std::string& name, const std::vector<double>& xs) {
    const bool sample = is_sample_form(name);
    // A sample needs two values and a population one: for a single number VAR gives "#DIV/0!",
    // while VARP goes on to the variance.
    if (xs.size() < (sample ? 2u : 1u)) return Value::error("#DIV/0!");
    const double var = two_pass_variance(xs, sample);
    return Value::number(is_deviation(name) ? std::sqrt(var) : var);
}

// The list must not be empty, since front() has no meaning then; both callers return their own
// result for an empty list first.
Value extreme(const std::vector<double>& xs, bool largest) {
    double best = xs.front();
    for (double x : xs)
        if (largest ? x > best : x < best) best = x;
    return Value::number(best);
}

// SUM, COUNT, AVERAGE, MIN and MAX of one large reference whose cells are all numbers or blank,
// over the host's runs read in place; false when they do not apply (the caller collects).
bool sum_family_in_place(Engine& e, const std::string& name, const Args& args, Value& out) {
    // This path records nothing in e.refs, so it steps aside when references are being recorded
    // and leaves the call to the collecting path.
    if (!e.span_scanner || !e.cell_getter || e.refs || args.size() != 1 || !is_simple_range(args[0])) return false;
    const bool sum = name == "SUM", count = name == "COUNT", average = name == "AVERAGE";
    const bool min = name == "MIN", max = name == "MAX";
    if (!sum && !count && !average && !min && !max) return false;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // A reference without bounds is also answered with false, not an error, so that the collecting
    // path decides what the caller sees. Ranges of up to kSparseReadCells cells go there too.
    if (!ref_bounds(e, args[0], c1, r1, c2, r2) || range_cell_count(c1, r1, c2, r2) <= kSparseReadCells) return false;
    // The list outlives the call, so its storage can serve the next one on this thread. Its
    // contents are used only after the scanner has returned true.
    KSTV_FAST_THREAD_LOCAL std::vector<NumberSpan> spans;
    if (!(*e.span_scanner)(args[0][0].sheet, c1, r1, c2, r2, spans)) return false;
    // The same numbers in the same order as collect_numbers gives, so the same results.
    size_t n = 0;
    for (const NumberSpan& run : spans) n += run.count;
    if (count) {
        out = Value::number(static_cast<double>(n));
        return true;
    }
    // SUM of no numbers goes on and gives 0. AVERAGE, MIN and MAX stop here, as they do in
    // fn_sum_family, which also keeps the division by n below away from zero.
    if (n == 0 && !sum) {
        out = Value::error("#DIV/0!");
        return true;
    }
    if (sum || average) {
        double total = 0;
        for (const NumberSpan& run : spans)
            for (size_t i = 0; i < run.count; ++i) total += run.first[i];
        out = Value::number(sum ? total : total / static_cast<double>(n));
        return true;
    }
    double best = spans.front().first[0];
    for (const NumberSpan& run : spans)
        for (size_t i = 0; i < run.count; ++i) {
            const double x = run.first[i];
            if (max ? x > best : x < best) best = x;
        }
    out = Value::number(best);
    return true;
}

// Tries the in-place path, then collects the numbers and picks the arithmetic by name. A name that
// matches no branch falls through to spread, so a new member of the family needs its branch before
// the last line.
Value fn_sum_family(Engine& e, const std::string& name, const Args& args) {
    Value in_place;
    if (sum_family_in_place(e, name, args, in_place)) return in_place;
    std::vector<double> xs;
    // A sum starts at +0 and so never becomes -0: adding +0 leaves it as it is, and the zeros of
    // repeated rows need only be counted for these four.
    const bool zeros_counted = name == "SUM" || name == "SUMSQ" || name == "COUNT" || name == "AVERAGE";
    int64_t zeros = 0;
    Value err = zeros_counted ? e.collect_numbers_counting_zeros(args, xs, zeros) : e.collect_numbers(args, xs);
    if (err.is_error()) return err;
    // With 6 and 3 in xs and one zero counted apart, n is 3 and AVERAGE gives 9 / 3 = 3. For
    // functions outside zeros_counted, zeros stays 0 and n is the size of the list.
    const auto n = static_cast<double>(xs.size()) + static_cast<double>(zeros);
    if (name == "SUM") return Value::number(sum_of_values(xs));
    if (name == "COUNT") return Value::number(n);
    if (name == "PRODUCT") {
        // Without this check the starting value 1 would be returned for a call with no numbers.
        if (xs.empty()) return Value::number(0);
        double p = 1;
        for (double x : xs) p *= x;
        return Value::number(p);
    }
    if (name == "SUMSQ") {
        double s = 0;
        for (double x : xs) s += x * x;
        return Value::number(s);
    }
    // Tests n and not xs.empty(), because the list can be empty while zeros were counted: four
    // zeros give 0 / 4 = 0, not "#DIV/0!".
    if (name == "AVERAGE") return n == 0 ? Value::error("#DIV/0!") : Value::number(sum_of_values(xs) / n);
    // Guards everything below: extreme reads the first element, and the others have no result for
    // an empty list.
    if (xs.empty()) return Value::error("#DIV/0!");
    if (name == "MIN" || name == "MAX") return extreme(xs, name == "MAX");
    if (name == "MEDIAN") return Value::number(median_of(xs));
    if (name == "MODE" || name == "MODE.SNGL") {
        double m = 0;
        if (!smallest_mode(xs, m)) return Value::error("#N/A");
        return Value::number(m);
    }
    return spread(name, xs);
}

Value fn_a_family(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> xs;
    Value err = e.collect_numbers_a(args, xs);
    if (err.is_error()) return err;
    // These two give 0 for an empty list, unlike MIN and MAX, so they are handled before the check
    // that turns an empty list into "#DIV/0!".
    if (name == "MAXA" || name == "MINA") {
        if (xs.empty()) return Value::number(0);
        return extreme(xs, name == "MAXA");
    }
    if (xs.empty()) return Value::error("#DIV/0!");
    if (name == "AVERAGEA") return Value::number(sum_of_values(xs) / static_cast<double>(xs.size()));
    return spread(name, xs);
}

// References are walked cell by cell without evaluating them as a whole; any other argument is
// evaluated and its elements counted. An error found in a cell or an argument is not returned from
// here.
Value fn_counta(Engine& e, const std::string&, const Args& args) {
    double count = 0;
    for (const TokenVector& arg : args) {
        if (is_single_reference(arg) || is_simple_range(arg)) {
            int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (!ref_bounds(e, arg, c1, r1, c2, r2)) return Value::error("#REF!");
            if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return Value::error("#NUM!");
            const std::string sheet = token_sheet(arg);
            // Records the whole rectangle before any cell is read, even if the walk below is cut
            // short, so the rows that are skipped still belong to the recorded reference.
            if (e.refs) e.refs->ranges.push_back(RangeRef{c1, r1, c2, r2, sheet});
            // Rows past the host's occupied ones read as the rectangle's last row.
            int32_t last = r2;
            if (e.block_extent && e.cell_getter && range_cell_count(c1, r1, c2, r2) > kSparseReadCells)
                last = std::clamp((*e.block_extent)(sheet, c1, r1, c2, r2), r1 - 1, r2);
            for (int32_t c = c1; c <= c2; ++c) {
                for (int32_t r = r1; r <= last; ++r)
                    if (!e.read_cell(sheet, c, r).is_empty()) ++count;
                // For rows 1 to 1000000 with last = 200, the loop reads 200 rows, and a last row
                // that is not empty adds the other 999800 at once.
                if (last < r2 && !e.read_cell(sheet, c, r2).is_empty()) count += r2 - last;
            }
            continue;
        }
        Value v = e.eval_arg_with_runs(arg);
        if (v.is_array()) {
            if (v.arr) {
                const ArrayData& a = *v.arr;
                for (const Value& el : a.values)
                    if (!el.is_empty()) ++count;
                // Each element of a run's lap counts once a lap, each of the tail once a row of it.
                for (const ArrayData::Run& r : a.runs) {
                    // A run of length 12 with a lap of 3 elements makes 4 laps, so each element of
                    // the lap that is not empty adds 4. The lap must hold at least one element, as
                    // its size is the divisor.
                    const auto laps = static_cast<double>(r.length / static_cast<int64_t>(r.lap.size()));
                    for (const Value& el : r.lap)
                        if (!el.is_empty()) count += laps;
                }
                const auto rows = static_cast<double>(a.tail_rows());
                for (const Value& el : a.tail)
                    if (!el.is_empty()) count += rows;
            }
        } else if (!v.is_empty()) {
            ++count;
        }
    }
    return Value::number(count);
}

Value fn_percentof(Engine& e, const std::string&, const Args& args) {
    if (args.size() != 2) return Value::error("#VALUE!");
    std::vector<double> part, whole;
    // The two arguments are collected apart to keep their numbers separate, and an error in the
    // first is returned before the second is read.
    Value err = e.collect_numbers(Args{args[0]}, part);
    if (err.is_error()) return err;
    err = e.collect_numbers(Args{args[1]}, whole);
    if (err.is_error()) return err;
    const double total = sum_of_values(whole);
    // Catches a second argument without numbers as well as one whose numbers cancel out, such as 5
    // and -5.
    if (total == 0) return Value::error("#DIV/0!");
    return Value::number(sum_of_values(part) / total);
}

}  // namespace

// The names must be spelled as in the comparisons above, since one function serves them all and
// tells them apart by this string.
void register_aggregate_functions(FunctionTable& table) {
    for (const char* name : {"SUM", "PRODUCT", "SUMSQ", "AVERAGE", "COUNT", "MIN", "MAX", "MEDIAN", "MODE",
                             "MODE.SNGL", "STDEV", "STDEVP", "STDEV.S", "STDEV.P", "VAR", "VARP", "VAR.S",
                             "VAR.P"})
        table.add(name, fn_sum_family);
    for (const char* name : {"AVERAGEA", "MAXA", "MINA", "VARA", "VARPA", "STDEVA", "STDEVPA"})
        table.add(name, fn_a_family);
    table.add("COUNTA", fn_counta);
    table.add("PERCENTOF", fn_percentof);
}

}  // namespace kestova::compute::internal
