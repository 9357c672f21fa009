// The table of built-in functions behind Engine::apply.
//
// Each family of functions lives in its own file and fills the table through one registration
// function, listed once in families.cpp; the frame (volatile marking, unknown names) never
// changes when a family is added. A branch receives the upper-cased name it was called by, so
// members of one family can share a function and tell themselves apart by name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine.hpp"

namespace kestova::compute::internal {

// The error values most branches return.
inline Value value_error() { return Value::error("#VALUE!"); }
inline Value num_error() { return Value::error("#NUM!"); }

using BuiltinFn = Value (*)(Engine& e, const std::string& name, const Args& args);

class FunctionTable {
public:
    // Adds a name; a name added twice keeps its first function (each name has one branch).
    void add(std::string name, BuiltinFn fn) { fns_.emplace(std::move(name), fn); }
    BuiltinFn find(const std::string& name) const {
        auto it = fns_.find(name);
        return it == fns_.end() ? nullptr : it->second;
    }
    size_t size() const { return fns_.size(); }

private:
    std::unordered_map<std::string, BuiltinFn> fns_;
};

// The process-wide table, filled on first use and read-only afterwards.
const FunctionTable& builtin_functions();

// Calls every family's registration function (families.cpp).
void register_all_families(FunctionTable& table);

// Records the arity failure `message` on the Engine and returns "#ERROR!".
Value arity_error(Engine& e, const std::string& message);

// ---- Family registration functions, one per family file ----
void register_logical_functions(FunctionTable& table);
void register_host_functions(FunctionTable& table);  // TRANSLATE, COPILOT, IMAGE (host_bridge.cpp)
void register_rounding_functions(FunctionTable& table);
void register_math_functions(FunctionTable& table);
void register_engineering_functions(FunctionTable& table);
void register_complex_functions(FunctionTable& table);
void register_euro_functions(FunctionTable& table);
void register_continuous_distributions(FunctionTable& table);
void register_discrete_distributions(FunctionTable& table);
void register_t_f_distributions(FunctionTable& table);
void register_regression_functions(FunctionTable& table);
void register_forecast_functions(FunctionTable& table);
void register_order_statistics(FunctionTable& table);
void register_moment_functions(FunctionTable& table);
void register_hypothesis_tests(FunctionTable& table);
void register_aggregate_functions(FunctionTable& table);
void register_database_functions(FunctionTable& table);
void register_criteria_functions(FunctionTable& table);
void register_information_functions(FunctionTable& table);
void register_subtotal_functions(FunctionTable& table);
void register_lookup_functions(FunctionTable& table);
void register_reference_functions(FunctionTable& table);     // INDIRECT, OFFSET
void register_dynamic_array_functions(FunctionTable& table);  // SEQUENCE .. FILTER
void register_lambda_functions(FunctionTable& table);         // MAP .. MAKEARRAY
void register_reshaping_functions(FunctionTable& table);      // HSTACK .. VALUETOTEXT
void register_matrix_functions(FunctionTable& table);         // MUNIT .. MINVERSE
void register_web_pivot_functions(FunctionTable& table);  // WEBSERVICE, FILTERXML, GETPIVOTDATA
void register_cube_functions(FunctionTable& table);
void register_model_functions(FunctionTable& table);  // CALCULATE, the iterators, time intelligence
void register_annuity_functions(FunctionTable& table);
void register_depreciation_functions(FunctionTable& table);
void register_security_functions(FunctionTable& table);
void register_coupon_bond_functions(FunctionTable& table);
void register_cash_flow_series(FunctionTable& table);
void register_date_functions(FunctionTable& table);
void register_text_functions(FunctionTable& table);
void register_conversion_functions(FunctionTable& table);
void register_text_format_function(FunctionTable& table);  // TEXT
void register_search_functions(FunctionTable& table);
void register_character_functions(FunctionTable& table);
void register_sheet_info_functions(FunctionTable& table);

// ---- Stand-ins for tests ----
// A function consulted only for names the table does not hold, so that tests can supply SUM,
// ROWS or ISOMITTED while their families are missing; a real family always wins. Call before
// any evaluation runs on another thread.
void add_stand_in_function(const std::string& name, BuiltinFn fn);
BuiltinFn find_stand_in_function(const std::string& name);

}  // namespace kestova::compute::internal
