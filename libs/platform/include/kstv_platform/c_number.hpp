// Reading numbers with "." as the decimal point whatever the process locale: strtod under a
// private "C" locale, for file formats, formulas and typed values that must not change meaning
// when the user runs the suite in Spanish or German.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string_view>

namespace kstv::platform {

// The "C" locale object, made once for the whole process (never freed); (locale_t)0 only when the
// system cannot make one. For the *_l functions and uselocale around a formatting call.
locale_t c_locale();

struct CNumber {
    // strtod's value: +-HUGE_VAL on overflow, zero or a subnormal on underflow, 0 when nothing reads.
    double value = 0;
    // Bytes read from the start of the text, leading white space included; 0 when no number starts it.
    std::size_t length = 0;
    // strtod's ERANGE: the value overflowed or underflowed.
    bool out_of_range = false;
};

// The longest number at the start of `text` as strtod reads it in the "C" locale: leading white
// space, an optional sign, decimal digits with an optional "." and exponent, hexadecimal "0x"
// numbers, "inf", "infinity" and "nan" in any case. Whatever follows is left (see `length`); the
// caller decides what it accepts. A NUL byte ends the text. errno is left as it was.
CNumber read_c_number(std::string_view text);

// The value of a hexadecimal digit (either case), or -1.
inline int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kstv::platform
