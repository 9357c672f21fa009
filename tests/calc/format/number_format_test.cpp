// The number formatters: the kinds and custom codes over a table of values, the same text under a
// comma locale, and the currency literals the grid and the sheet engine both keep.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

#include "cell_grid.hpp"
#include "formatting.hpp"
#include "kstv_compute.h"
#include "number_format.hpp"

namespace kestova::calc::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct KindCase {
    double value;
    int32_t kind, decimals;
    const char* text;
};
const KindCase kKindCases[] = {
    {1234.5, kFormatCurrency, 2, "$1,234.50"},
    {-1234.5, kFormatCurrency, 2, "-$1,234.50"},
    {-0.0, kFormatCurrency, 2, "$0.00"},
    {-0.001, kFormatCurrency, 2, "-$0.00"},
    {-0.001, kFormatNumber, 2, "-0.00"},
    {0.125, kFormatPercent, 2, "12.50%"},
    {1234567.891, kFormatThousands, 2, "1,234,567.89"},
    {-1234.5, kFormatThousands, 2, "-1,234.50"},
    {45000, kFormatDate, 2, "3/15/2023"},
    {45000.75, kFormatDate, 0, "3/15/2023"},
    {1, kFormatDate, 2, "12/31/1899"},
    {60, kFormatDate, 2, "2/28/1900"},
    {61, kFormatDate, 2, "3/1/1900"},
    {0.5, kFormatDate, 2, "0.50"},
    {-3, kFormatDate, 2, "-3.00"},
    {45000, kFormatDayMonth, 2, "15-Mar"},
    {1.5, kFormatNumber, 31, "1.500000000000000000000000000000"},
    {1.5, kFormatNumber, -1, "2"},
    {kNaN, kFormatCurrency, 2, "#NUM!"},
    {kInf, kFormatPercent, 2, "#NUM!"},
    {-kInf, kFormatThousands, 2, "#NUM!"},
    {kNaN, kFormatDate, 2, "#NUM!"},
    {0.1, kFormatGeneral, 2, "0.100000"},
};

struct CodeCase {
    double value;
    const char* code;
    const char* text;
};
const CodeCase kCodeCases[] = {
    {1234.5, "#,##0.00", "1,234.50"},
    {42, "0000", "0042"},
    {0.256, "0.0%", "25.6%"},
    {7, "\"Total: \"0", "Total: 7"},
    {-5, "0;(0)", "(5)"},
    {-5, "0", "-5"},
    {0, "0;-0;\"zero\"", "zero0"},
    {-5, "0;", "5"},
    {5, "p;q;r;t", "p5"},
    {-5, "p;q;r;t", "q5"},
    {0, "p;q;r;t", "r0"},
    {1234, "0.0,", "1234.0"},
    // Date letters go to the date formatter, brackets print nothing but a currency symbol.
    {45000, "yyyy-mm-dd", "2023-03-15"},
    {12.3, "[Red]0.00", "12.30"},
    {-1234.5, "#,##0.00;[Red](#,##0.00)", "(1,234.50)"},
    {1234.5, "$#,##0.00", "$1,234.50"},
    {1234.5, "#,##0.00 \xE2\x82\xAC", "1,234.50 \xE2\x82\xAC"},
    {1234.5, "[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 1,234.50"},
    {7, "\"USD\" 0", "USD 7"},
    {7, "\\$0", "$7"},
    {kNaN, "0.00", "#NUM!"},
    {3.14159, "", "3.14"},
    // Scientific: the mantissa's integer placeholders step the exponent, its zeros pad it.
    {1234.5, "0.00E+00", "1.23E+03"},
    {0.000123, "0.00E+00", "1.23E-04"},
    {-1234.5, "0.00E+00", "-1.23E+03"},
    {0, "0.00E+00", "0.00E+00"},
    {99999, "0.00E+00", "1.00E+05"},
    {12345, "##0.0E+0", "12.3E+3"},
    {1234.5, "0.0E-0", "1.2E3"},
    // Times and dates with times, as codes read from workbooks write them.
    {0.5, "h:mm", "12:00"},
    {45000.75, "h:mm", "18:00"},
    {45000, "dd.mm.yyyy", "15.03.2023"},
    {45000.5, "yyyy-mm-dd hh:mm", "2023-03-15 12:00"},
    {-1234.5, "#,##0.00;[Red]-#,##0.00", "-1,234.50"},
    {45000.75, "#,##0.00 [$\xE2\x82\xAC-407]", "45,000.75 \xE2\x82\xAC"},  // the tag's digits are no places
};

void expect_tables() {
    for (const KindCase& c : kKindCases) {
        EXPECT_EQ(format_number(c.value, c.kind, c.decimals), c.text) << c.value << " kind " << c.kind;
    }
    // Far past 9999-12-31 a date falls back to the fixed text, without a cast of the serial.
    const std::string huge = format_number(1e300, kFormatDate, 0);
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    for (const CodeCase& c : kCodeCases) EXPECT_EQ(format_custom(c.value, c.code), c.text) << c.code;
    // The fixed text is cut at 399 characters.
    EXPECT_EQ(format_custom(1.0, "0." + std::string(600, '0')).size(), 399u);
}

TEST(NumberFormat, KindsAndCustomCodes) { expect_tables(); }

TEST(NumberFormat, SameTextUnderACommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "es_ES.UTF-8") == nullptr && std::setlocale(LC_ALL, "es_ES.utf8") == nullptr)
        GTEST_SKIP() << "no es_ES locale";
    expect_tables();
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberFormat, NamesOfTheKinds) {
    EXPECT_STREQ(number_format_name(kFormatCurrency, false), "Currency");
    EXPECT_STREQ(number_format_name(kFormatDayMonth, true), "Día-Mes");
    EXPECT_STREQ(number_format_name(7, false), "General");
    EXPECT_STREQ(number_format_name(-1, true), "General");
}

// The sheet engine's display of a cell whose format code carries currency literals.
TEST(NumberFormat, EngineKeepsCurrencyLiterals) {
    kstv_sheet* sheet = kstv_sheet_create();
    ASSERT_NE(sheet, nullptr);
    const CodeCase cases[] = {
        {1234.5, "$#,##0.00", "$1,234.50"},
        {1234.5, "#,##0.00 \xE2\x82\xAC", "1,234.50 \xE2\x82\xAC"},
        {1234.5, "[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 1,234.50"},
        {7, "\"USD\" 0", "USD 7"},
        {-1234.5, "$#,##0.00", "-$1,234.50"},
        {0.25, "0.0%", "25.0%"},
    };
    for (const CodeCase& c : cases) {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", c.value);
        kstv_sheet_set_cell(sheet, 0, 0, number, nullptr);
        kstv_sheet_set_cell_format(sheet, 0, 0, c.code, nullptr);
        char buf[128] = {};
        size_t len = sizeof buf;
        ASSERT_EQ(kstv_sheet_cell_display(sheet, 0, 0, buf, &len, nullptr), KSTV_OK);
        EXPECT_EQ(std::string(buf, len), c.text) << c.code;
    }
    kstv_sheet_destroy(sheet);
}

}  // namespace
}  // namespace kestova::calc::test
