// The list of function families: a new family adds its registration call here.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

void register_all_families(FunctionTable& table) {
    register_logical_functions(table);
    register_host_functions(table);
    register_rounding_functions(table);
    register_math_functions(table);
    register_engineering_functions(table);
    register_complex_functions(table);
    register_euro_functions(table);
    register_sum_stand_in(table);
}

}  // namespace kestova::compute::internal
