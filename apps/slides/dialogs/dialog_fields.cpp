/*
 * Supports the form dialogs: a buffer is filled with the shown text, compared with it after the
 * form returns, and parsed into a clamped number if it changed.
 */
#include "dialog_fields.hpp"

#include <cmath>
#include <cstring>

#include "kstv_platform/c_number.hpp"
#include "kstv_platform/utf8.hpp"

namespace slides {

double field_number(std::string_view text, double lo, double hi) {
    double value = kstv::platform::read_c_number(text).value;
    // Must precede the clamp: NaN fails both comparisons and would be returned as is.
    if (!std::isfinite(value)) value = 0;
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    return value;
}

std::string cut_text(std::string_view text, std::size_t max_bytes) {
    return std::string(text.substr(0, kstv::platform::utf8_prefix_length(text, max_bytes)));
}

void fill_field(char* buffer, std::size_t capacity, std::string_view text) {
    kstv::platform::copy_text_cut(buffer, capacity, text);
}

bool field_edited(const char* edited, std::string_view shown) {
    if (edited == nullptr) return false;
    return std::string_view(edited, std::strlen(edited)) != shown;
}

}  // namespace slides
