// Number bases, unit conversion and the engineering functions evaluated as formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formula_fixture.hpp"
#include "kernels/number_bases.hpp"
#include "kernels/unit_conversion.hpp"

namespace kestova::compute::internal {
namespace engineering_functions_cases {

using testing::outcome;
using testing::Case;
using testing::check;
using testing::TestSheet;

// A text that fills all ten digits is read as a complement: from half of base^10 upwards, base^10
// is subtracted. Binary 1111111111 is 1023 - 1024 = -1, while 0111111111 stays 511. Octal
// 4000000000 is 536870912 - 1073741824 = -536870912, the lowest octal value.
TEST(NumberBases, ReadDigitTexts) {
    struct Read { const char* text; int32_t base; double expected; };
    const Read reads[] = {
        {"1111111111", 2, -1}, {"1000000000", 2, -512}, {"0111111111", 2, 511},
        {"FFFFFFFFFF", 16, -1}, {"7777777777", 8, -1}, {"ff", 16, 255},
        {"8000000000", 16, -549755813888.0}, {"4000000000", 8, -536870912}, {"0", 8, 0},
    };
    for (const Read& r : reads) {
        double v = 0;
        ASSERT_TRUE(parse_in_base(r.text, r.base, 10, v)) << r.text;
        EXPECT_EQ(v, r.expected) << r.text;
    }
    // The refusals cover an empty text, a digit outside the base, an eleventh digit, a sign and
    // blanks before or inside the digits. The expected field is a filler here and is not compared.
    const Read bad[] = {{"", 2, 0}, {"12", 2, 0}, {"10101010101", 2, 0}, {"-1", 2, 0},
                        {"1 0", 2, 0}, {" 1", 2, 0}, {"8", 8, 0}, {"G", 16, 0}};
    for (const Read& r : bad) {
        double v = 0;
        EXPECT_FALSE(parse_in_base(r.text, r.base, 10, v)) << r.text;
    }
    double v = 0;
    // All 1048576 characters are valid binary digits, so no bad digit can end the scan early.
    EXPECT_FALSE(parse_in_base(std::string(1 << 20, '1'), 2, 10, v));  // refused by its length
}

// This is the inverse of the reading test: a negative number is written as base^10 plus the
// number, so -512 becomes 1024 - 512 = 512, binary 1000000000. Places pad a non-negative number
// with zeros, as 5 with 8 places gives 00000101, but leave a negative one at its ten digits.
TEST(NumberBases, WriteDigitTexts) {
    // When has_places is false the places value carries no meaning and the shortest text is
    // expected. The flag is what tells an omitted argument from an explicit 0.
    struct Write { double x; int32_t base; int32_t places; bool has_places; const char* expected; };
    const Write writes[] = {
        {-1, 2, 0, false, "1111111111"}, {-1, 16, 0, false, "FFFFFFFFFF"},
        {5, 2, 8, true, "00000101"}, {-1, 2, 3, true, "1111111111"}, {0, 16, 0, false, "0"},
        {511, 2, 0, false, "111111111"}, {-512, 2, 0, false, "1000000000"},
        {549755813887.0, 16, 10, true, "7FFFFFFFFF"}, {-536870912, 8, 0, false, "4000000000"},
    };
    for (const Write& w : writes) {
        std::string out;
        ASSERT_TRUE(format_in_base(w.x, w.base, base_width(w.base), w.places, w.has_places, out)) << w.x;
        EXPECT_EQ(out, w.expected) << w.x;
    }
    // Too few places are refused rather than cut off: 5 is 101 and does not fit in 2. The other
    // rows step just outside the range (512 and -513 in binary, 2^39 in hexadecimal) or hold a
    // fraction, an infinity or NaN.
    const Write bad[] = {
        {5, 2, 2, true, ""}, {5, 2, 11, true, ""}, {5, 2, -1, true, ""}, {512, 2, 0, false, ""},
        {-513, 2, 0, false, ""}, {3.5, 2, 0, false, ""}, {INFINITY, 16, 0, false, ""},
        {NAN, 16, 0, false, ""}, {549755813888.0, 16, 0, false, ""}, {1e300, 8, 0, false, ""},
    };
    for (const Write& w : bad) {
        std::string out;
        EXPECT_FALSE(format_in_base(w.x, w.base, base_width(w.base), w.places, w.has_places, out)) << w.x;
    }
}

// Most units convert by a factor, but temperatures also need an offset: 100 C is 100 * 1.8 + 32 =
// 212 F. That is why 0 K to C is covered apart from the plain ratios.
TEST(UnitConversion, TableAndTemperatures) {
    struct Convert { double x; const char* from; const char* to; double expected; };
    const Convert ok[] = {
        {1, "lbm", "kg", 0.45359237}, {1, "yr", "day", 365.25}, {1, "c", "J", 4.184},
        {1, "mi", "km", 1.609344}, {100, "C", "F", 212}, {32, "fah", "kel", 273.15},
        {0, "K", "C", -273.15}, {1, "C", "C", 1}, {2.5, "m", "m", 2.5}, {1, "kn", "m/s", 0.5144444444444445},
        {1, "ly", "m", 9460730472580800}, {1, "HP", "h", 1}, {1, "acre", "m2", 4046.8564224},
        {1, "gal", "l", 3.785411784}, {1, "atm", "Pa", 101325},
    };
    for (const Convert& c : ok) {
        double out = 0;
        ASSERT_TRUE(convert_units(c.x, c.from, c.to, out)) << c.from << " " << c.to;
        // The comparison is exact, so a change in the order of multiplication and division can
        // fail here by one last bit even when the factors are right.
        EXPECT_EQ(out, c.expected) << c.from << " " << c.to;
    }
    // Unit names are matched with their case and length: KG, Kg and "g " are refused although kg
    // and g exist. Prefixes are not built freely either, since kJ and Mm fail while km passes.
    // Other rows pair units of different kinds, such as kg with m.
    const Convert bad[] = {
        {1, "KG", "g", 0}, {1, "Kg", "g", 0}, {1, "kJ", "J", 0}, {1, "Mm", "m", 0},
        {1, "kcal", "J", 0}, {1, "C", "m", 0}, {1, "kg", "m", 0}, {1, "m", "C", 0},
        {1, "", "", 0}, {1, "g ", "g", 0}, {1, "cel", "c", 0},
    };
    for (const Convert& c : bad) {
        double out = 0;
        EXPECT_FALSE(convert_units(c.x, c.from, c.to, out)) << c.from << " " << c.to;
    }
    double out = 0;
    // The explicit length 2 keeps the zero byte inside the string. A lookup that compared it as a
    // C string would stop at that byte and take it for "g".
    EXPECT_FALSE(convert_units(1, std::string("g\0", 2), "g", out));
    // The starting values -1 and 0 differ from a real result, so the check on the category also
    // shows that the lookup wrote its output.
    int32_t category = -1;
    double factor = 0;
    ASSERT_TRUE(find_convert_unit("c", category, factor));  // the calorie, not Celsius
    EXPECT_EQ(category, 4);
}

// SERIESSUM adds coefficient times x^(n + i*m): with x = 2, n = 1, m = 2 and coefficients 1, 2, 3
// that is 2 + 2*8 + 3*32 = 114. The first three rows pass the same coefficients as arguments, as a
// range and as an array, and must agree on 17.
TEST(EngineeringFunctions, Results) {
    TestSheet sheet;
    // A1 to A3 hold the coefficients 1, 2, 3 that the SERIESSUM rows read as a range.
    sheet.set("A1", Value::number(1));
    sheet.set("A2", Value::number(2));
    sheet.set("A3", Value::number(3));
    // Numbers cross between bases by value, not digit by digit: HEX2BIN("FFFFFFFE00") reads -512
    // and writes it at the binary width as 1000000000. Fractions in a base or in places are cut
    // off, so DECIMAL("zz",36.9) uses base 36 and gives 35*36 + 35 = 1295.
    const Case cases[] = {
        {"SERIESSUM(2,0,1,1,2,3)", "ok number 17"},
        {"SERIESSUM(2,0,1,A1:A3)", "ok number 17"},
        {"SERIESSUM(2,0,1,{1,2,3})", "ok number 17"},
        {"SERIESSUM(2,1,2,A1:A3)", "ok number 114"},
        {"BITAND(12,10)", "ok number 8"},
        {"BITOR(12,10)", "ok number 14"},
        {"BITXOR(12,10)", "ok number 6"},
        {"BITOR(1,2^50)", "ok number 1125899906842625"},
        {"BITXOR(0,2^63)", "ok number 9.22337203685478e+18"},
        {"BITLSHIFT(1,4)", "ok number 16"},
        {"BITLSHIFT(16,-4)", "ok number 1"},
        {"BITRSHIFT(16,4)", "ok number 1"},
        {"BITRSHIFT(13,2)", "ok number 3"},
        {"BITRSHIFT(1,-47)", "ok number 140737488355328"},
        {"BITLSHIFT(0,53)", "ok number 0"},
        {"ERF(0,1)", "ok number 0.842700792949715"},
        {"ERF(1)", "ok number 0.842700792949715"},
        {"ERF.PRECISE(-1)", "ok number -0.842700792949715"},
        {"ERFC(1)", "ok number 0.157299207050285"},
        {"ERFC.PRECISE(0)", "ok number 1"},
        {"DELTA()", "ok number 1"},
        {"DELTA(1,1.0000001)", "ok number 0"},
        {"GESTEP(-1)", "ok number 0"},
        {"GESTEP(0)", "ok number 1"},
        {"GESTEP(5,4)", "ok number 1"},
        {"CONVERT(1,\"lbm\",\"kg\")", "ok number 0.45359237"},
        {"CONVERT(100,\"C\",\"F\")", "ok number 212"},
        {"CONVERT(1,\"yr\",\"day\")", "ok number 365.25"},
        {"BESSELJ(1.9,1.7)", "ok number 0.581157072713434"},  // order truncated to 1
        {"BESSELJ(0,0)", "ok number 1"},
        {"BESSELJ(0,3)", "ok number 0"},
        {"BESSELJ(-1.9,1)", "ok number -0.581157072713434"},
        {"BASE(255,16)", "ok text FF"},
        {"BASE(7,2,8)", "ok text 00000111"},
        {"BASE(0,2)", "ok text 0"},
        {"BASE(35.9,36)", "ok text Z"},
        {"BASE(2^53,36)", "ok text 2GOSA7PA2GW"},
        {"DECIMAL(\"ff\",16)", "ok number 255"},
        {"DECIMAL(\"\",2)", "ok number 0"},
        {"DECIMAL(101,2)", "ok number 5"},
        {"DECIMAL(\"zz\",36.9)", "ok number 1295"},
        {"DEC2BIN(-1)", "ok text 1111111111"},
        {"DEC2BIN(5,8)", "ok text 00000101"},
        {"DEC2HEX(-1)", "ok text FFFFFFFFFF"},
        {"DEC2OCT(-1)", "ok text 7777777777"},
        {"DEC2HEX(255,4.9)", "ok text 00FF"},
        {"BIN2DEC(\"1111111111\")", "ok number -1"},
        {"BIN2DEC(101)", "ok number 5"},
        {"BIN2DEC(TRUE)", "ok number 1"},
        {"BIN2HEX(\"1111111111\")", "ok text FFFFFFFFFF"},
        {"BIN2OCT(\"111\",3)", "ok text 007"},
        {"HEX2BIN(\"FFFFFFFE00\")", "ok text 1000000000"},
        {"HEX2DEC(\"7fffffffff\")", "ok number 549755813887"},
        {"HEX2OCT(\"FFFFFFFFFF\")", "ok text 7777777777"},
        {"HEX2OCT(\"FFE0000000\")", "ok text 4000000000"},
        {"OCT2DEC(\"7777777777\")", "ok number -1"},
        {"OCT2HEX(\"17\")", "ok text F"},
    };
    check(sheet, std::begin(cases), std::end(cases));
}

// The strings separate two outcomes: "ok error" is an error value produced by a formula that ran,
// while "fail" is a formula rejected as a whole, here SERIESSUM called with too few arguments.
TEST(EngineeringFunctions, Errors) {
    TestSheet sheet;
    // Several rows sit right at a limit. BITAND refuses 2^48, while BITOR takes 2^50 in the table
    // of results and refuses 2^64. BITLSHIFT(0,54) fails although shifting 0 would give 0, so the
    // bound on the shift is independent of the result. BASE refuses 2^53+2 because 2^53+1 is not a
    // double, which makes it the next value after the accepted 2^53.
    const Case cases[] = {
        {"SERIESSUM(2,0,1)", "fail SERIESSUM needs (x,n,m,coeffs) | error #ERROR!"},
        {"SERIESSUM(1e200,2,1,1)", "ok error #NUM!"},
        {"SERIESSUM(1e200,1,1,1e200,1e200)", "ok error #NUM!"},
        {"SERIESSUM(2,0,1,1,\"x\")", "ok error #VALUE!"},
        {"SERIESSUM(2,0,1,1,1/0)", "ok error #DIV/0!"},
        {"BITAND(-1,1)", "ok error #NUM!"},
        {"BITAND(1.5,1)", "ok error #NUM!"},
        {"BITAND(2^48,1)", "ok error #NUM!"},
        {"BITAND(1,-1)", "ok error #NUM!"},
        {"BITAND(1,0.5)", "ok error #NUM!"},
        {"BITOR(1,2^64)", "ok error #NUM!"},
        {"BITXOR(1,1e300)", "ok error #NUM!"},
        {"BITLSHIFT(1,48)", "ok error #NUM!"},
        {"BITLSHIFT(0,54)", "ok error #NUM!"},
        {"BITRSHIFT(1,-54)", "ok error #NUM!"},
        {"BITLSHIFT(1,1e300)", "ok error #NUM!"},
        {"BITRSHIFT(1,-1e300)", "ok error #NUM!"},
        {"BITLSHIFT(1,2.5)", "ok error #NUM!"},
        {"CONVERT(1,\"KG\",\"g\")", "ok error #N/A"},
        {"CONVERT(1,\"C\",\"kg\")", "ok error #N/A"},
        {"CONVERT(1,1/0,\"m\")", "ok error #N/A"},  // the error's code is no unit
        {"CONVERT(1/0,\"m\",\"m\")", "ok error #DIV/0!"},
        {"CONVERT(1e308,\"km\",\"mm\")", "ok error #NUM!"},
        {"BESSELJ(1,-1)", "ok error #NUM!"},
        {"BESSELI(1,3e9)", "ok error #NUM!"},  // an order beyond 32 bits counts as negative
        {"BESSELY(0,1)", "ok error #NUM!"},
        {"BESSELK(-1,1)", "ok error #NUM!"},
        {"BESSELJ(1,200)", "ok number 0"},  // the first term underflows in tgamma
        {"BASE(10,37)", "ok error #NUM!"},
        {"BASE(10,1.9)", "ok error #NUM!"},
        {"BASE(-1,2)", "ok error #NUM!"},
        {"BASE(2^53+2,2)", "ok error #NUM!"},
        {"BASE(1,2,256)", "ok error #NUM!"},
        {"BASE(1,2,-1)", "ok error #NUM!"},
        {"BASE(1,1e300)", "ok error #NUM!"},
        {"DECIMAL(\"1 0\",2)", "ok error #NUM!"},
        {"DECIMAL(\"12\",2)", "ok error #NUM!"},
        {"DECIMAL(\"-1\",10)", "ok error #NUM!"},
        {"DECIMAL(\"1\",37)", "ok error #NUM!"},
        {"DECIMAL(1/0,10)", "ok error #DIV/0!"},
        {"DECIMAL(\"ZZZZZZZZZZZZZZZZZZZZ\",36)", "ok error #NUM!"},
        {"DECIMAL(\"8000000000000000\",16)", "ok error #NUM!"},
        {"DEC2BIN(5,2)", "ok error #NUM!"},
        {"DEC2BIN(512)", "ok error #NUM!"},
        {"DEC2BIN(3.5)", "ok error #NUM!"},
        {"DEC2BIN(1,11)", "ok error #NUM!"},
        {"DEC2BIN(1,-2)", "ok error #NUM!"},
        {"DEC2HEX(1,2e9)", "ok error #NUM!"},
        {"DEC2OCT(\"x\")", "ok error #VALUE!"},
        {"BIN2DEC(\"\")", "ok error #NUM!"},
        {"BIN2DEC(\"101\",-5)", "ok error #NUM!"},  // places are checked though not used
        {"BIN2DEC(\"12\")", "ok error #NUM!"},
        {"BIN2DEC(1/0)", "ok error #DIV/0!"},
        {"BIN2DEC(\"11111111111\")", "ok error #NUM!"},
        {"HEX2BIN(\"200\")", "ok error #NUM!"},
        {"HEX2DEC(\"-1\")", "ok error #NUM!"},
        {"OCT2HEX(\"8\")", "ok error #NUM!"},
        {"HEX2OCT(\"FFDFFFFFFF\")", "ok error #NUM!"},  // one below the octal width
        {"OCT2BIN(\"7\",-0.5)", "ok error #NUM!"},  // truncates to 0 places, fewer than the digits
    };
    check(sheet, std::begin(cases), std::end(cases));
}

TEST(EngineeringFunctions, HostileArgumentsEndPromptly) {
    // Huge orders, shifts and texts: each answers at once instead of looping.
    TestSheet sheet;
    // The expected answers follow the limits of the functions: for a fixed argument, J sinks to 0
    // as the order grows, while Y and K grow without bound in size and end as #NUM!.
    // BESSELI(1e300,5) overflows through its argument instead of its order.
    const Case cases[] = {
        {"BESSELK(1,2e9)", "ok error #NUM!"},
        {"BESSELK(1e-300,2147483647)", "ok error #NUM!"},
        {"BESSELY(1,2147483647)", "ok error #NUM!"},
        {"BESSELY(500,2147483647)", "ok error #NUM!"},
        {"BESSELK(700,2147483647)", "ok error #NUM!"},
        {"BESSELJ(1,2147483647)", "ok number 0"},
        {"BESSELI(1e300,5)", "ok error #NUM!"},
    };
    check(sheet, std::begin(cases), std::end(cases));
    // Z is a valid digit in base 36, so DECIMAL cannot escape through a bad digit and has to stop
    // on the length or the size of the number. The same text is no hexadecimal number and no unit,
    // which gives #NUM! and #N/A.
    std::string huge(200000, 'Z');
    EXPECT_EQ(outcome(sheet.eval("DECIMAL(\"" + huge + "\",36)")), "ok error #NUM!");
    EXPECT_EQ(outcome(sheet.eval("HEX2DEC(\"" + huge + "\")")), "ok error #NUM!");
    EXPECT_EQ(outcome(sheet.eval("CONVERT(1,\"" + huge + "\",\"m\")")), "ok error #N/A");
}

}  // namespace engineering_functions_cases
}  // namespace kestova::compute::internal
