// Complex-number texts: the reader and writers, and the 28 functions built on them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "formula_fixture.hpp"
#include "kernels/complex_kernels.hpp"

namespace kestova::compute::internal {
namespace complex_functions_cases {

using testing::outcome;
using testing::TestSheet;

// The parts are compared exactly, so the reader must give the same double as the compiler does for
// the literal. In "2-1e-5i" the first minus splits the parts and the second belongs to the
// exponent. A missing imaginary part leaves the suffix at i, blanks between the pieces are
// skipped, and empty text reads as zero.
TEST(ComplexKernels, ParseAcceptedShapes) {
    struct Case { const char* text; double re, im; char suffix; };
    const Case cases[] = {
        {"3+4i", 3, 4, 'i'},     {"3-4j", 3, -4, 'j'},        {"i", 0, 1, 'i'},
        {"-i", 0, -1, 'i'},      {"4", 4, 0, 'i'},            {"", 0, 0, 'i'},
        {"1e-5+2i", 0.00001, 2, 'i'}, {"2-1e-5i", 2, -0.00001, 'i'}, {"+3i", 0, 3, 'i'},
        {" 3 + 4 i ", 3, 4, 'i'}, {"\t-2.5j\n", 0, -2.5, 'j'}, {"1E+2-3i", 100, -3, 'i'},
        {"3+i", 3, 1, 'i'},      {"3-j", 3, -1, 'j'},         {"-1.5e3", -1500, 0, 'i'},
    };
    for (const Case& c : cases) {
        ComplexParts z;
        ASSERT_TRUE(parse_complex(c.text, z)) << c.text;
        EXPECT_EQ(z.real, c.re) << c.text;
        EXPECT_EQ(z.imag, c.im) << c.text;
        EXPECT_EQ(z.suffix, c.suffix) << c.text;
    }
}

// The whole text must be used up, so a second suffix, a third part or a unit in front of its
// number is refused. The suffix must be lower case and the decimal mark a point. A part too large
// for a double is refused too, not read as infinity.
TEST(ComplexKernels, ParseRejectsEverythingElse) {
    const char* bad[] = {"3+4I", "3+4i+5", "4ii", "--3i", "abc", "3i4", "i3", "1e999",
                         "1e999i", "3+4k", "1,5", "1.5.2i", "+", "-", "e", "3e+i",
                         "TRUE", "#DIV/0!"};
    for (const char* text : bad) {
        ComplexParts z;
        EXPECT_FALSE(parse_complex(text, z)) << text;
    }
    ComplexParts z;
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "3", which is a valid number.
    EXPECT_FALSE(parse_complex(std::string("3\0+4i", 5), z));  // an embedded NUL is left over
    EXPECT_FALSE(parse_complex(std::string(100000, '1') + "i", z));  // out of range
}

// Both writers keep 15 significant digits, so 1/3 ends after fifteen 3s and 2.9999999999999996
// becomes 3. They part ways on rounding noise: format_complex writes a real part of 1.22e-16 in
// full, while format_complex_text drops it and leaves "2i". A zero part is left out, a unit part
// is written as the bare suffix, and negative zero shows no sign.
TEST(ComplexKernels, Writers) {
    struct Case { double re, im; char suffix; const char* exact; const char* snapped; };
    const Case cases[] = {
        {3, 4, 'i', "3+4i", "3+4i"},
        {3, -4, 'i', "3-4i", "3-4i"},
        {0, 1, 'i', "i", "i"},
        {0, -1, 'i', "-i", "-i"},
        {3, 1, 'i', "3+i", "3+i"},
        {3, -1, 'i', "3-i", "3-i"},
        {0, -2.5, 'i', "-2.5i", "-2.5i"},
        {3, 0, 'i', "3", "3"},
        {0, 0, 'j', "0", "0"},
        {1.5, 1e20, 'j', "1.5+1e+20j", "1.5+1e+20j"},
        {0.1, 1.0 / 3, 'i', "0.1+0.333333333333333i", "0.1+0.333333333333333i"},
        {1.2246467991473532e-16, 2, 'i', "1.22464679914735e-16+2i", "2i"},
        {2.9999999999999996, 0, 'i', "3", "3"},
        {0.5, 0.5, 'i', "0.5+0.5i", "0.5+0.5i"},
        {-0.0, -0.0, 'i', "0", "0"},
        {1e12 + 0.001, 1, 'i', "1000000000000+i", "1000000000000+i"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_complex(c.re, c.im, c.suffix).str, c.exact) << c.re << " " << c.im;
        EXPECT_EQ(format_complex_text(c.re, c.im, c.suffix).str, c.snapped) << c.re << " " << c.im;
        // The result is a text value even where it reads like a plain number, such as "3".
        EXPECT_TRUE(format_complex(c.re, c.im, c.suffix).is_text());
    }
    EXPECT_EQ(format_complex_text(1 + 2e-11, 0, 'i').str, "1.00000000002");  // outside the snap
}

// A zero divisor is reported through the return value. For the other case, (1+i)/(1-i) = (1+i)²/2
// = 2i/2 = i, which must come out without any rounding error.
TEST(ComplexKernels, Divide) {
    double re = 0, im = 0;
    EXPECT_FALSE(complex_divide(1, 0, 0, 0, re, im));
    ASSERT_TRUE(complex_divide(1, 1, 1, -1, re, im));
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 1);
}

// The texts are compared whole, so any leftover rounding noise in a part would show. For example
// (1+i)³ = 2i(1+i) = -2+2i. Where the operands differ in suffix, as in IMSUM("1+2i","3-4j"), the
// result takes i from the first one. IMARGUMENT("i") is π/2 in 15 digits, with the final zero
// dropped.
TEST(ComplexFunctions, ExactTexts) {
    struct Case { const char* formula; const char* expected; };
    const Case cases[] = {
        {"COMPLEX(3,4)", "ok text 3+4i"},
        {"COMPLEX(3,4,\"j\")", "ok text 3+4j"},
        {"COMPLEX(3,4,\"\")", "ok text 3+4i"},
        {"COMPLEX(0,1)", "ok text i"},
        {"COMPLEX(3,0)", "ok text 3"},
        {"COMPLEX(0,0)", "ok text 0"},
        {"COMPLEX(1.5,2)", "ok text 1.5+2i"},
        {"IMREAL(\"3+4i\")", "ok number 3"},
        {"IMAGINARY(\"-j\")", "ok number -1"},
        {"IMABS(\"3+4i\")", "ok number 5"},
        {"IMREAL()", "ok number 0"},
        {"IMREAL(5)", "ok number 5"},
        {"IMREAL(\"3 + 4i\")", "ok number 3"},
        {"IMREAL(\"1.5+2i\")", "ok number 1.5"},
        {"IMARGUMENT(\"i\")", "ok number 1.5707963267949"},
        {"IMSUM(\"1+2i\",\"3-4j\")", "ok text 4-2i"},
        {"IMSUM(\"1+i\",\"1\",\"1\")", "ok text 2+i"},  // two operands only
        {"IMSUB(\"1+2j\",\"1+2i\")", "ok text 0"},
        {"IMPRODUCT(\"1+2i\",\"3+4i\")", "ok text -5+10i"},
        {"IMCONJUGATE(\"3+4i\")", "ok text 3-4i"},
        {"IMCONJUGATE(\"-2j\")", "ok text 2j"},
        {"IMSQRT(\"-4\")", "ok text 2i"},
        {"IMSQRT(\"3+4i\")", "ok text 2+i"},
        {"IMPOWER(\"1+i\",3)", "ok text -2+2i"},
        {"IMPOWER(\"i\",2)", "ok text -1"},
        {"IMPOWER(\"0\",0)", "ok text 1"},
        {"IMPOWER(\"0\",-1)", "ok text 0"},
        {"IMPOWER(\"2j\",2)", "ok text -4"},
        {"IMEXP(\"0\")", "ok text 1"},
        {"IMDIV(\"1+i\",\"1-i\")", "ok text i"},
        {"IMDIV(\"4j\",\"2\")", "ok text 2j"},
        {"IMLN(\"-1\")", "ok text 3.14159265358979i"},
        {"IMLOG2(\"8\")", "ok text 3"},
        {"IMLOG10(\"100\")", "ok text 2"},
        {"IMTAN(\"0\")", "ok text 0"},
        {"IMSEC(\"0\")", "ok text 1"},
        {"IMSECH(\"0\")", "ok text 1"},
        {"IMCOSH(\"0\")", "ok text 1"},
        {"IMSIN(\"0j\")", "ok text 0"},
        {"IMEXP(\"1000+i\")", "ok text inf+infi"},  // parts that are not finite stay text
    };
    TestSheet sheet;
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

// The root of -3-4i checks the choice of branch: both 1-2i and -1+2i square to it, and the one
// with the positive real part is expected.
TEST(ComplexFunctions, AgainstPythonCmath) {
    // Parts of cmath's results (Python 3), read back through IMREAL and IMAGINARY.
    struct Case { const char* formula; double re, im; };
    const Case cases[] = {
        {"IMEXP(\"1+i\")", 1.4686939399158851, 2.2873552871788423},
        {"IMTAN(\"1+i\")", 0.2717525853195118, 1.0839233273386946},
        {"IMLN(\"3+4i\")", 1.6094379124341003, 0.9272952180016122},
        {"IMSIN(\"2-3i\")", 9.15449914691143, 4.168906959966565},
        {"IMCOSH(\"0.5+2i\")", -0.4692579782290534, 0.473830620416407},
        {"IMCOT(\"1+2i\")", 0.0327977555337526, -0.984329226458191},
        {"IMCSCH(\"1+i\")", 0.30393100162842646, -0.6215180171704284},
        {"IMTANH(\"0.5-0.25i\")", 0.4854872810241353, -0.19805544995134958},
        {"IMLOG10(\"-2+i\")", 0.3494850021680094, 1.1630167557051545},
        {"IMSQRT(\"-3-4i\")", 1.0, -2.0},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const std::string f = c.formula;
        const EvalResult re = sheet.eval("IMREAL(" + f + ")");
        const EvalResult im = sheet.eval("IMAGINARY(" + f + ")");
        // The assertion ends the test before num is read from a value that is not a number.
        ASSERT_TRUE(re.ok && re.value.is_number()) << f << ": " << outcome(re);
        ASSERT_TRUE(im.ok && im.value.is_number()) << f << ": " << outcome(im);
        // The tolerance is relative because the parts have passed through text of 15 digits, which
        // alone can shift them by about 5e-15 of their size. The floor of 1e-300 keeps the
        // tolerance above zero should an expected part be 0.
        EXPECT_NEAR(re.value.num, c.re, 1e-13 * std::fmax(std::fabs(c.re), 1e-300)) << f;
        EXPECT_NEAR(im.value.num, c.im, 1e-13 * std::fmax(std::fabs(c.im), 1e-300)) << f;
    }
}

// COMPLEX takes numbers and passes an argument's error on, so 1/0 stays #DIV/0!. The IM functions
// read their operand as complex text, so anything unreadable, an error included, becomes #NUM!.
// IMLOG2("") fails because empty text reads as zero, which has no logarithm.
TEST(ComplexFunctions, Errors) {
    struct Case { const char* formula; const char* expected; };
    const Case cases[] = {
        {"COMPLEX(3,4,\"J\")", "ok error #VALUE!"},
        {"COMPLEX(3,4,\"k\")", "ok error #VALUE!"},
        {"COMPLEX(\"x\",4)", "ok error #VALUE!"},
        {"COMPLEX(1/0,4)", "ok error #DIV/0!"},
        {"IMREAL(1/0)", "ok error #NUM!"},  // an error's code is no complex number
        {"IMREAL(TRUE)", "ok error #NUM!"},
        {"IMREAL(\"3+4I\")", "ok error #NUM!"},
        {"IMARGUMENT(\"0\")", "ok error #DIV/0!"},
        {"IMSUM(\"1\",\"x\")", "ok error #NUM!"},
        {"IMDIV(\"1\",\"0\")", "ok error #NUM!"},
        {"IMDIV(\"x\",1/0)", "ok error #NUM!"},
        {"IMLN(\"0\")", "ok error #NUM!"},
        {"IMLOG2(\"\")", "ok error #NUM!"},
        {"IMCOT(\"0\")", "ok error #NUM!"},
        {"IMCSC(\"0\")", "ok error #NUM!"},
        {"IMCSCH(\"0\")", "ok error #NUM!"},
        {"IMCOTH(\"0\")", "ok error #NUM!"},
        {"IMPOWER(\"1+i\",\"x\")", "ok error #VALUE!"},
        {"IMPOWER(\"x\",1/0)", "ok error #NUM!"},  // the operand is checked first
        {"IMPOWER(\"2\",1/0)", "ok error #DIV/0!"},
    };
    TestSheet sheet;
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(ComplexFunctions, CommaDecimalProcessLocale) {
    // A null locale only asks for the current name. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the skip has no locale to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TestSheet sheet;
    // Results are gathered first and checked only after the locale is restored, so no check can
    // leave the test with the comma locale still set. In that locale strtod and printf use a
    // comma, which would stop "1.5" after the 1 and write "1,5".
    const std::string real = outcome(sheet.eval("IMREAL(\"1.5+2i\")"));
    const std::string text = outcome(sheet.eval("COMPLEX(1.5,2)"));
    ComplexParts z;
    const bool comma_read = parse_complex("1,5", z);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(real, "ok number 1.5");
    EXPECT_EQ(text, "ok text 1.5+2i");
    EXPECT_FALSE(comma_read);
}

}  // namespace complex_functions_cases
}  // namespace kestova::compute::internal
