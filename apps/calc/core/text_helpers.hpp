// Text helpers the spreadsheet's commands share: column letters and A1 references, numbers and
// dates typed by the user, folded words, file names, the references of a formula, edit distance,
// and the two-call reader of the sheet engine's texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_compute.h"

namespace kestova::calc {

// A text of the interface in its two languages.
struct TextPair {
    const char* english;
    const char* spanish;
};

// Letters of a zero-based column: 0 "A", 25 "Z", 26 "AA", 16383 "XFD". A negative column gives "".
std::string column_letters(int32_t col);

// Column letters then the one-based row number, without "$": (0, 0) is "A1".
std::string a1_reference(int32_t col, int32_t row);

// "A1" for one cell, else "A1:B5".
std::string range_text(int32_t first_col, int32_t first_row, int32_t last_col, int32_t last_row);

// At most `bytes` bytes of the text, cut before a UTF-8 character that would not fit whole.
std::string utf8_prefix(const std::string& text, size_t bytes);

// A decimal number with blanks (space, tab, CR, LF) around it: [+-] digits [. digits] or . digits,
// then an optional exponent. Hex, "inf", "nan", separators and values that overflow a double are
// refused, so every accepted value is finite.
bool parse_number(const std::string& text, double* value);

// The shortest decimal text that reads back as exactly `value` ("0.1", "1e+300", "-42"): what the
// program writes into a cell's input for a number. Not finite: "#NUM!".
std::string number_input_text(double value);

// Whether the cell holds the logical constant TRUE or FALSE (not a formula giving one, nor the
// text "TRUE").
bool is_logical_constant(kstv_sheet* sheet, int32_t col, int32_t row);

// The number at the start of the text as the C library's atof reads it, in the C locale ("2,5"
// reads 2 whatever the user's locale); text that begins with no number reads as 0.
double leading_number(const std::string& text);

// The integer at the start of the text as strtol reads it in base 10 (blanks, then a sign and
// digits), saturated to int32; text that begins with no digits reads as 0.
int32_t leading_int32(const std::string& text);

// A date of three numbers separated by "-", "." or "/": day/month/year (day_first) or
// month/day/year when the first is below 32, else year/month/day. Year 1900..9999, month 1..12,
// day 1..31. The serial counts 1900-01-01 as 1 and skips the nonexistent 1900-02-29 (60).
bool parse_date_text(const std::string& text, bool day_first, double* serial);

// ASCII letters lowered and digits kept, á é í ó ú ü ñ (either case) to their base letter, every
// other byte dropped.
std::string fold_word(const std::string& word);

// The part after the last "/" or "\".
std::string base_name(const std::string& path);

// Appends each cell or range reference of the formula ("$" kept) not yet in `refs`; names followed
// by "(" are functions and are skipped.
void collect_formula_refs(const std::string& formula, std::vector<std::string>& refs);

// Levenshtein distance over bytes.
int32_t edit_distance(const std::string& a, const std::string& b);

// An engine text getter (kstv_sheet_cell_input and its siblings).
using SheetTextGetter = kstv_result (*)(kstv_sheet*, int32_t, int32_t, char*, size_t*, kstv_error*);

// Asks for the length, then the text; every failure reads as "".
std::string read_api_string(SheetTextGetter getter, kstv_sheet* sheet, int32_t col, int32_t row);

}  // namespace kestova::calc
