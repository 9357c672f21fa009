#include "kstv_platform/c_number.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kstv::platform {

locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

namespace {

bool c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool word_byte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_';
}

// A prefix of the text that holds every number strtod can read at its start, and little more,
// so that reading number after number from a long text never copies the rest of it.
std::size_t candidate_length(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && c_space(t[i])) ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    while (i < n && word_byte(t[i])) ++i;
    if (i + 1 < n && (t[i] == '+' || t[i] == '-')) {  // an exponent's sign
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    }
    if (i < n && t[i] == '(') {  // "nan(...)"
        ++i;
        while (i < n && word_byte(t[i])) ++i;
        if (i < n && t[i] == ')') ++i;
    }
    return i;
}

}  // namespace

CNumber read_c_number(std::string_view text) {
    text = text.substr(0, candidate_length(text));
    // strtod needs a terminated text; short ones are copied on the stack.
    char small[128];
    std::string large;
    const char* begin = nullptr;
    if (text.size() < sizeof small) {
        if (!text.empty()) std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
        begin = small;
    } else {
        large.assign(text);
        begin = large.c_str();
    }
    const int saved_errno = errno;
    errno = 0;
    char* end = nullptr;
    const locale_t locale = c_locale();
    CNumber out;
    out.value = locale != static_cast<locale_t>(0) ? strtod_l(begin, &end, locale) : std::strtod(begin, &end);
    out.out_of_range = errno == ERANGE;
    out.length = end != nullptr ? static_cast<std::size_t>(end - begin) : 0;
    errno = saved_errno;
    return out;
}

}  // namespace kstv::platform
