// Numbers as the writer prints them into PDF operators and dictionaries.
#pragma once

#include <cstdint>
#include <string>

namespace kstv::pdf {

// Appends `value` with two decimals, trailing zeros and a trailing "." removed ("612", "0.5",
// "0.33"); NaN, infinities, "-0" and values too long for 64 characters are written as "0".
// Independent of the process locale.
void append_number(std::string& out, double value);

// The same with six decimals, for matrix coefficients (a rotation's sine and cosine).
void append_precise(std::string& out, double value);

// Appends an integer in plain decimal.
void append_int(std::string& out, std::int64_t value);

}  // namespace kstv::pdf
