/*
 * Formats numbers with to_chars into a stack buffer and appends the result; append_number and
 * append_precise share one routine and differ only in the decimals they ask for.
 */
#include "number_format.hpp"

#include <charconv>
#include <cmath>

namespace kstv::pdf {

namespace {

void append_fixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    // to_chars rounds like "%.2f" but never looks at the locale's decimal separator.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    // The trimming stops at the decimal point, so 100.00 becomes "100" and not "1".
    if (text.find('.') != std::string_view::npos) {
        while (!text.empty() && text.back() == '0') text.remove_suffix(1);
        if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    }
    // For example, -0.004 is printed as "-0.00" and trimmed to "-0" by now.
    if (text.empty() || text == "-0") {
        out += '0';
        return;
    }
    out += text;
}

}  // namespace

void append_number(std::string& out, double value) { append_fixed(out, value, 2); }

void append_precise(std::string& out, double value) { append_fixed(out, value, 6); }

void append_int(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

}  // namespace kstv::pdf
