// The list of function families: a new family adds its registration call here.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

// Fills one function table by passing it by reference to the registration function of each family
// in turn. The functions defined in these families stay local to their own files, so the call made
// here is what brings their names into the table. Nothing is returned or checked between the
// calls.
void register_all_families(FunctionTable& table) {
    register_logical_functions(table);
    register_host_functions(table);
    register_rounding_functions(table);
    register_math_functions(table);
    register_engineering_functions(table);
    register_complex_functions(table);
    register_euro_functions(table);
    register_continuous_distributions(table);
    register_discrete_distributions(table);
    register_t_f_distributions(table);
    register_regression_functions(table);
    // One handler is added under four names and tells them apart by the name passed to it.
    register_forecast_functions(table);
    register_order_statistics(table);
    register_moment_functions(table);
    // Adds the dotted names and the older spellings, such as T.TEST and TTEST, with the same
    // handler for both.
    register_hypothesis_tests(table);
    register_aggregate_functions(table);
    register_database_functions(table);
    register_criteria_functions(table);
    register_information_functions(table);
    register_subtotal_functions(table);
    register_lookup_functions(table);
    register_reference_functions(table);
    register_dynamic_array_functions(table);
    register_lambda_functions(table);
    register_reshaping_functions(table);
    register_matrix_functions(table);
    register_web_pivot_functions(table);
    register_cube_functions(table);
    register_model_functions(table);
    register_annuity_functions(table);
    register_depreciation_functions(table);
    register_security_functions(table);
    register_coupon_bond_functions(table);
    register_cash_flow_series(table);
    register_date_functions(table);
    register_text_functions(table);
    register_conversion_functions(table);
    register_text_format_function(table);
    register_search_functions(table);
    register_character_functions(table);
    register_sheet_info_functions(table);
}

}  // namespace kestova::compute::internal
