// SUM until the aggregate family is shared: the numbers of every argument added left to right.
// Registered after every family, so the family's own SUM wins once it is listed.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

Value fn_sum(Engine& e, const std::string&, const Args& args) {
    std::vector<double> numbers;
    Value err = e.collect_numbers(args, numbers);
    if (err.is_error()) return err;
    double total = 0;
    for (double x : numbers) total += x;
    return Value::number(total);
}

}  // namespace

void register_sum_stand_in(FunctionTable& table) { table.add("SUM", fn_sum); }

}  // namespace kestova::compute::internal
