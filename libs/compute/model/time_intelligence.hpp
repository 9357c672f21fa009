// Time intelligence: the date table functions as CALCULATE filter arguments, and the date
// arithmetic on whole serial days they share with TOTALYTD, TOTALMTD and TOTALQTD.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine.hpp"

namespace kestova::compute::internal {

// Period units: 'D' day, 'M' month, 'Q' calendar quarter, 'Y' calendar year.
// The first and last day of the period of `unit` that holds floor(x).
std::pair<double, double> period_bounds(double x, char unit);
// floor(x) moved by n units; a day that does not fit the target month becomes its last day.
double shift_date(double x, int32_t n, char unit);
// "YEAR", "QUARTER", "MONTH", "DAY" in any case to Y, Q, M, D; anything else to 0.
char interval_letter(const std::string& text);

// The fourteen date table functions, upper case.
extern const char* const kDateTableFunctions[14];

// DATESYTD ... NEXTDAY as a filter argument: recognised false (result false) for any other
// argument; recognised true and result true with the filter built; recognised true and result
// false with the error value for a malformed call or a column without dates.
bool date_filter_for(Engine& e, const TokenVector& arg, DateFilter& out, Value& error, bool& recognised);

}  // namespace kestova::compute::internal
