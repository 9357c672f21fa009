// Number and date formatting, kstv_format_date and the date recognisers; all locale-free.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "formatting.hpp"
#include "kstv_compute.h"

namespace kestova::compute::internal {
namespace formatting_cases {

// Pins number and date formatting, and the reading of dates, to exact texts and serials. One table
// of codes runs through format_by_code under the current locale and again under a German one, so
// any dependence on the decimal comma shows as a mismatch. Further tests give the formatters NaN,
// infinities, far-off dates and very long codes, and take the exported C function through its
// length protocol. The recognisers are run over tables of texts in which the serial -1 stands for
// no date.
struct FormatCase {
    const char* code;
    double value;
    const char* text;
};

// Serial 0 is 1899-12-30 and the fraction is the time of day, so 45306.75 is 18:00 on 2024-01-15.
// Serials 60 and 61 are 28 February and 1 March 1900, with no leap day between. An m beside hours
// or seconds means minutes, but alone it means the month: "h m" gives "6 14" and "m" gives "1".
// "[s]" rounds, as 0.0001 of a day is 8.64 seconds and gives 9. 1.005 becomes "1.00" because the
// nearest double lies just below it.
const FormatCase kFormatCases[] = {
    {"dddd, mmmm d, yyyy h:mm AM/PM", 45306.75, "Monday, January 15, 2024 6:00 PM"},
    {"ddd d-mmm-yy hh:mm:ss", 45306.75, "Mon 15-Jan-24 18:00:00"},
    {"m/d/yyyy", 45306, "1/15/2024"},
    {"yyyy-mm-dd", 60, "1900-02-28"},
    {"yyyy-mm-dd", 61, "1900-03-01"},
    {"yyyy-mm-dd", 2, "1900-01-01"},
    {"yyyy-mm-dd", 25569, "1970-01-01"},
    {"dddd yyyy-mm-dd", 0, "Saturday 1899-12-30"},
    {"dddd yyyy-mm-dd", -1, "Friday 1899-12-29"},
    {"yyyy-mm-dd hh:mm", -0.25, "1899-12-29 18:00"},  // the day is the floor
    {"yyyy-mm-dd hh:mm:ss", 45306.999999, "2024-01-16 00:00:00"},  // rounds into the next day
    {"dddd hh:mm:ss", 45306.999999, "Tuesday 00:00:00"},
    {"yyyy-mm-dd hh:mm:ss", 45657.999999, "2025-01-01 00:00:00"},  // and the next year
    {"[h]:mm:ss", 0.999999, "24:00:00"},                           // elapsed time is not carried
    {"[h]:mm", 1.5, "36:00"},
    {"[mm]", 0.25, "360"},
    {"[s]", 0.0001, "9"},
    {"[hh]", -0.125, "-03"},
    {"h:mm a/p", 45306.5, "12:00 p"},
    {"h:mm A/P", 45306.25, "6:00 A"},
    {"hh:mm am/pm", 45306.0, "12:00 am"},
    {"mmmmm", 45306, "J"},
    {"mmm mmmm", 45306, "Jan January"},
    {"mm:ss", 45306.25, "00:00"},
    {"ss:mm", 45306.25, "00:00"},
    {"h m", 45306.26, "6 14"},
    {"m", 45306.26, "1"},
    {"[Red]dd", 45306, "[Red]15"},
    {"h:mm am", 45306.25, "6:00 a1"},
    {"yy y yyy", 45306, "24 24 2024"},
    {"hh:mm \"a/p\"", 45306.75, "06:00 a/p"},
    {"\"d\\\"\\y d", 45306, "d\\y 15"},
    {"\\d d \\", 45306, "d 15 \\"},
    {"[ dd", 45306, "[ 15"},
    {"#,##0.00", 1234.5678, "1,234.57"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"$#,##0.00", 1234.5, "$1,234.50"},
    {"$#,##0.00", -1234.5, "-$1,234.50"},
    {"#,##0.00 \xE2\x82\xAC", 1234.5, "1,234.50 \xE2\x82\xAC"},
    {"[$\xE2\x82\xAC-407] #,##0.00", 1234.5, "\xE2\x82\xAC 1,234.50"},
    {"\"USD\" 0", 7, "USD 7"},
    {"\\x0", 7, "x7"},
    {"[Blue]0.0 \"kg\";-0.0", 2.26, "2.3 kg"},
    {"#,##0.00_);(#,##0.00)", 5, "5.00 "},
    {"0.0%", 0.1234, "12.3%"},
    {"#,##0", -123456.7, "-123,457"},
    {"#,##0", 999, "999"},
    {"#,##0", 1000, "1,000"},
    {"0.00", 1.005, "1.00"},
    {"0.00E+00", 12345.678, "12345.68"},
    {"0.0,0", 1.25, "1.25"},
    {"0.00;[Red]-0.00", -2, "-2.00"},
    {"hh:mm:ss.000", 0.5, "0.500"},
    {"x", 45306, "45306"},
    {"general", 0.4, "0"},
    {"General", 0.1, "0.1"},
    {"@", 1e20, "1e+20"},
    {"", 2, "2"},
    {"[", 3, "["},
};

void expect_format_table() {
    for (const FormatCase& c : kFormatCases) EXPECT_EQ(format_by_code(c.value, c.code), c.text) << c.code;
}

TEST(Formatting, CodesUnderTheClassicAndACommaLocale) {
    expect_format_table();
    // A null locale only queries. The text is copied because a later setlocale call may overwrite
    // the storage it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    expect_format_table();
    EXPECT_EQ(format_by_code(0.5, "General"), "0.5");
    // The locale belongs to the whole process, so it has to be put back for the tests that follow.
    // Failed EXPECT checks above do not return early, so this line is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Formatting, ExtremeNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(general_number_text(nan), "#NUM!");
    EXPECT_EQ(general_number_text(inf), "#NUM!");
    EXPECT_EQ(general_number_text(-inf), "-#NUM!");
    EXPECT_EQ(general_number_text(-0.0), "0");
    // The sum is slightly above 0.3 in binary; the general text carries too few digits to show it.
    EXPECT_EQ(general_number_text(0.1 + 0.2), "0.3");
    EXPECT_EQ(general_number_text(1e15 + 0.5), "1e+15");
    const std::string big = format_by_code(1e100, "0.00");
    // 1e100 has 101 digits before the point, and ".00" makes 104 characters.
    EXPECT_EQ(big.size(), 104u);
    EXPECT_EQ(big.substr(0, 12), "100000000000");
    EXPECT_EQ(big.substr(101), ".00");
    // The sign, 309 digits and (309 - 1) / 3 = 102 separators.
    EXPECT_EQ(format_by_code(-1.7976931348623157e308, "#,##0").size(), 1u + 309 + 102);
    EXPECT_EQ(format_by_code(nan, "0.00"), "#NUM!");
    EXPECT_EQ(format_by_code(-inf, "#,##0"), "-#NUM!");
    EXPECT_EQ(format_by_code(1e307, "0%"), "#NUM!");  // the percent overflows
    // Decimals are capped however long the code's run of placeholders.
    const std::string many = format_by_code(1.0 / 3, "0." + std::string(100000, '0'));
    // The 2 is for the leading "0.".
    EXPECT_EQ(many.size(), 2u + kMaxFormatDecimals);
    // Values that cannot be shown as dates, including two just outside the 32-bit integer range,
    // fall back to the general number text.
    for (double v : {nan, inf, -inf, 1e308, -1e308, 2147483648.0, -2147483650.0})
        EXPECT_EQ(format_date_time(v, "yyyy-mm-dd"), general_number_text(v)) << v;
    EXPECT_EQ(format_date_time(-600000, "yyyy-mm-dd"), "0257-04-02");
    EXPECT_EQ(format_date_time(-693593, "dddd yyyy-mm-dd"), "Monday 0001-01-01");
    // The sign takes one of the four year places, and the two-digit year wraps to 99 instead of
    // going negative.
    EXPECT_EQ(format_date_time(-694324, "yyyy-mm-dd yy"), "-001-01-01 99");  // year -1
    // The time rounds up to midnight, which carries 9999-12-31 into a five-digit year.
    EXPECT_EQ(format_date_time(2958465.999999, "yyyy-mm-dd hh:mm"), "10000-01-01 00:00");
}

TEST(Formatting, HostileCodesFinish) {
    // Long runs and unclosed brackets or quotes punish a scanner that searches the rest of the
    // code again from each character: 200000 brackets would cost about 2 * 10^10 steps.
    const std::string cases[] = {
        std::string(1000000, 'd'),      std::string(1000000, 'm'),     std::string(200000, '['),
        "[" + std::string(200000, 'h') + "]", std::string(200000, '"'),  "\"" + std::string(200000, 'x'),
        std::string(200000, '\\'),      "m" + std::string(200000, ':') + "x",
        std::string(100000, 'a') + "/", "[" + std::string(100000, '[') + "]",
    };
    for (const std::string& code : cases) {
        const std::string out = format_date_time(45306.5, code);
        // The output may grow only in proportion to the code, by at most ten characters for each
        // of its characters plus a constant.
        EXPECT_LE(out.size(), code.size() * 10 + 16) << code.substr(0, 10);
    }
    // 1.5 days are 36 hours, and the length of the run does not pad the result.
    EXPECT_EQ(format_date_time(1.5, "[" + std::string(100000, 'h') + "]"), "36");
}

TEST(Formatting, ExportedDateFormatterFollowsTheBufferConvention) {
    const char* code = "yyyy-mm-dd";  // 10 characters for 45306
    size_t len = 0;
    // With no buffer the call still returns 0 and stores the size needed, the 10 characters plus
    // the terminator.
    EXPECT_EQ(kstv_format_date(45306, code, nullptr, &len), 0);
    EXPECT_EQ(len, 11u);
    char small[8] = "keep";
    len = sizeof small;
    // A buffer of 8 is too small for 11: the return value is still 0 and the buffer is untouched,
    // so a caller detects this by the length exceeding its capacity.
    EXPECT_EQ(kstv_format_date(45306, code, small, &len), 0);
    EXPECT_EQ(len, 11u);
    EXPECT_STREQ(small, "keep");
    char exact[11];
    len = sizeof exact;
    EXPECT_EQ(kstv_format_date(45306, code, exact, &len), 0);
    // On success the length leaves out the terminator, unlike the size reported when the text does
    // not fit.
    EXPECT_EQ(len, 10u);
    EXPECT_STREQ(exact, "2024-01-15");
    // A null length pointer is the one case here that returns an error code.
    EXPECT_EQ(kstv_format_date(45306, code, exact, nullptr), 2);
    len = sizeof exact;
    EXPECT_EQ(kstv_format_date(45306, nullptr, exact, &len), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(exact, "");
    len = sizeof exact;
    EXPECT_EQ(kstv_format_date(1.005, "0.00", exact, &len), 0);  // always a date-time code
    EXPECT_STREQ(exact, "0.00");
    len = sizeof exact;
    EXPECT_EQ(kstv_format_date(NAN, "yyyy", exact, &len), 0);
    EXPECT_STREQ(exact, "#NUM!");
}

TEST(Formatting, DateRecognisers) {
    struct Case {
        const char* text;
        double serial;  // -1: no date
    };
    // The month comes first unless that number exceeds 12, so 13/1/2024 and 1/13/2024 are the same
    // day. Two-digit years up to 29 fall in the 2000s and 30 falls in 1930. Leading zeros are
    // accepted, while numbers too long for an integer are refused.
    const Case input[] = {
        {"13/1/2024", 45304},  {"1/13/2024", 45304}, {"1/15/2024", 45306}, {"1/2/29", 47120},
        {"1/2/30", 10960},     {"1-15-2024", 45306}, {"2024-02-29", 45351}, {"2024-01-15", 45306},
        {"02/29/2024", 45351}, {"3/1/1900", 61},     {"13/13/2024", -1},  {"4/31/2024", -1},
        {"2023-02-29", -1},    {"2/29/1900", -1},    {"2/29/2100", -1},   {"2/29/2000", 36585},
        {"0/1/2024", -1},      {"1/0/2024", -1},     {"99-01-15", -1},    {"1/2/2024x", -1},
        {"1/2", -1},           {"1//2024", -1},      {" 1/2/2024", -1},   {"+1/2/2024", -1},
        {"12345678901234567890/1/2024", -1},        {"1/1/12345678901234567890", -1},
        {"2024-01-99999999999999999999", -1},       {"00000000000000000001/2/2024", 45293},
    };
    for (const Case& c : input) {
        double serial = -1;
        const bool found = parse_input_date(c.text, serial);
        EXPECT_EQ(found, c.serial >= 0) << c.text;
        if (found) {
            EXPECT_EQ(serial, c.serial) << c.text;
        }
    }
    // This recogniser is looser: it takes mixed separators, spaces and trailing text, and reads
    // the year 24 literally, which gives a negative serial.
    const Case ymd[] = {
        {"2024/01-15", 45306}, {"2024-01-15abc", 45306}, {"2024-1-5", 45296}, {" 2024- 1/ 5", 45296},
        {"2024-02-30", -1},    {"2024-13-01", -1},       {"2024-01", -1},     {"20240-01-15", -1},
        {"2024.01.15", -1},    {"", -1},                 {"24-01-15", -685179}, {"-1-01-01", -694324},
    };
    for (const Case& c : ymd) {
        double serial = -1;
        const bool found = parse_ymd_date(c.text, serial);
        // Negative serials are valid here, so the check is against the marker -1 itself, not the
        // sign as in the loop above.
        EXPECT_EQ(found, c.serial != -1) << c.text;
        if (found) {
            EXPECT_EQ(serial, c.serial) << c.text;
        }
    }
    int32_t y = 0, m = 0, d = 0;
    EXPECT_FALSE(parse_iso_date("99-01-01", y, m, d));
    EXPECT_TRUE(parse_mdy_date("13.1.2024", '.', y, m, d));
    // Packs year, month and day into one number, so a single comparison covers all three.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240113);
    // The serial keeps its rollover for other callers: 31 April is 1 May.
    EXPECT_EQ(serial_from_ymd(2024, 4, 31), serial_from_ymd(2024, 5, 1));
    EXPECT_EQ(serial_from_ymd(1900, 3, 1), 61);
}

}  // namespace formatting_cases
}  // namespace kestova::compute::internal
