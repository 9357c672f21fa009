// Typed number reading (currency amounts, percentages, integers) and the value classes of the
// column profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::query {

enum class ColumnNumberType : int32_t { Currency, Decimal, Percentage, Integer, Number, Text };

// Exact lookup of an already lower-cased type name.
std::optional<ColumnNumberType> lookup_column_number_type(std::string_view name);

enum TypedParseStatus : int32_t { kTypedParsed = 0, kTypedEmpty = 1, kTypedNotNumber = 2 };

// Status and, for kTypedParsed, the value of a cell text read as `type` (not Text).
int32_t parse_typed_number(std::string_view text, ColumnNumberType type, double& value);

// Blanks removed, then at most one currency sign ("$", euro, pound, yen, the first in that
// order found at either end) and a three-letter code at the front or the back.
std::string strip_currency(std::string_view text);

bool is_null_or_blank_text(std::string_view text);
bool is_error_text(std::string_view text);
bool is_boolean_text(std::string_view text);
bool looks_like_date_text(std::string_view text);

// "#ERR!" exactly, or "#ERR!" and a colon and anything: the error texts of loaded data.
bool is_error_cell_text(std::string_view text);

}  // namespace kestova::query
