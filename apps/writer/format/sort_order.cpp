/*
 * Compares two texts byte by byte up to the end of the shorter one, and lets length decide only
 * when that part is equal.
 */
#include "sort_order.hpp"

#include <algorithm>

namespace kestova::writer {

int sort_compare(const std::string& a, const std::string& b, bool match_case, bool descending) {
    const auto key = [match_case](char c) {
        // Unsigned values put UTF-8 bytes above 0x7F after ASCII, also where char is signed.
        auto u = static_cast<unsigned char>(c);
        if (!match_case && u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u + 0x20);
        return u;
    };
    int order = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n && order == 0; ++i) order = static_cast<int>(key(a[i])) - static_cast<int>(key(b[i]));
    if (order == 0) order = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return descending ? -order : order;
}

}  // namespace kestova::writer
