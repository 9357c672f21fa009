// TEXT(value, format): date-time codes go to format_date_time; numeric codes run through a small
// formatter of their own (placeholders, one decimal run, grouping, percent, literal text around
// the number). Only the first section of a code is used. Locale-free. A result past the text
// limit is "#VALUE!"; either formatter writes at most a few characters for each one of the code.
#include <cmath>

#include "formatting.hpp"
#include "functions/dispatcher.hpp"
#include "kernels/text_kernels.hpp"
#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

namespace {

constexpr int32_t kMaxTextDecimals = 30;

bool is_digit_placeholder(char c) { return c == '0' || c == '#'; }

// A format is a date code when it has y, d, h or s anywhere, or AM/PM, or an m without digit
// placeholders (letters in any case, also inside literal text).
bool is_date_code(const std::string& format, bool has_digits) {
    const std::string f = to_lower(format);
    bool date_letter = false, month_letter = false;
    for (char c : f) {
        if (c == 'y' || c == 'd' || c == 'h' || c == 's') date_letter = true;
        if (c == 'm') month_letter = true;
    }
    const bool am_pm = f.find("am/pm") != std::string::npos;
    return date_letter || am_pm || (month_letter && !has_digits);
}

Value numeric_text(double value, const std::string& format) {
    const bool percent = format.find('%') != std::string::npos;
    int32_t decimals = 0;
    const size_t point = format.find('.');
    if (point != std::string::npos) {
        for (size_t i = point + 1; i < format.size() && is_digit_placeholder(format[i]); ++i) ++decimals;
    }
    if (decimals > kMaxTextDecimals) decimals = kMaxTextDecimals;
    const std::string integer_part = format.substr(0, point);
    bool grouping = false;
    for (size_t i = 0; i + 1 < integer_part.size(); ++i) {
        const char next = integer_part[i + 1];
        if (integer_part[i] == ',' && (is_digit_placeholder(next) || next == ',')) grouping = true;
    }
    const size_t first = format.find_first_of("0#");
    const size_t last = format.find_last_of("0#");
    std::string prefix, suffix;
    for (size_t i = 0; i < first; ++i)
        if (format[i] != ',' && format[i] != '.') prefix += format[i];
    for (size_t i = last + 1; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' && c != '.' && !is_digit_placeholder(c)) suffix += c;
    }
    double v = percent ? value * 100 : value;
    if (!std::isfinite(v)) return Value::text(general_number_text(v));
    v = round_to_decimals(v, decimals);
    std::string number = fixed_notation(v, decimals);
    if (grouping) number = group_thousands(number);
    CappedText out;
    if (!out.append(prefix) || !out.append(number) || !out.append(percent ? "%" : "") || !out.append(suffix))
        return Value::error("#VALUE!");
    return Value::text(out.take());
}

Value limited_text(std::string s) {
    if (!within_text_limit(s)) return Value::error("#VALUE!");
    return Value::text(std::move(s));
}

Value fn_text(Engine& e, const std::string&, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    std::string format = e.arg_value(args, 1).to_text();
    const size_t section = format.find(';');
    if (section != std::string::npos) format.resize(section);
    const bool has_digits = format.find_first_of("0#") != std::string::npos;
    if (is_date_code(format, has_digits)) return limited_text(format_date_time(x, format));
    if (has_digits) return numeric_text(x, format);
    return Value::text(number_to_text(x));
}

}  // namespace

void register_text_format_function(FunctionTable& table) { table.add("TEXT", fn_text); }

}  // namespace kestova::compute::internal
