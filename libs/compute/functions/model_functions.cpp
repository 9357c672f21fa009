// The data-model names of the dispatcher: RELATED, the row iterators, CALCULATE and the TOTAL
// functions go to their operations with their arguments unevaluated; the date table functions,
// ALL and ALLEXCEPT have no table to return outside a CALCULATE filter argument.
#include "functions/dispatcher.hpp"
#include "model/time_intelligence.hpp"

namespace kestova::compute::internal {

namespace {

Value fn_related(Engine& e, const std::string&, const Args& args) { return e.related(args); }
Value fn_iterate(Engine& e, const std::string& name, const Args& args) { return e.iterate_rows(name, args); }
Value fn_calculate(Engine& e, const std::string&, const Args& args) { return e.calculate(args); }
Value fn_totalytd(Engine& e, const std::string&, const Args& args) { return e.total_ytd(args); }
Value fn_totalmtd(Engine& e, const std::string& name, const Args& args) { return e.total_to_date(args, name, 'M'); }
Value fn_totalqtd(Engine& e, const std::string& name, const Args& args) { return e.total_to_date(args, name, 'Q'); }

// Evaluates nothing and records nothing.
Value fn_table_function(Engine& e, const std::string&, const Args&) {
    return Value::error(e.resolver ? "#CALC!" : "#NAME?");
}

}  // namespace

void register_model_functions(FunctionTable& table) {
    table.add("RELATED", fn_related);
    for (const char* n : {"SUMX", "AVERAGEX", "COUNTX", "MINX", "MAXX"}) table.add(n, fn_iterate);
    table.add("CALCULATE", fn_calculate);
    table.add("TOTALYTD", fn_totalytd);
    table.add("TOTALMTD", fn_totalmtd);
    table.add("TOTALQTD", fn_totalqtd);
    for (const char* n : kDateTableFunctions) table.add(n, fn_table_function);
    table.add("ALL", fn_table_function);
    table.add("ALLEXCEPT", fn_table_function);
}

}  // namespace kestova::compute::internal
