// VALUE, NUMBERVALUE, FIXED, DOLLAR, ROMAN, ARABIC and BAHTTEXT. Locale-free: "." is the point
// and "," the group separator whatever the process locale.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/text_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// FIXED takes at most this many decimals.
constexpr int32_t kMaxFixedDecimals = 127;
// DOLLAR lowers a larger count to this limit, whereas FIXED refuses a count above its own.
constexpr int32_t kMaxDollarDecimals = 30;


// The text of a number: non-numbers, NaN and infinity are no numbers.
Value fn_value(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    double x = 0;
    // An error argument is not passed on: it gives the same value error as text that does not
    // convert.
    if (v.is_error() || !to_number(v, x) || !std::isfinite(x)) return value_error();
    return make_number_value(x);
}

// Rewrites the text to plain "." notation and then converts it. With decimal "," and group ".",
// "1.234,5" becomes "1234.5".
Value fn_numbervalue(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    const std::string decimal = arg_count(args) >= 2 ? e.arg_value(args, 1).to_text() : ".";
    const std::string group = arg_count(args) >= 3 ? e.arg_value(args, 2).to_text() : ",";
    std::string cleaned;
    for (char c : s) {
        // Spaces are dropped wherever they stand, so "1 234" reads as 1234.
        if (is_ascii_space(static_cast<unsigned char>(c))) continue;
        // Only the first byte of a separator counts. The group test comes first, so a character
        // given as both separators is dropped rather than read as the point.
        if (!group.empty() && c == group[0]) continue;
        cleaned += !decimal.empty() && c == decimal[0] ? '.' : c;
    }
    // Text that is empty, or holds nothing but spaces and group separators, is 0 and not an error.
    if (cleaned.empty()) return make_number_value(0);
    double x = 0;
    if (!to_number(Value::text(cleaned), x) || !std::isfinite(x)) return value_error();
    return make_number_value(x);
}

Value fn_fixed(Engine& e, const std::string&, const Args& args) {
    double x = 0, decimals = 2, no_commas = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    if (arg_count(args) >= 2 && !e.arg_number(args, 1, 2, decimals, err)) return err;
    if (arg_count(args) >= 3 && !e.arg_number(args, 2, 0, no_commas, err)) return err;
    const int32_t d = whole_number_32(decimals);
    if (d > kMaxFixedDecimals) return value_error();
    if (!std::isfinite(x)) return Value::error("#NUM!");
    // Rounding comes before writing, and grouping works on the finished text: 1234.567 with 2
    // decimals gives "1,234.57", or "1234.57" when no_commas is not 0.
    const std::string text = fixed_notation(round_to_decimals(x, d), d);
    return Value::text(no_commas == 0 ? group_thousands(text) : text);
}

Value fn_dollar(Engine& e, const std::string&, const Args& args) {
    double x = 0, decimals = 2;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    if (arg_count(args) >= 2 && !e.arg_number(args, 1, 2, decimals, err)) return err;
    if (!std::isfinite(x)) return Value::error("#NUM!");
    const int32_t d = std::min(whole_number_32(decimals), kMaxDollarDecimals);
    const double r = round_to_decimals(x, d);
    // The sign is taken after rounding, so -0.001 with 2 decimals shows "$0.00" without
    // parentheses, while -1234.5 shows "($1,234.50)".
    std::string text = r < 0 ? "($" : "$";
    text += group_thousands(fixed_notation(std::fabs(r), d));
    if (r < 0) text += ')';
    return Value::text(std::move(text));
}

Value fn_roman(Engine& e, const std::string&, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    int32_t n = whole_number_32(x);
    // 0 is accepted and gives an empty text. 3999 is the last number that needs no more than three
    // M in a row.
    if (n < 0 || n > 3999) return value_error();
    // Must stay in descending order with the subtractive pairs in place, because the loop below
    // takes the largest value that fits: 1994 becomes M, CM, XC, IV.
    static const struct { int32_t value; const char* letters; } kDigits[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
    };
    std::string out;
    for (const auto& digit : kDigits) {
        while (n >= digit.value) {
            out += digit.letters;
            n -= digit.value;
        }
    }
    return Value::text(std::move(out));
}

Value fn_arabic(Engine& e, const std::string&, const Args& args) {
    std::string s;
    Value err;
    if (!text_arg(e, args, 0, s, err)) return err;
    s = to_upper(s);
    const size_t b = s.find_first_not_of(' ');
    // Blank text is 0. Past this point the trimmed text has at least one character, so s[0] can be
    // read.
    if (b == std::string::npos) return make_number_value(0);
    s = s.substr(b, s.find_last_not_of(' ') - b + 1);
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) i = 1;
    // Each digit adds at most 1000, so the total stays far inside 64 bits for any text.
    int64_t total = 0, previous = 0;
    for (; i < s.size(); ++i) {
        const int64_t v = roman_digit_value(s[i]);
        if (v < 0) return value_error();
        // The smaller digit before v was already added, so it is taken off twice: once to cancel
        // it and once to subtract it. "IX" runs 1, then 10 - 2 = 8, for a total of 9. The order of
        // digits is not checked, so "IC" reads as 99.
        total += previous != 0 && previous < v ? v - 2 * previous : v;
        previous = v;
    }
    return make_number_value(static_cast<double>(negative ? -total : total));
}

Value fn_bahttext(Engine& e, const std::string&, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    // The bound keeps the amount times 100 below about 1e17, well inside the 64-bit conversion
    // that follows.
    if (!std::isfinite(x) || std::fabs(x) >= 1e15) return value_error();
    const bool negative = x < 0;
    // Works in whole satang from here on: 12.5 becomes 1250, that is 12 baht and 50 satang.
    const auto t = static_cast<uint64_t>(round_half_away_from_zero(std::fabs(x) * 100));
    const uint64_t baht = t / 100, satang = t % 100;
    std::string out = negative ? "ลบ" : "";
    // Below one baht the baht part is left out, so 0.25 names only satang; an amount of zero still
    // needs it, or no number would be written at all.
    if (baht >= 1 || satang == 0) out += thai_number_words(baht) + "บาท";
    // This closing word marks an amount without satang and stands in place of the satang part.
    if (satang == 0) out += "ถ้วน";
    else out += thai_number_words(satang) + "สตางค์";
    return Value::text(std::move(out));
}

}  // namespace

void register_conversion_functions(FunctionTable& table) {
    table.add("VALUE", fn_value);
    table.add("NUMBERVALUE", fn_numbervalue);
    table.add("FIXED", fn_fixed);
    table.add("DOLLAR", fn_dollar);
    table.add("ROMAN", fn_roman);
    table.add("ARABIC", fn_arabic);
    table.add("BAHTTEXT", fn_bahttext);
}

}  // namespace kestova::compute::internal
