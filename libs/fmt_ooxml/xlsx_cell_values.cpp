/*
 * Limits error texts to a fixed list by exact, case-sensitive comparison.
 */
#include "xlsx_cell_values.hpp"

#include <algorithm>
#include <iterator>

namespace kestova::ooxml {

namespace {

// The error values of the cell types, the dynamic-array ones included.
constexpr std::string_view kFileErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",   "#NAME?",
                                            "#NUM!",  "#N/A",    "#SPILL!", "#CALC!", "#GETTING_DATA",
                                            "#FIELD!", "#BLOCKED!", "#UNKNOWN!", "#CONNECT!", "#BUSY!"};

}  // namespace

// A known error is returned as the caller's own view, so it lives only as long as that text; the
// fallback is a literal.
std::string_view file_error_text(std::string_view error) {
    return std::find(std::begin(kFileErrors), std::end(kFileErrors), error) != std::end(kFileErrors) ? error
                                                                                                     : "#VALUE!";
}

}  // namespace kestova::ooxml
