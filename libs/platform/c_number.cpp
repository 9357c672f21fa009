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

CNumber read_c_number(std::string_view text) {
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
