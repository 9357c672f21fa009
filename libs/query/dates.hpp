// Dates, times and durations in query cells. There is no date cell type: a temporal value is a
// number cell whose number is a serial (days from 1899-12-30, the time of day as the fraction,
// durations in days) and whose text is the canonical text of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::query {

enum TemporalKind : int32_t { kTemporalNone = 0, kTemporalDate = 1, kTemporalTime = 2, kTemporalDateTime = 3, kTemporalDuration = 4 };

bool is_leap_year(int64_t year);
int32_t days_in_month(int64_t year, int32_t month);
int32_t day_of_year(int64_t year, int32_t month, int32_t day);
// Day serial: 1899-12-30 is 0, 1900-01-01 is 2.
int64_t date_serial(int64_t year, int32_t month, int32_t day);
// 1 Monday to 7 Sunday.
int32_t iso_weekday(int64_t year, int32_t month, int32_t day);
// ISO 8601 week number, 1 to 53.
int32_t iso_week(int64_t year, int32_t month, int32_t day);

struct DateTimeParts {
    bool ok = false;
    bool has_time = false;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The date-and-time reader of date_part and the typed conversions: three digit groups with one
// separator ("-", "." or "/"), the year first (four digits) or last (four digits, read by
// day_first), then optionally a space or "T" and a time, a fraction and a "Z".
DateTimeParts query_parse_date(std::string_view text, bool day_first);

// The stricter date reader of function columns: a four-digit year first, then month and day;
// anything after a space or "T" is ignored.
bool parse_function_date(std::string_view text, int32_t& year, int32_t& month, int32_t& day);

// H:MM[:SS][.fraction], hour at most 23.
bool query_parse_time(std::string_view text, int32_t& hour, int32_t& minute, int32_t& second);
// [+|-] days, or [+|-][D.]H:MM[:SS]; the value in days.
bool parse_duration_text(std::string_view text, double& days);

// A text read as one temporal kind: its canonical text and serial value.
bool parse_typed_value(std::string_view text, int32_t kind, bool day_first, std::string& canonical, double& serial);

// The kind a number cell's text is the canonical text of, or kTemporalNone.
int32_t classify_temporal_text(std::string_view text, bool day_first);

}  // namespace kestova::query
