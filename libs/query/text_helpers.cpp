/*
 * Stateless routines that work on single bytes and return new strings, except trim_blank_lines,
 * which returns a view. Splitting, replacing and finding the n-th occurrence share one search
 * loop: find from an offset, then jump past the match. That jump needs a non-empty search text, as
 * an empty one would match at the same offset forever. The duration format breaks a day count into
 * parts and leaves the clock part to format_time_text.
 */
#include "text_helpers.hpp"

#include <cmath>
#include <cstdio>

#include "numbers.hpp"

namespace kestova::query {

std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower_byte(c);
    return out;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_byte(c);
    return out;
}

std::string trim_whitespace(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && is_space(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// The result points into the caller's buffer, which must outlive it.
std::string_view trim_blank_lines(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The cast to unsigned matters where char is signed: bytes from 128 up would otherwise be negative
// and be dropped.
std::string clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32) out.push_back(c);
    return out;
}

std::string proper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Only white space starts a new word, so "o'neil" becomes "O'neil".
    bool word_start = true;
    for (char c : text) {
        if (is_space(static_cast<unsigned char>(c))) {
            out.push_back(c);
            word_start = true;
        } else {
            out.push_back(word_start ? upper_byte(c) : lower_byte(c));
            word_start = false;
        }
    }
    return out;
}

std::vector<int64_t> cut_positions(int64_t length, int32_t width, const std::vector<int32_t>& positions) {
    std::vector<int64_t> cuts;
    // Explicit positions rule out the width even when none of them lies inside the text.
    if (!positions.empty()) {
        for (int32_t p : positions)
            if (p > 0 && p < length) cuts.push_back(p);
    } else if (width > 0) {
        // Length 10 and width 4 give 4 and 8; width 5 gives only 5, as a cut at the end is left
        // out.
        for (int64_t p = width; p < length; p += width) cuts.push_back(p);
    }
    return cuts;
}

std::vector<std::string> split_on_delimiter(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(delimiter, from);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(from, at - from));
        from = at + delimiter.size();
    }
    // The rest counts even when empty: "a,,b," cut at commas gives "a", "", "b" and "".
    pieces.emplace_back(text.substr(from));
    return pieces;
}

std::string replace_all_text(std::string_view text, std::string_view find, std::string_view replacement) {
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(find, from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // The search goes on in the source text, so inserted text is not searched again: "a" to
        // "aa" turns "aba" into "aabaa".
        from = at + find.size();
    }
    out.append(text.substr(from));
    return out;
}

size_t find_nth_occurrence(std::string_view text, std::string_view needle, int64_t n) {
    size_t from = 0;
    for (int64_t k = 1;; ++k) {
        const size_t at = text.find(needle, from);
        // With n below 1 the counter never matches and the result is npos.
        if (at == std::string_view::npos || k == n) return at;
        from = at + needle.size();
    }
}

std::string format_date_text(int32_t year, int32_t month, int32_t day) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::string format_time_text(int32_t hours, int32_t minutes, int32_t seconds) {
    // Each part goes through a field of at most seven characters, as the C routine wrote it.
    std::string out;
    const int32_t parts[3] = {hours, minutes, seconds};
    for (int i = 0; i < 3; ++i) {
        char field[8];
        std::snprintf(field, sizeof field, "%02d", parts[i]);
        if (i > 0) out.push_back(':');
        out += field;
    }
    return out;
}

std::string format_duration_text(double days) {
    const double magnitude = std::fabs(days);
    // The small addition lets a value just under a whole day, such as 2.9999999999, count as 3.
    double whole = std::floor(magnitude + 0.000000001);
    double seconds = std::floor((magnitude - whole) * 86400 + 0.5);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which carries over to
    // "2.00:00:00".
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;
    }
    // The day count is held as a 32-bit integer; larger magnitudes (and NaN) saturate.
    const int32_t d = whole < 2147483647.0 ? static_cast<int32_t>(whole) : 2147483647;
    // NaN fails both comparisons and gives 0, which keeps the cast defined.
    const int32_t s = seconds >= 0 && seconds < 86400 ? static_cast<int32_t>(seconds) : 0;
    std::string out = days < 0 ? "-" : "";
    out += integer_text(d);
    out.push_back('.');
    // For 1.5 days s is 43200, so the text is "1.12:00:00".
    out += format_time_text(s / 3600, (s % 3600) / 60, s % 60);
    return out;
}

}  // namespace kestova::query
