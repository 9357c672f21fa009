// Number and date formatting, and the date texts of cell input and validation. Everything here
// is locale-free: "." is the decimal point and "," the group separator whatever the locale.
//
// Serial date-time: the floor counts days from 30 December 1899 (serial 0) in the proleptic
// Gregorian calendar (serial 60 is 28 February 1900, 61 is 1 March 1900); the fraction is the
// time of day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::compute::internal {

// A numeric code prints at most this many decimals, however many placeholders it has.
inline constexpr int32_t kMaxFormatDecimals = 127;

// "#NUM!" for NaN and +infinity, "-#NUM!" for -infinity, else number_to_text.
std::string general_number_text(double x);

// The text of x under a cell's number-format code. "", exact "General" and "@" give the general
// text. A code holding 0, # or %, or none of the letters y d h s m and no "[", is numeric:
// % multiplies by 100 and appends one "%"; the 0 and # run after the first "." (commas skipped)
// gives the decimals (at most kMaxFormatDecimals); a comma before the first "." groups
// thousands; everything else of the code is ignored and a negative number has a leading minus.
// Non-finite values give the general text. Every other code is a date-time code.
std::string format_by_code(double x, const std::string& code);

// The text of a serial under a date-time code (see kstv_format_date in kstv_compute.h). A time
// of day that rounds to 86400 s carries into the next day; elapsed [h] [m] [s] are not carried.
// A serial whose day count is outside the 32-bit range gives general_number_text.
std::string format_date_time(double serial, const std::string& code);

// Days of a month (29 February only in leap years; 1900 is no leap year).
int32_t days_in_month(int64_t year, int32_t month);

// The serial of a date; days beyond the month's end count on into the next month.
double serial_from_ymd(int64_t year, int32_t month, int32_t day);

// DIGITS sep DIGITS sep DIGITS, nothing else. The first number is the month unless it is 13 or
// more and the second at most 12 (then it is the day). A year below 100 is 2000 + year below 30,
// else 1900 + year. False unless the day exists in its month; false for a part above 99999999.
bool parse_mdy_date(std::string_view text, char sep, int32_t& year, int32_t& month, int32_t& day);

// DIGITS-DIGITS-DIGITS with a year of at least 100 and a day that exists in its month.
bool parse_iso_date(std::string_view text, int32_t& year, int32_t& month, int32_t& day);

// Up to four characters of year, "-" or "/", up to two of month, "-" or "/", up to two of day
// (each read like a formatted-input integer: blanks and a sign allowed); the rest is ignored.
// False unless the day exists in its month.
bool parse_ymd_date(const std::string& text, double& serial);

// The cell-input order: parse_mdy_date with "/", with "-", then parse_iso_date.
bool parse_input_date(std::string_view text, double& serial);

}  // namespace kestova::compute::internal
