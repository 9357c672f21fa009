/*
 * Reads, compares and measures the texts of table cells. The number readers saturate rather than
 * overflow, and parse_cell_number decides whether a cell counts as a number at all. The sort order
 * rests on that decision: compare_cell_texts parses both sides first and falls back to bytes only
 * when neither is a number.
 */
#include "cell_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kstv_platform/c_number.hpp"
#include "text_bytes.hpp"

namespace kestova::writer::tables {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

void read_dimension(const std::string& text, size_t& pos, int32_t& value, int32_t cap) {
    while (pos < text.size() && !is_digit(text[pos])) ++pos;
    if (pos >= text.size()) return;
    int32_t n = 0;
    // With a cap of 999, "12345" goes 1, 12, 123, 999, 999; capping at each digit keeps n * 10
    // small.
    for (; pos < text.size() && is_digit(text[pos]); ++pos) n = std::min(n * 10 + (text[pos] - '0'), cap);
    value = n;
}

std::string format_g6(double value) {
    char buffer[64];
    const locale_t locale = kstv::platform::c_locale();
    const locale_t previous = locale != static_cast<locale_t>(nullptr) ? uselocale(locale) : nullptr;
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    // uselocale changes the whole thread, so the earlier locale is put back.
    if (previous != nullptr) uselocale(previous);
    return buffer;
}

int64_t atoi_saturated(const std::string& text) {
    constexpr int64_t kCap = int64_t{1} << 31;
    size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) n = std::min(n * 10 + (text[i] - '0'), kCap);
    return negative ? -n : n;
}

bool parse_cell_number(const std::string& text, double* value) {
    const kstv::platform::CNumber number = kstv::platform::read_c_number(text);
    // NaN is neither below nor above any number, so it would seem equal to all of them and break
    // the order std::stable_sort needs.
    if (number.length == 0 || std::isnan(number.value)) return false;
    for (size_t i = number.length; i < text.size(); ++i)
        if (!is_space(text[i])) return false;
    *value = number.value;
    return true;
}

int32_t compare_cell_texts(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    const bool a_number = parse_cell_number(a, &x), b_number = parse_cell_number(b, &y);
    if (a_number && b_number) return x < y ? -1 : x > y ? 1 : 0;
    if (a_number != b_number) return a_number ? -1 : 1;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared unsigned, so UTF-8 bytes above 127 come after ASCII.
        const unsigned char p = lower(static_cast<unsigned char>(a[i])), q = lower(static_cast<unsigned char>(b[i]));
        if (p != q) return p < q ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool cell_text_less(const std::string& a, const std::string& b, bool descending) {
    const int32_t order = compare_cell_texts(a, b);
    // Equal texts give false both ways, so a stable sort keeps their order.
    return descending ? order > 0 : order < 0;
}

float estimate_text_width(const std::string& text, float size_pt, float scale) {
    const int32_t characters = text_bytes::count_code_points(text);
    // Ten characters at 12 points and scale 1 give 83.2.
    return static_cast<float>(characters) * size_pt * 96.0f / 72.0f * scale * 0.52f;
}

}  // namespace kestova::writer::tables
