// WEBSERVICE and FILTERXML, which reach no network and parse nothing: they pass an argument's
// error on and otherwise answer "#VALUE!"; and GETPIVOTDATA, which reads the top-left cell of
// the range it is given.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

Value fn_webservice(Engine& e, const std::string&, const Args& args) {
    const Value url = e.arg_value(args, 0);
    return url.is_error() ? url : Value::error("#VALUE!");
}

Value fn_filterxml(Engine& e, const std::string&, const Args& args) {
    const Value xml = e.arg_value(args, 0);
    if (xml.is_error()) return xml;
    const Value path = e.arg_value(args, 1);
    return path.is_error() ? path : Value::error("#VALUE!");
}

Value fn_getpivotdata(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "GETPIVOTDATA needs >=2 args");
    const Value field = e.arg_value(args, 0);
    if (field.is_error()) return field;
    if (args.size() >= 3) return Value::error("#REF!");
    if (!is_single_reference(args[1]) && !is_simple_range(args[1])) return Value::error("#REF!");
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(e, args[1], c1, r1, c2, r2)) return Value::error("#REF!");
    const Value v = e.ref_value(token_sheet(args[1]), c1, r1);
    if (v.is_error()) return v;
    return v.is_empty() ? Value::number(0) : v;
}

}  // namespace

void register_web_pivot_functions(FunctionTable& table) {
    table.add("WEBSERVICE", fn_webservice);
    table.add("FILTERXML", fn_filterxml);
    table.add("GETPIVOTDATA", fn_getpivotdata);
}

}  // namespace kestova::compute::internal
