// SUMX, AVERAGEX, COUNTX, MINX and MAXX: an expression evaluated for every row of a model table
// that passes the filter context, and the results aggregated.
#include "engine.hpp"
#include "model/model_context.hpp"

namespace kestova::compute::internal {

// Evaluates the expression in a new child engine for each passing row and stops at the first
// failure, so one bad row makes the whole result an error. The row set on the child is what
// RELATED reads.
Value Engine::iterate_rows(const std::string& name, const Args& args) {
    if (!resolver) return Value::error("#NAME?");
    if (args.size() != 2) {
        fail(name + " needs (table, expr)");
        return Value::error("#ERROR!");
    }
    if (!resolver->table_rows) return Value::error("#REF!");
    const TokenVector& table_arg = args[0];
    if (table_arg.size() != 1) return Value::error("#VALUE!");
    const TokKind k = table_arg[0].kind;
    if (k != TokKind::Name && k != TokKind::StructRef && k != TokKind::Ref) return Value::error("#VALUE!");
    // Keeps the part before a "[", so Sales[Amount] names the table Sales. Without a bracket find
    // returns npos and substr takes the whole text.
    std::string table = table_arg[0].text.substr(0, table_arg[0].text.find('['));
    table = to_lower(table);
    trim_spaces(table);
    if (table.empty()) return Value::error("#VALUE!");
    const int32_t n = resolver->table_rows(table);
    // A negative count means an unknown table, while zero rows go on to the results for no values.
    if (n < 0) return Value::error("#NAME?");
    if (depth >= kModelDepthLimit) return Value::error("#NUM!");

    const bool count_only = name == "COUNTX";
    double sum = 0, min = 0, max = 0;
    int64_t count = 0;
    for (int32_t r = 0; r < n; ++r) {
        if (!row_passes_filters(table, r)) continue;
        Engine child;
        child.inherit_context(*this);
        child.row_table = table;
        child.row_index = r;
        child.depth = depth + kModelDepthStep;
        child.tokens = &args[1];
        const Value v = child.parse_comparison();
        // The parser stops where the expression ends, so remaining tokens have to be turned into a
        // failure here, before ok is tested.
        if (child.cur().kind != TokKind::End) child.fail("trailing tokens in row expr");
        if (!child.ok) return Value::error("#ERROR!");
        if (v.is_error()) return v;
        // COUNTX branches off before the conversion to a number, so text results count too,
        // whereas the other functions answer them with #VALUE! when they are not numeric.
        if (count_only) {
            if (!v.is_empty() && !(v.is_text() && v.str.empty())) ++count;
            continue;
        }
        // Blanks do not enter the count: results of 10, blank and 20 average to 30 / 2 = 15.
        if (v.is_empty()) continue;
        double x = 0;
        if (!to_number(v, x)) return Value::error("#VALUE!");
        sum += x;
        // The first value seeds both limits; starting from 0 would give a wrong maximum when all
        // results are negative.
        if (count == 0) {
            min = max = x;
        } else {
            if (x < min) min = x;
            if (x > max) max = x;
        }
        ++count;
    }
    if (count_only) return Value::number(static_cast<double>(count));
    if (name == "AVERAGEX") return count == 0 ? Value::error("#DIV/0!") : Value::number(sum / count);
    if (name == "MINX") return Value::number(count == 0 ? 0 : min);
    if (name == "MAXX") return Value::number(count == 0 ? 0 : max);
    return Value::number(sum);
}

}  // namespace kestova::compute::internal
