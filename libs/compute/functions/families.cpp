// The list of function families: a new family adds its registration call here.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

void register_all_families(FunctionTable& table) {
    register_logical_functions(table);
    register_host_functions(table);
    register_aggregate_functions(table);
    register_database_functions(table);
    register_criteria_functions(table);
    register_information_functions(table);
    register_subtotal_functions(table);
    register_lookup_functions(table);
}

}  // namespace kestova::compute::internal
