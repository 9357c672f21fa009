// The text kernels and the text, conversion and TEXT functions: characters and byte weights,
// case and trimming, cutting with huge and hostile counts, number texts in any process locale,
// Roman and Thai numbers, and TEXT's date-code rule and numeric formatter.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "formula_fixture.hpp"
#include "kernels/text_kernels.hpp"

namespace kestova::compute::internal {
namespace text_functions_cases {

using testing::outcome;
using testing::Case;
using testing::check;
using testing::TestSheet;

// The two families differ outside their range. The whole_number functions answer the type's
// minimum for NaN and for values that do not fit, while saturated_count stops at the nearer end,
// so 3e9 becomes INT32_MIN in one and INT32_MAX in the other.
TEST(TextKernels, WholeNumbersAndCounts) {
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(whole_number_32(-2.9), -2);
    EXPECT_EQ(whole_number_32(3e9), INT32_MIN);
    EXPECT_EQ(whole_number_32(std::nan("")), INT32_MIN);
    EXPECT_EQ(whole_number_64(1e19), INT64_MIN);
    // This lies just inside the 64-bit range, whose lower end is about -9.22e18, so it must
    // convert normally and not fall back to the minimum.
    EXPECT_EQ(whole_number_64(-9e18), static_cast<int64_t>(-9e18));
    EXPECT_EQ(saturated_count(3e9), INT32_MAX);
    EXPECT_EQ(saturated_count(-3e9), INT32_MIN);
    // A double holds this half exactly. It is above INT32_MAX although its whole part still fits,
    // so it checks the very edge of the clamp.
    EXPECT_EQ(saturated_count(2147483647.5), INT32_MAX);
}

TEST(TextKernels, ColumnsThaiRomanAndSplitting) {
    struct Col { int32_t index; const char* letters; };
    // Indexes start at 0 and the letters have no zero digit, so each width begins right after the
    // last one ends: 26 one-letter names, then 26 * 26 = 676 two-letter names, which makes 701
    // "ZZ" and 702 "AAA". A negative index gives an empty text.
    for (const Col& c : {Col{0, "A"}, Col{25, "Z"}, Col{26, "AA"}, Col{701, "ZZ"}, Col{702, "AAA"},
                         Col{16383, "XFD"}, Col{-1, ""}})
        EXPECT_EQ(column_name(c.index), c.letters);
    struct Thai { uint64_t n; const char* words; };
    // The pairs cover the irregular words: a final 1 after a higher digit (11, 21, 101) has its
    // own form, and so has the 2 in 20. Digits are worded in groups of six, so the 1 after a
    // million in 1000001 is the plain word again, and a million millions repeats the word for
    // million.
    const Thai thai[] = {
        {0, "ศูนย์"}, {10, "สิบ"}, {11, "สิบเอ็ด"}, {20, "ยี่สิบ"}, {21, "ยี่สิบเอ็ด"},
        {101, "หนึ่งร้อยเอ็ด"}, {1000000, "หนึ่งล้าน"}, {1000001, "หนึ่งล้านหนึ่ง"},
        {1000000000000ULL, "หนึ่งล้านล้าน"}, {1, "หนึ่ง"}, {250000, "สองแสนห้าหมื่น"},
    };
    for (const Thai& t : thai) EXPECT_EQ(thai_number_words(t.n), t.words) << t.n;
    // An empty group adds no words; the word for zero comes from thai_number_words, as the first
    // pair above shows.
    EXPECT_EQ(thai_words_below_million(0), "");
    EXPECT_EQ(roman_digit_value('M'), 1000);
    // Only capitals are digits here and -1 marks everything else, whereas ARABIC further down
    // accepts " mcmxcix ".
    EXPECT_EQ(roman_digit_value('m'), -1);
    using Pieces = std::vector<std::string>;
    // Every delimiter ends a piece, so three commas give four pieces, the last one empty.
    EXPECT_EQ(split_by_delimiter("a,,b,", ","), (Pieces{"a", "", "b", ""}));
    // An empty delimiter matches nowhere, and the whole text comes back as one piece.
    EXPECT_EQ(split_by_delimiter("abc", ""), (Pieces{"abc"}));
    // Matches are taken from the left without overlap: the first two letters are the delimiter,
    // which leaves an empty piece before it and "a" after it.
    EXPECT_EQ(split_by_delimiter("aaa", "aa"), (Pieces{"", "a"}));
    EXPECT_EQ(split_by_delimiter("", ","), (Pieces{""}));
}

TEST(TextKernels, FixedNotationAndGrouping) {
    EXPECT_EQ(fixed_notation(1234.5, 2), "1234.50");
    // No minus sign may stand before a result that shows only zeros, whether the input is negative
    // zero or, as in the next line, a small negative number rounded away.
    EXPECT_EQ(fixed_notation(-0.0, 1), "0.0");
    EXPECT_EQ(fixed_notation(-0.001, 2), "0.00");
    // Only the digits between the sign and the decimal point are grouped; the fraction stays as it
    // is.
    EXPECT_EQ(group_thousands("-1234567.891"), "-1,234,567.891");
    EXPECT_EQ(group_thousands("123"), "123");
    EXPECT_EQ(group_thousands("1000"), "1,000");
    // Halves go away from zero. Rounding to even would give 2 here and -1234 in the next line.
    EXPECT_EQ(round_to_decimals(2.5, 0), 3);
    EXPECT_EQ(round_to_decimals(-1234.5, 0), -1235);
    // Negative decimals round to the left of the point, here to whole hundreds.
    EXPECT_EQ(round_to_decimals(1234.567, -2), 1200);
    EXPECT_EQ(round_to_decimals(1e100, 2), 1e100);  // no ulp moved by the division
    // Ten to the power 400 does not fit in a double, so this must come out as 0 rather than as
    // infinity or NaN.
    EXPECT_EQ(round_to_decimals(5, -400), 0);
}

TEST(TextFunctions, JoiningLengthCaseAndTrimming) {
    TestSheet s;
    // Four different values in A1:B2 make the joining order visible: column by column gives
    // "ab1TRUE", row by row would give "a1bTRUE".
    s.set("A1", Value::text("a"));
    s.set("A2", Value::text("b"));
    s.set("B1", Value::number(1));
    s.set("B2", Value::boolean(true));
    s.set("C1", Value::error("#N/A"));
    // The same block on another sheet must be read in the same order: "xyz" by columns, where rows
    // would give "xzy". B2 stays unset there and adds nothing.
    s.set_other("Sheet2", "A1", Value::text("x"));
    s.set_other("Sheet2", "A2", Value::text("y"));
    s.set_other("Sheet2", "B1", Value::text("z"));
    // Byte weights are not UTF-8 lengths: "é" counts 1, and each of the two characters of "日本"
    // counts 2, as does the emoji. Comparison with "=" and "<" ignores case while EXACT does not.
    // "ß" is not expanded to "ss", so "straße" sorts after "STRASSE" because "ß" has a higher code
    // point than "s".
    const Case cases[] = {
        {"CONCAT(A1:B2)", "ok text ab1TRUE"},  // column by column
        {"CONCAT(Sheet2!A1:B2)", "ok text xyz"},
        {"CONCAT({\"a\",\"b\";\"c\",\"d\"})", "ok text abcd"},  // arrays row by row
        {"CONCATENATE(\"x\",1.5,A1)", "ok text x1.5a"},
        {"CONCAT(A1:C1)", "ok error #N/A"},
        {"CONCAT(\"a\",NA())", "ok error #N/A"},
        {"CONCAT()", "ok text "},
        {"LEN(\"😀\")", "ok number 1"},
        {"LENB(\"😀\")", "ok number 2"},
        {"LENB(\"é\")", "ok number 1"},
        {"LENB(\"日本\")", "ok number 4"},
        {"LEN(1/0)", "ok error #DIV/0!"},
        {"LEN(12.5)", "ok number 4"},
        {"PHONETIC(12)", "ok text 12"},
        {"UPPER(\"aé\")", "ok text AÉ"},
        {"LOWER(\"ABC\")", "ok text abc"},
        {"TRIM(\"  a   b  \")", "ok text a b"},
        {"TRIM(\"   \")", "ok text "},
        {"LEN(TRIM(\" a\tb \"))", "ok number 3"},  // the tab stays
        {"PROPER(\"it's 2nd\")", "ok text It'S 2Nd"},
        {"PROPER(\"éCOLE ÉTÉ\")", "ok text École Été"},
        {"PROPER(\"élan vital\")", "ok text Élan Vital"},
        {"PROPER(\"ǆungla δΈΛΤΑ straße\")", "ok text ǅungla Δέλτα Straße"},
        {"PROPER(\"e\xCC\x81LAN\")", "ok text E\xCC\x81lan"},  // a combining mark keeps the word
        {"UPPER(\"café\")", "ok text CAFÉ"},
        {"LOWER(\"ÉCOLE ΣΑΣ İ\")", "ok text école σασ i"},
        {"\"É\"=\"é\"", "ok logical TRUE"},
        {"\"straße\"<\"STRASSE\"", "ok logical FALSE"},
        {"\"ÉCOLE\"<>\"école\"", "ok logical FALSE"},
        {"\"é\">\"z\"", "ok logical TRUE"},  // by code point after lower case
        {"EXACT(\"É\",\"é\")", "ok logical FALSE"},
        {"CLEAN(\"a\tb\")", "ok text ab"},
        {"EXACT(\"a\",\"A\")", "ok logical FALSE"},
        {"EXACT(NA(),\"#N/A\")", "ok logical TRUE"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// Counts far outside the 32-bit range must act like very large or very small ones and never wrap
// around.
TEST(TextFunctions, CuttingAndRepeating) {
    TestSheet s;
    // A count that is too large takes what there is, and a negative one takes nothing in LEFT and
    // MID but is an error in REPT. A start below 1 is "#VALUE!", while a start past the end gives
    // an empty text, or in REPLACE appends. The byte forms never split a character: LEFTB("日本",1)
    // returns the whole first one. 16384 emoji would need 32768 UTF-16 units, one above the limit.
    const Case cases[] = {
        {"LEFT(\"abc\")", "ok text a"},
        {"LEFT(\"abc\",3e9)", "ok text abc"},
        {"RIGHT(\"abc\",3e9)", "ok text abc"},
        {"LEFT(\"abc\",-1)", "ok text "},
        {"LEFT(\"abc\",-3e9)", "ok text "},
        {"LEFTB(\"日本\",1)", "ok text 日"},
        {"RIGHTB(\"日本\",1)", "ok text 本"},
        {"MID(\"abcdef\",2,3)", "ok text bcd"},
        {"MID(\"abc\",0,1)", "ok error #VALUE!"},
        {"MID(\"abc\",-3e9,1)", "ok error #VALUE!"},
        {"MID(\"abc\",3e9,1)", "ok text "},
        {"MID(\"abc\",2,3e9)", "ok text bc"},
        {"MID(\"abc\",2,-5)", "ok text "},
        {"MIDB(\"añb\",2,1)", "ok text ñ"},
        {"REPT(\"ab\",3)", "ok text ababab"},
        {"LEN(REPT(\"€\",32767))", "ok number 32767"},  // characters, not bytes
        {"LEN(REPT(\"😀\",16383))", "ok number 16383"},  // two UTF-16 units each
        {"REPT(\"😀\",16384)", "ok error #VALUE!"},
        {"REPT(\"a\",-1)", "ok error #VALUE!"},
        {"REPT(\"a\",32768)", "ok error #VALUE!"},
        {"REPT(\"\",32767)", "ok text "},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "ok text a+b+c"},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "ok text a-b+c"},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",1e300)", "ok text a-b-c"},
        {"SUBSTITUTE(\"a-b\",\"-\",\"+\",0)", "ok error #VALUE!"},
        {"SUBSTITUTE(\"abc\",\"\",\"x\")", "ok text abc"},
        {"SUBSTITUTE(\"aaa\",\"aa\",\"b\")", "ok text ba"},
        {"REPLACE(\"abcdef\",2,3,\"X\")", "ok text aXef"},
        {"REPLACE(\"abc\",0,1,\"X\")", "ok error #VALUE!"},
        {"REPLACE(\"abc\",-2147483648,1,\"X\")", "ok error #VALUE!"},
        {"REPLACE(\"abc\",3e9,1,\"X\")", "ok text abcX"},
        {"REPLACE(\"abc\",2,3e9,\"X\")", "ok text aX"},
        {"REPLACEB(\"日本語\",2,1,\"-\")", "ok text 日-語"},
    };
    check(s, std::begin(cases), std::end(cases));
}

TEST(TextFunctions, IllFormedUtf8IsCutByteByByte) {
    TestSheet s;
    // Stray continuation bytes, a cut three-byte sequence and 0xFF: each is one character.
    s.set("A1", Value::text(std::string("a\x80\xFF\xE6\x97")));
    // Three bytes of a four-byte sequence, so the text ends before the character is complete.
    s.set("A2", Value::text(std::string("\xF0\x9F\x98")));  // an emoji cut short
    // The functions here can be called with a single cell, which lets the loop below build each
    // call from the name alone.
    const char* functions[] = {"LEN", "LENB", "UPPER", "LOWER", "TRIM", "PROPER", "CLEAN", "LEFT", "RIGHT",
                               "CODE", "UNICODE", "JIS", "ASC", "ENCODEURL", "DETECTLANGUAGE", "ARABIC",
                               "VALUE", "DATEVALUE", "TIMEVALUE", "NUMBERVALUE", "CONCAT", "T"};
    for (const char* fn : functions) {
        for (const char* cell : {"A1", "A2"}) {
            const EvalResult r = s.eval(std::string(fn) + "(" + cell + ")");
            // Only evaluation itself has to succeed. An error value such as "#VALUE!" is an
            // accepted answer, so the exact results are left to the checks after the loop.
            EXPECT_TRUE(r.ok) << fn << " " << cell;
        }
    }
    // One letter and four broken bytes give five characters. LENB below gives 5 as well, since
    // each broken byte also weighs 1.
    EXPECT_EQ(outcome(s.eval("LEN(A1)")), "ok number 5");
    EXPECT_EQ(outcome(s.eval("LEN(A2)")), "ok number 3");
    EXPECT_EQ(outcome(s.eval("LENB(A1)")), "ok number 5");
    // Characters 4 and 5 are the two bytes of the cut sequence. Taking them apart and joining them
    // again must give the same bytes, with nothing replaced or dropped.
    EXPECT_EQ(outcome(s.eval("MID(A1,4,2)=MID(A1,4,1)&MID(A1,5,1)")), "ok logical TRUE");
    EXPECT_EQ(outcome(s.eval("CODE(MID(A1,3,1))")), "ok number 255");
    // These need more arguments than the loop above supplies. The TEXTSPLIT delimiter is itself a
    // broken byte that occurs in A1.
    for (const char* f : {"MID(A1,2,3)", "RIGHT(A2,2)", "REPLACE(A1,2,2,\"x\")", "SUBSTITUTE(A1,\"b\",\"c\")",
                          "FIND(\"b\",A1)", "SEARCH(\"?b\",A1)", "TEXTSPLIT(A1,\"\xE6\")", "REGEXTEST(A1,\".b\")",
                          "REGEXREPLACE(A1,\"[\\x80-\\xff]\",\"-\")", "TEXTBEFORE(A1,\"b\")"})
        EXPECT_TRUE(s.eval(f).ok) << f;
}

TEST(ConversionFunctions, NumbersToTextAndBack) {
    TestSheet s;
    // The expected lengths can be worked out by hand: FIXED(1,127) has one digit, the point and
    // 127 decimals, 129 in all, and DOLLAR(1,40) has "$", one digit, the point and 30 decimals, 33
    // in all. VALUE turns even an error argument into "#VALUE!". ARABIC is lenient about order, so
    // "IM" is 1000 - 1 = 999. BAHTTEXT leaves out the baht part when only satang remain, as for
    // 0.5.
    const Case cases[] = {
        {"VALUE(\" 12.5 \")", "ok number 12.5"},
        {"VALUE(\"1,000\")", "ok error #VALUE!"},
        {"VALUE(Z99)", "ok number 0"},
        {"VALUE(\"nan\")", "ok error #VALUE!"},
        {"VALUE(\"inf\")", "ok error #VALUE!"},
        {"VALUE(\"-Infinity\")", "ok error #VALUE!"},
        {"VALUE(\"1e999\")", "ok error #VALUE!"},
        {"VALUE(1/0)", "ok error #VALUE!"},
        {"NUMBERVALUE(\"1.234,5\",\",\",\".\")", "ok number 1234.5"},
        {"NUMBERVALUE(\"   \")", "ok number 0"},
        {"NUMBERVALUE(\"12%\")", "ok error #VALUE!"},
        {"NUMBERVALUE(\"nan\")", "ok error #VALUE!"},
        {"NUMBERVALUE(\"1 000.5\")", "ok number 1000.5"},
        {"FIXED(1234.567)", "ok text 1,234.57"},
        {"FIXED(1234.567,-2)", "ok text 1,200"},
        {"FIXED(1234.567,2,1)", "ok text 1234.57"},
        {"FIXED(-1234.5,0)", "ok text -1,235"},
        {"FIXED(1,128)", "ok error #VALUE!"},
        {"LEN(FIXED(1,127))", "ok number 129"},
        {"FIXED(5,-400)", "ok text 0"},
        {"FIXED(-0.001)", "ok text 0.00"},
        {"DOLLAR(-1234.567)", "ok text ($1,234.57)"},
        {"DOLLAR(1234.567,0)", "ok text $1,235"},
        {"LEN(DOLLAR(1,40))", "ok number 33"},  // 30 decimals at most
        {"DOLLAR(-0.001)", "ok text $0.00"},
        {"ROMAN(1999)", "ok text MCMXCIX"},
        {"ROMAN(4000)", "ok error #VALUE!"},
        {"ROMAN(0)", "ok text "},
        {"ARABIC(\" mcmxcix \")", "ok number 1999"},
        {"ARABIC(\"-XIV\")", "ok number -14"},
        {"ARABIC(\"X V\")", "ok error #VALUE!"},
        {"ARABIC(\"IM\")", "ok number 999"},
        {"ARABIC(\"   \")", "ok number 0"},
        {"BAHTTEXT(21.25)", "ok text ยี่สิบเอ็ดบาทยี่สิบห้าสตางค์"},
        {"BAHTTEXT(0)", "ok text ศูนย์บาทถ้วน"},
        {"BAHTTEXT(0.5)", "ok text ห้าสิบสตางค์"},
        {"BAHTTEXT(-1)", "ok text ลบหนึ่งบาทถ้วน"},
        {"BAHTTEXT(1e15)", "ok error #VALUE!"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// Uses Python's formatting of the same double as the reference, because every digit of 1e100 has
// to be right and not only the first seventeen.
TEST(ConversionFunctions, FixedHasNoLengthCut) {
    TestSheet s;
    // The empty end keeps a newline out of the output, so the buffer can be compared as it is.
    FILE* p = popen("/usr/bin/python3 -c 'print(f\"{1e100:,.2f}\", end=\"\")' 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    // The buffer starts zeroed and fread is given one byte less than its size, so the text is
    // always terminated.
    char buf[512] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    // popen starts a shell and succeeds even when the interpreter is missing; empty output is what
    // shows it. The skip leaves the test here, so the length check at the end is not run either.
    if (n == 0) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(outcome(s.eval("FIXED(1e100)")), std::string("ok text ") + buf);
    // The length is one sign, 309 whole digits, the point and 127 decimals: 1 + 309 + 1 + 127 =
    // 438.
    EXPECT_EQ(outcome(s.eval("LEN(FIXED(-1.7e308,127,1))")), "ok number 438");
}

TEST(ConversionFunctions, NumberTextsIgnoreTheProcessLocale) {
    // A GUI may set a locale with "," as its decimal point; the formula engine must not follow.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returns.
    std::string old = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale the system has. The decimal comma is in play only when a German or
    // French one is installed; C.UTF-8 uses a point.
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name)) break;
    TestSheet s;
    const Case cases[] = {
        {"FIXED(1234.5,1)", "ok text 1,234.5"},
        {"TEXT(0.256,\"0.0%\")", "ok text 25.6%"},
        {"VALUE(\"1.5\")", "ok number 1.5"},
        {"NUMBERVALUE(\"2.25\")", "ok number 2.25"},
        {"DOLLAR(0.5)", "ok text $0.50"},
        {"\"\"&1.5", "ok text 1.5"},
    };
    check(s, std::begin(cases), std::end(cases));
    // The locale belongs to the whole process, so without this the tests that run later would
    // inherit it.
    std::setlocale(LC_ALL, old.c_str());
}

TEST(TextFormatFunction, NumericCodesAndDateDetection) {
    TestSheet s;
    // A digit placeholder decides between number and date: "m" alone shows the month of serial 3,
    // which is 1, while in "0 m" the letter is literal. Several answers are plainer than a
    // spreadsheet user may expect: "000" does not pad, "#.##" keeps both decimals, a trailing
    // comma does not divide by a thousand, and a negative number does not use the second section.
    const Case cases[] = {
        {"TEXT(1234.567,\"#,##0.00\")", "ok text 1,234.57"},
        {"TEXT(0.256,\"0.0%\")", "ok text 25.6%"},
        {"TEXT(5,\"000\")", "ok text 5"},
        {"TEXT(0.5,\"#.##\")", "ok text 0.50"},
        {"TEXT(-1234.5,\"#,##0;(#,##0)\")", "ok text -1,235"},
        {"TEXT(1234,\"$#,##0\")", "ok text $1,234"},
        {"TEXT(1234,\"\"\"EUR \"\"0\")", "ok text \"EUR \"1234"},
        {"TEXT(1234,\"0,\")", "ok text 1234,"},
        {"TEXT(0.5,\"%0\")", "ok text %50%"},
        {"TEXT(45000,\"dd/mm/yyyy\")", "ok text 15/03/2023"},
        {"TEXT(0.75,\"h:mm AM/PM\")", "ok text 6:00 PM"},
        {"TEXT(3,\"m\")", "ok text 1"},
        {"TEXT(3,\"0 m\")", "ok text 3 m"},
        {"TEXT(1.5,\"General\")", "ok text 1.5"},
        {"TEXT(2,\"\")", "ok text 2"},
        {"TEXT(2)", "ok text 2"},
        {"TEXT(\"abc\",\"0\")", "ok error #VALUE!"},
        {"TEXT(1/0,\"0\")", "ok error #DIV/0!"},
    };
    check(s, std::begin(cases), std::end(cases));
    const EvalResult r = s.eval("TEXT(1.5,\"0.0000000000000000000000000000000000000000\")");
    // The value is read next, so a failed evaluation has to stop the test here.
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.str.size(), 32u);  // "1." and 30 decimals
    // 1e300 has 301 whole digits, which take 100 commas; with the point and two decimals that
    // makes 404.
    EXPECT_EQ(outcome(s.eval("LEN(TEXT(1e300,\"#,##0.00\"))")), "ok number 404");
}

}  // namespace text_functions_cases
}  // namespace kestova::compute::internal
