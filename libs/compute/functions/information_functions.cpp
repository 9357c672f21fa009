// The IS functions, N, T, NA, TYPE, ERROR.TYPE, ISREF, ISEVEN, ISODD, ISBETWEEN, AREAS and
// ISOMITTED: tests of a value or of the shape of an argument, which pass no error on unless
// their purpose is to read a number.
#include <cmath>

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// Answers questions about a value or about how an argument is written. Most handlers evaluate the
// argument and inspect the kind and flags of the result, so an error can be an answer instead of a
// failure. ISREF and AREAS look at the argument's tokens, because evaluation would lose the
// reference. Handlers shared by several names choose the test from the name they are called with.
Value fn_is_kind(Engine& e, const std::string& name, const Args& args) {
    const Value v = e.arg_value(args, 0);
    if (name == "ISNUMBER") return Value::boolean(v.is_number());
    if (name == "ISTEXT") return Value::boolean(v.is_text());
    if (name == "ISNONTEXT") return Value::boolean(!v.is_text());
    if (name == "ISBLANK") return Value::boolean(v.is_empty());
    if (name == "ISLOGICAL") return Value::boolean(v.is_number() && v.is_logical);
    if (name == "ISERROR") return Value::boolean(v.is_error());
    if (name == "ISERR") return Value::boolean(v.is_error() && v.str != "#N/A");
    return Value::boolean(v.is_error("#N/A"));  // ISNA
}

Value fn_isomitted(Engine& e, const std::string&, const Args& args) {
    if (args.size() != 1) return arity_error(e, "ISOMITTED needs 1 arg");
    return Value::boolean(e.arg_value(args, 0).is_omitted);
}

Value fn_n(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    if (v.is_error()) return v;
    // Text gives 0 without an attempt to convert it, so "12" is 0 as well.
    if (v.is_text()) return Value::number(0);
    double x = 0;
    if (!to_number(v, x)) x = 0;
    return Value::number(x);
}

Value fn_t(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    return v.is_text() ? v : Value::text("");
}

Value fn_na(Engine&, const std::string&, const Args&) { return Value::error("#N/A"); }

Value fn_type(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    switch (v.kind) {
        case Value::Array: return Value::number(64);
        // Logical values are stored as numbers with a flag, so the flag has to be looked at to
        // tell 4 from 1.
        case Value::Number: return Value::number(v.is_logical ? 4 : 1);
        case Value::Text: return Value::number(2);
        case Value::Error: return Value::number(16);
        // An empty value lands here and counts as a number.
        default: return Value::number(1);
    }
}

Value fn_error_type(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    // A value that is not an error has no code, and that is itself reported as #N/A.
    if (!v.is_error()) return Value::error("#N/A");
    static const std::pair<const char*, double> codes[] = {
        {"#NULL!", 1}, {"#DIV/0!", 2}, {"#VALUE!", 3}, {"#REF!", 4},   {"#NAME?", 5},
        {"#NUM!", 6},  {"#N/A", 7},    {"#SPILL!", 9}, {"#CALC!", 14},
    };
    for (const auto& [code, number] : codes)
        if (v.str == code) return Value::number(number);
    // Any error text not in the table shares the code 8.
    return Value::number(8);
}

Value fn_isref(Engine&, const std::string&, const Args& args) {
    return Value::boolean(args.size() == 1 && (is_single_reference(args[0]) || is_simple_range(args[0])));
}

Value fn_is_even_odd(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    // Truncated into 64 bits; NaN and values beyond the range become the smallest one (even).
    const int64_t n = (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0)
                          ? INT64_MIN
                          : static_cast<int64_t>(x);
    // Compared with 0 because the remainder of a negative odd number is -1: -3.7 truncates to -3,
    // and -3 % 2 is -1, so it is odd.
    const bool even = n % 2 == 0;
    return Value::boolean(name == "ISEVEN" ? even : !even);
}

Value fn_isbetween(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "ISBETWEEN needs >=3 args");
    // The last two start at 1 and are also read with default 1, so both bounds are inclusive
    // unless a zero is passed. If lo is above hi, no value satisfies both tests and the result is
    // false.
    double v = 0, lo = 0, hi = 0, lo_in = 1, hi_in = 1;
    Value err;
    if (!e.arg_number(args, 0, 0, v, err) || !e.arg_number(args, 1, 0, lo, err) ||
        !e.arg_number(args, 2, 0, hi, err) || !e.arg_number(args, 3, 1, lo_in, err) ||
        !e.arg_number(args, 4, 1, hi_in, err))
        return err;
    const bool above = lo_in != 0 ? v >= lo : v > lo;
    const bool below = hi_in != 0 ? hi >= v : hi > v;
    return Value::boolean(above && below);
}

bool is_reference_arg(const TokenVector& arg) { return is_single_reference(arg) || is_simple_range(arg); }

Value fn_areas(Engine& e, const std::string&, const Args& args) {
    if (args.size() != 1) return arity_error(e, "AREAS needs 1 arg");
    const TokenVector& arg = args[0];
    if (is_reference_arg(arg)) return Value::number(1);
    // TRUE and FALSE arrive as name tokens too, and are kept out because they are constants rather
    // than areas.
    if (arg.size() == 1 && (arg[0].kind == TokKind::StructRef ||
                            (arg[0].kind == TokKind::Name && arg[0].text != "TRUE" && arg[0].text != "FALSE"))) {
        // Resolved just to learn whether the name exists: #NAME? is passed on, while any other
        // result, even another error, counts as one area.
        const Value v = e.name_value(arg[0].text);
        if (v.is_error("#NAME?")) return v;
        return Value::number(1);
    }
    if (arg.size() < 3 || arg.front().kind != TokKind::LParen || arg.back().kind != TokKind::RParen)
        return Value::error("#VALUE!");
    // Starts with one piece, so each top-level comma adds one more: (A1,B2:C3) has one comma and
    // gives 2.
    std::vector<TokenVector> pieces(1);
    int depth = 0;
    for (size_t i = 1; i + 1 < arg.size(); ++i) {
        const Tok& t = arg[i];
        if (t.kind == TokKind::LParen) ++depth;
        // A negative depth means that the opening parenthesis was closed before the end, as in
        // (A1),(B1), where the first and last tokens are parentheses but do not match each other.
        if (t.kind == TokKind::RParen && --depth < 0) return Value::error("#VALUE!");
        // Commas inside nested parentheses do not split; they stay in the piece and are judged
        // with it below.
        if (t.kind == TokKind::Comma && depth == 0) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(t);
    }
    for (const TokenVector& piece : pieces)
        if (!is_reference_arg(piece)) return Value::error("#VALUE!");
    return Value::number(static_cast<double>(pieces.size()));
}

}  // namespace

void register_information_functions(FunctionTable& table) {
    // The handler treats any name it does not test for as ISNA, so a name added to this list needs
    // its own branch there.
    for (const char* name : {"ISNUMBER", "ISTEXT", "ISNONTEXT", "ISBLANK", "ISLOGICAL", "ISERROR", "ISERR", "ISNA"})
        table.add(name, fn_is_kind);
    table.add("ISOMITTED", fn_isomitted);
    table.add("N", fn_n);
    table.add("T", fn_t);
    table.add("NA", fn_na);
    table.add("TYPE", fn_type);
    table.add("ERROR.TYPE", fn_error_type);
    table.add("ISREF", fn_isref);
    table.add("ISEVEN", fn_is_even_odd);
    table.add("ISODD", fn_is_even_odd);
    table.add("ISBETWEEN", fn_isbetween);
    table.add("AREAS", fn_areas);
}

}  // namespace kestova::compute::internal
