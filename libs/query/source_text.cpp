#include "source_text.hpp"

#include <cstdint>

#include "kstv_platform/utf8.hpp"

namespace kestova::query {

std::string repair_utf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 8);
    for (size_t i = 0; i < raw.size();) {
        std::uint32_t cp = 0;
        const size_t n = kstv::platform::decode_utf8(raw, i, &cp);
        // A malformed byte decodes alone to U+FFFD; a well-formed U+FFFD takes its three bytes.
        if (n == 1 && cp == 0xFFFD) out += "\xEF\xBF\xBD";
        else out.append(raw, i, n);
        i += n;
    }
    return out;
}

std::string_view loadable_text(std::string_view raw, bool drop_bom, std::string& storage) {
    if (drop_bom && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    if (kstv::platform::is_valid_utf8(raw)) return raw;
    storage = repair_utf8(raw);
    return storage;
}

}  // namespace kestova::query
