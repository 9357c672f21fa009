// The column function library of function columns: 32 named functions over the cells of one
// row and literal texts, and the export that adds such a column.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "query_table.hpp"

namespace kestova::query {

// Ids 0 to 31 in table order ("text.upper" ... "list.count"); 27 to 31 are the list functions,
// whose arguments are all columns.
struct ColumnFunctionInfo {
    int32_t id;
    const char* full_name;
    const char* short_name;
    int32_t min_args;
    int32_t max_args;  // -1: no upper bound
};

// The first entry whose full or short name equals the name once lower-cased.
const ColumnFunctionInfo* lookup_column_function(std::string_view name);
bool is_list_column_function(int32_t id);

struct FunctionColumnArgs {
    int32_t id = 0;
    int32_t count = 0;
    const int32_t* is_column = nullptr;
    const int32_t* columns = nullptr;
    const char* const* literals = nullptr;
};

// The new cell of one row. Throws BudgetExceeded for a result text above the languages' budget.
QueryCell eval_function_column(const FunctionColumnArgs& args, const Row& row);

bool add_function_column(kstv_query& q, const char* name, const char* function, const int32_t* arg_is_column,
                         const int32_t* arg_columns, const char* const* arg_literals, int32_t arg_count);

// Rounding of the function library: digits clamped to -15..15, negative digits round to tens,
// hundreds and so on.
double round_to_digits(double x, int32_t digits);
double round_toward_to_digits(double x, int32_t digits, bool upward);

}  // namespace kestova::query
