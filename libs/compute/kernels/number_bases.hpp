// Digit texts of the base conversions (DEC2BIN to HEX2OCT): the table of the twelve functions,
// the two's-complement width of each base, and the reader and writer of digit texts.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::compute::internal {

struct BaseConversion {
    const char* name;
    int32_t source_base;
    int32_t target_base;
};

inline constexpr BaseConversion base_conversion_table[] = {
    {"DEC2BIN", 10, 2}, {"DEC2OCT", 10, 8}, {"DEC2HEX", 10, 16}, {"BIN2DEC", 2, 10},
    {"BIN2OCT", 2, 8},  {"BIN2HEX", 2, 16}, {"OCT2DEC", 8, 10},  {"OCT2BIN", 8, 2},
    {"OCT2HEX", 8, 16}, {"HEX2DEC", 16, 10}, {"HEX2BIN", 16, 2}, {"HEX2OCT", 16, 8},
};

// Two's-complement width in bits: 10 for base 2, 30 for base 8, 40 for any other base; ten
// digits fill it exactly.
int32_t base_width(int32_t base);

// Reads at most `max_length` digits (either case) of `base`; a full-width text with the top bit
// set is negative. False for the empty text, a longer one, or any byte that is no digit of the
// base (signs and blanks included).
bool parse_in_base(const std::string& text, int32_t base, size_t max_length, double& out);

// Writes the integer x (base 16 at most) in `width_bits` two's complement: negatives take the
// full ten digits and ignore the places; non-negatives are padded with '0' to `places` when
// `has_places`. False when x is not finite, not an integer, outside the signed width, or the
// places are above 10 or fewer than the digits.
bool format_in_base(double x, int32_t base, int32_t width_bits, int32_t places, bool has_places,
                    std::string& out);

}  // namespace kestova::compute::internal
