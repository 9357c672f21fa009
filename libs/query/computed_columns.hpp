// Columns computed per row (the expression language, the M-like language, a two-way choice on a
// comparison) and the row filter on such a comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "query_table.hpp"

namespace kestova::query {

// The longest expression text the languages accept.
inline constexpr size_t kMaxExpressionBytes = 65536;

bool add_computed(kstv_query& q, const char* name, const char* expression);
bool add_mlang(kstv_query& q, const char* name, const char* expression);
bool conditional_column(kstv_query& q, const char* name, int32_t column, const char* op, const char* value,
                        const char* then_text, const char* else_text);
bool filter_rows(kstv_query& q, int32_t column, const char* op, const char* value);

enum class CompareOp { Contains, StartsWith, EndsWith, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// The operators of compare_cell, matched exactly.
bool lookup_compare_op(std::string_view op, CompareOp& out);

// The value a cell is compared with: its lower-cased text and its strict number.
struct CompareValue {
    std::string lowered;
    bool is_number = false;
    double number = 0;
};
CompareValue prepare_compare_value(const char* text);

bool compare_cell(const QueryCell& cell, CompareOp op, const CompareValue& value);

}  // namespace kestova::query
