// Byte-wise text routines shared by the steps: ASCII case, white space, control bytes, and the
// cutting, splitting and replacing helpers of the split, replace and date-time steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::query {

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// Without leading and trailing bytes of the C isspace set.
std::string trim_whitespace(std::string_view text);
// Without leading and trailing spaces, tabs, CRs and LFs.
std::string_view trim_blank_lines(std::string_view text);
// Without every byte below 32.
std::string clean_text(std::string_view text);
// First byte of each white-space separated word upper-cased, every other byte lower-cased.
std::string proper_case(std::string_view text);

// Cut points of a text of `length` bytes: the explicit positions strictly inside it, in the
// given order; else the multiples of `width` below `length`; else none.
std::vector<int64_t> cut_positions(int64_t length, int32_t width, const std::vector<int32_t>& positions);

// The pieces between the occurrences of `delimiter` (not empty), empty pieces included.
std::vector<std::string> split_on_delimiter(std::string_view text, std::string_view delimiter);

// Every occurrence of `find` (not empty) replaced, left to right without overlap.
std::string replace_all_text(std::string_view text, std::string_view find, std::string_view replacement);

// Byte offset of the n-th (1-based) occurrence of `needle`, occurrences not overlapping; npos
// when there are fewer.
size_t find_nth_occurrence(std::string_view text, std::string_view needle, int64_t n);

// "%04d-%02d-%02d", "%02d:%02d:%02d" (each part cut to seven characters) and the duration text
// "[-]D.HH:MM:SS" of a number of days.
std::string format_date_text(int32_t year, int32_t month, int32_t day);
std::string format_time_text(int32_t hours, int32_t minutes, int32_t seconds);
std::string format_duration_text(double days);

}  // namespace kestova::query
