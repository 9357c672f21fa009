// The list of function families: a new family adds its registration call here.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

void register_all_families(FunctionTable& table) {
    register_logical_functions(table);
    register_sum_stand_in(table);
}

}  // namespace kestova::compute::internal
