// Formulas as a workbook file stores them and as the spreadsheet writes them.
//
// The file format stores every function newer than its first edition with a prefix, "_xlfn."
// (FILTER and SORT "_xlfn._xlws."), the parameter names of LET and LAMBDA with "_xlpm.", and a
// spill reference A1# as _xlfn.ANCHORARRAY(A1). The spreadsheet writes none of these. Reading
// takes the prefixes of the functions the table knows away (an unknown prefixed function keeps
// its text, so that it is saved as it came); writing puts them back on every function of the
// table, whether it came from a file or was typed.
#pragma once

#include <string>
#include <string_view>

namespace kestova::ooxml {

// Whether the format stores the function (upper case, without prefix) with a prefix, and which:
// "_xlfn." or "_xlfn._xlws."; null when it stores it bare.
const char* stored_function_prefix(std::string_view upper_name);

// The formula (without "=") as the spreadsheet writes it; false, with `out` untouched, when it
// reads the same.
bool formula_from_file(std::string_view stored, std::string& out);
// The formula (without "=") as the file format stores it; false, with `out` untouched, when it
// is stored as it is.
bool formula_to_file(std::string_view formula, std::string& out);

}  // namespace kestova::ooxml
