// Typed number parsing, value classes, and the date, time and duration readers.
#include <gtest/gtest.h>

#include "dates.hpp"
#include "text_helpers.hpp"
#include "typed_numbers.hpp"

namespace kestova::query {
namespace {

TEST(TypedNumbers, ParseByType) {
    // The separator furthest to the right is the decimal one, so "1.234,50" and "1,234.50" both
    // give 1234.5. A percentage is divided by 100 only when the sign is present: "12.5 %" is 0.125
    // but "12.5" stays 12.5. Integers are cut towards zero, so -3.7 gives -3. A lone sign is not a
    // number, which differs from empty text. Literals such as "\xC2\xA3" "5" are split because a
    // hex escape would otherwise swallow the digit.
    const struct {
        const char* text;
        ColumnNumberType type;
        int32_t status;
        double value;
    } cases[] = {
        {" $1,234.50 ", ColumnNumberType::Currency, kTypedParsed, 1234.5},
        {"1.234,50 \xE2\x82\xAC", ColumnNumberType::Currency, kTypedParsed, 1234.5},
        {"USD 12", ColumnNumberType::Currency, kTypedParsed, 12},
        {"12EUR", ColumnNumberType::Currency, kTypedParsed, 12},
        {"\xC2\xA3" "5", ColumnNumberType::Currency, kTypedParsed, 5},
        {"$", ColumnNumberType::Currency, kTypedNotNumber, 0},
        {"EUR", ColumnNumberType::Currency, kTypedNotNumber, 0},
        {"12.5 %", ColumnNumberType::Percentage, kTypedParsed, 0.125},
        {"12.5", ColumnNumberType::Percentage, kTypedParsed, 12.5},
        {"%", ColumnNumberType::Percentage, kTypedNotNumber, 0},
        {"-3.7", ColumnNumberType::Integer, kTypedParsed, -3},
        {"3.7", ColumnNumberType::Integer, kTypedParsed, 3},
        {"1 234,5", ColumnNumberType::Decimal, kTypedParsed, 1234.5},
        {"", ColumnNumberType::Decimal, kTypedEmpty, 0},
        {"", ColumnNumberType::Currency, kTypedEmpty, 0},
        {"abc", ColumnNumberType::Number, kTypedNotNumber, 0},
    };
    for (const auto& c : cases) {
        // The value is compared only after a successful parse, so these cases do not settle what
        // the out parameter holds after a failure.
        double value = -1;
        EXPECT_EQ(parse_typed_number(c.text, c.type, value), c.status) << c.text;
        if (c.status == kTypedParsed) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // The first sign of the list wins wherever it stands.
    EXPECT_EQ(strip_currency("\xE2\x82\xAC" "5$"), "\xE2\x82\xAC" "5");
    EXPECT_EQ(lookup_column_number_type("money"), ColumnNumberType::Currency);
    // Type names are matched with case: "money" is known, "Money" gives an empty result.
    EXPECT_FALSE(lookup_column_number_type("Money"));
}

TEST(TypedNumbers, Classes) {
    EXPECT_TRUE(is_error_text("#"));
    // A leading # is enough for is_error_text, so ordinary text such as "#1 seat" counts as an
    // error. is_error_cell_text below is narrower: exactly "#ERR!", or that followed by a colon
    // and a detail.
    EXPECT_TRUE(is_error_text("#1 seat"));
    EXPECT_TRUE(is_error_text("\x1FKSTVQ_ERR"));
    EXPECT_FALSE(is_error_text(""));
    EXPECT_TRUE(is_boolean_text("true"));
    EXPECT_FALSE(is_boolean_text("True"));
    EXPECT_TRUE(is_null_or_blank_text(""));
    EXPECT_TRUE(is_null_or_blank_text("\x1FKSTVQ_NULL"));
    // Blank here means empty or the null marker; a single space is ordinary text.
    EXPECT_FALSE(is_null_or_blank_text(" "));
    // Only the shape is tested: month 13 and day 45 pass. What counts is four, two and two digits,
    // the same separator twice, and a capital T if a time follows.
    EXPECT_TRUE(looks_like_date_text("2024-13-45"));
    EXPECT_TRUE(looks_like_date_text("2024.01.05T10"));
    EXPECT_FALSE(looks_like_date_text("2024-01-05t10"));
    EXPECT_FALSE(looks_like_date_text("2024/01-05"));
    EXPECT_FALSE(looks_like_date_text("2024-1-05"));
    EXPECT_TRUE(is_error_cell_text("#ERR!"));
    EXPECT_TRUE(is_error_cell_text("#ERR!:div"));
    EXPECT_FALSE(is_error_cell_text("#ERR"));
    EXPECT_FALSE(is_error_cell_text("#ERR!x"));
    EXPECT_FALSE(is_error_cell_text("\x1FKSTVQ_ERR"));
}

// Turns a parse result into one comparable string: "no" for a refusal, the date alone, or date and
// time when the text held a time. Keeping has_time visible separates a plain date from one with
// midnight written out.
std::string date_of(const std::string& text, bool day_first) {
    const DateTimeParts p = query_parse_date(text, day_first);
    if (!p.ok) return "no";
    std::string out = format_date_text(p.year, p.month, p.day);
    if (p.has_time) out += " " + format_time_text(p.hour, p.minute, p.second);
    return out;
}

TEST(Dates, Reader) {
    // day_first matters only when the year stands last: "05/01/2024" is 5 January or 1 May, while
    // "2024/01/05" ignores it. 4294967297 is 2^32 + 1 and would wrap to a valid 1 in 32 bits, so
    // year and hour must be range checked before narrowing. Sixty fraction digits are passed over
    // without rounding the second up. A zone letter is accepted only after a time.
    const struct {
        std::string text;
        bool day_first;
        const char* parts;
    } cases[] = {
        {"2024-02-29", false, "2024-02-29"},
        {"2023-02-29", false, "no"},
        {"05/01/2024", true, "2024-01-05"},
        {"05/01/2024", false, "2024-05-01"},
        {"2024/01/05", true, "2024-01-05"},
        {"5-1-24", false, "no"},
        {"2024-01-05T13:45:10.250Z", false, "2024-01-05 13:45:10"},
        {"2024-01-05 7", false, "2024-01-05 07:00:00"},
        {"2024-01-05 24:00", false, "no"},
        {"2024.01.05", false, "2024-01-05"},
        {"2024-01/05", false, "no"},
        {" \t2024-01-05\r\n", false, "2024-01-05"},
        {"2024-01-05z", false, "no"},
        {"2024-01-05T10:00z", false, "2024-01-05 10:00:00"},
        {"2024-01-", false, "no"},
        {"0000-01-01", false, "no"},
        {"4294967297-01-01", false, "no"},
        {"2024-01-05 4294967297:00", false, "no"},
        {"2024-01-05 10:00:00." + std::string(60, '9') + "Z", false, "2024-01-05 10:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(date_of(c.text, c.day_first), c.parts) << c.text;
}

TEST(Dates, SerialsWeeksAndTimes) {
    // Day 0 is 1899-12-30. From there 1900-01-01 is 2, and 1900-03-01 is 2 + 31 + 28 = 61, since
    // 1900 had no 29 February.
    EXPECT_EQ(date_serial(2024, 2, 29), 45351);
    EXPECT_EQ(date_serial(1900, 1, 1), 2);
    EXPECT_EQ(date_serial(1899, 12, 30), 0);
    EXPECT_EQ(date_serial(2000, 1, 1), 36526);
    EXPECT_EQ(date_serial(1900, 3, 1), 61);
    // ISO weeks belong to the year that holds their Thursday. Sunday 2021-01-03 is therefore still
    // in week 53 of 2020, and Monday 2024-12-30 already opens week 1 of 2025.
    EXPECT_EQ(iso_week(2021, 1, 3), 53);
    EXPECT_EQ(iso_week(2024, 12, 30), 1);
    EXPECT_EQ(iso_week(2026, 1, 1), 1);
    EXPECT_EQ(iso_week(2021, 1, 1), 53);
    EXPECT_EQ(iso_weekday(2021, 1, 3), 7);
    EXPECT_EQ(iso_weekday(2024, 3, 15), 5);
    EXPECT_EQ(day_of_year(2024, 12, 31), 366);

    // Starting at -1 proves that the seconds are really written: "12:30.5" has none, its fraction
    // is dropped, and s must become 0.
    int32_t h = -1, m = -1, s = -1;
    EXPECT_TRUE(query_parse_time("12:30.5", h, m, s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(query_parse_time(" 8:05:09 ", h, m, s));
    EXPECT_EQ(h * 10000 + m * 100 + s, 80509);
    for (const char* bad : {"24:00", "12:60", "12:", "4294967297:00", "1:2:3:4", ""})
        EXPECT_FALSE(query_parse_time(bad, h, m, s)) << bad;

    double days = 0;
    EXPECT_TRUE(parse_duration_text("1.5", days));
    EXPECT_DOUBLE_EQ(days, 1.5);
    EXPECT_TRUE(parse_duration_text("-0.25", days));
    EXPECT_DOUBLE_EQ(days, -0.25);
    EXPECT_TRUE(parse_duration_text("1.02:03:04", days));
    // A plain number is a count of days, while the form with colons is days.hours:minutes:seconds.
    // Behind a day part the hours must stay below 24, which is why "1.25:00:00" is refused.
    EXPECT_DOUBLE_EQ(days, 1 + 2 / 24.0 + 3 / 1440.0 + 4 / 86400.0);
    for (const char* bad : {"x.02:00", "1.25:00:00", "-", "", "99999999999.01:00"})
        EXPECT_FALSE(parse_duration_text(bad, days)) << bad;

    EXPECT_EQ(format_duration_text(1.5), "1.12:00:00");
    EXPECT_EQ(format_duration_text(-0.25), "-0.06:00:00");
    // Rounding to whole seconds has to happen before the split into fields. 0.99999999 days is
    // 86399.999 seconds, which rounds to 86400 and must carry into the day instead of printing
    // 24:00:00.
    EXPECT_EQ(format_duration_text(0.99999999), "1.00:00:00");
    EXPECT_EQ(format_duration_text(2.9999999999), "3.00:00:00");
    EXPECT_EQ(format_duration_text(-0.5), "-0.12:00:00");
    EXPECT_EQ(format_date_text(987, 1, 2), "0987-01-02");
    EXPECT_EQ(format_time_text(5, 7, 9), "05:07:09");
}

TEST(Dates, TypedValuesAndClasses) {
    std::string canonical;
    double serial = 0;
    // The requested kind decides what survives: as a date the 13:00 is dropped from both the
    // canonical text and the serial, as a date and time it adds 13/24 to the serial.
    ASSERT_TRUE(parse_typed_value("2024-01-05 13:00", kTemporalDate, false, canonical, serial));
    EXPECT_EQ(canonical, "2024-01-05");
    EXPECT_EQ(serial, 45296);
    ASSERT_TRUE(parse_typed_value("2024-01-05 13:00", kTemporalDateTime, false, canonical, serial));
    EXPECT_EQ(canonical, "2024-01-05 13:00:00");
    EXPECT_DOUBLE_EQ(serial, 45296 + 13 / 24.0);
    EXPECT_FALSE(parse_typed_value(" \r\n", kTemporalDuration, false, canonical, serial));

    // Classifying is stricter than parsing: only padded canonical forms count, so "7:30" and
    // "2024-1-5" have no kind. "12:00:00" is a time, and only a day part makes a duration. A bare
    // "42" stays unclassified although parse_duration_text reads plain numbers as days.
    const struct {
        const char* text;
        int32_t kind;
    } cases[] = {
        {"2024-01-05", kTemporalDate},         {"2024-1-5", kTemporalNone},      {"07:30:00", kTemporalTime},
        {"7:30", kTemporalNone},               {"1.02:03:04", kTemporalDuration}, {"-1.02:03:04", kTemporalDuration},
        {"12:00:00", kTemporalTime},           {"2024-01-05 07:30:00", kTemporalDateTime}, {"42", kTemporalNone},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_temporal_text(c.text, false), c.kind) << c.text;
}

TEST(TextHelpers, CuttingSplittingReplacing) {
    // Cuts at 0, at the length or beyond are dropped because they would not divide the text, while
    // the repeated 3 is kept. Without explicit positions a width of 4 cuts at each multiple below
    // the length: 4 and 8.
    EXPECT_EQ(cut_positions(10, 0, {0, 3, 10, 12, 3}), (std::vector<int64_t>{3, 3}));
    EXPECT_EQ(cut_positions(10, 4, {}), (std::vector<int64_t>{4, 8}));
    EXPECT_TRUE(cut_positions(10, 0, {}).empty());
    EXPECT_EQ(split_on_delimiter("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split_on_delimiter("a--b", "--"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split_on_delimiter("--", "--"), (std::vector<std::string>{"", ""}));
    // Splitting always yields at least one part, even for empty text, and trailing delimiters
    // yield an empty last part.
    EXPECT_EQ(split_on_delimiter("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(replace_all_text("aaa", "aa", "b"), "ba");
    // Inserted text is not scanned again; otherwise replacing "a" with "aa" would never end.
    // Matches are taken from the left without overlap, so "aaa" above becomes "ba".
    EXPECT_EQ(replace_all_text("banana", "a", "aa"), "baanaanaa");
    // Occurrences count from 1: the second comma of "a,b,c" is at index 3.
    EXPECT_EQ(find_nth_occurrence("a,b,c", ",", 2), 3u);
    EXPECT_EQ(find_nth_occurrence("a,b,c", ",", 5), std::string::npos);
}

}  // namespace
}  // namespace kestova::query
