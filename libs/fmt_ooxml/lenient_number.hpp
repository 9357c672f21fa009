// Numbers in attributes and values, read leniently: an optional sign and the leading decimal
// number count, the rest is ignored, and a text that does not begin with a number reads as 0.
// Integers are read in 64 bits and saturate, so a file's "99999999999" cannot overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova::ooxml {

int64_t lenient_int64(std::string_view text);
// lenient_int64 saturated to the int32 range.
int32_t lenient_int32(std::string_view text);
// "." is the decimal separator whatever the locale; an exponent is allowed.
double lenient_double(std::string_view text);

// An int64 brought into [lo, hi].
inline int32_t clamp_to(int64_t value, int32_t lo, int32_t hi) {
    return value < lo ? lo : value > hi ? hi : static_cast<int32_t>(value);
}

}  // namespace kestova::ooxml
