// Measuring texts in UTF-16 units and building them under the cell limit.
#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

// Measures UTF-8 text in UTF-16 units and builds text that stops at the limit. Both append methods
// measure a piece before copying it and pass through admit, which alone raises the unit count.
// After one refusal the flag stays set and later appends fail too, so a caller can check once at
// the end.
int64_t utf16_units(std::string_view s) {
    int64_t units = 0;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        if ((c & 0xE0) == 0xC0) len = 2;
        else if ((c & 0xF0) == 0xE0) len = 3;
        else if ((c & 0xF8) == 0xF0) len = 4;
        if (i + len > s.size()) len = 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

bool within_text_limit(std::string_view s) {
    // A UTF-16 unit takes at least one byte, so a short text needs no scan.
    if (static_cast<int64_t>(s.size()) <= kMaxTextUnits) return true;
    return utf16_units(s) <= kMaxTextUnits;
}

bool CappedText::admit(int64_t units) {
    if (refused_) return false;
    // Compares with the room left instead of adding first, so a huge count cannot overflow the
    // sum.
    if (units > kMaxTextUnits - units_) {
        refused_ = true;
        return false;
    }
    units_ += units;
    return true;
}

bool CappedText::append(std::string_view piece) {
    if (!admit(utf16_units(piece))) return false;
    text_.append(piece);
    return true;
}

bool CappedText::append_repeated(std::string_view piece, int64_t times) {
    if (times <= 0 || piece.empty()) return !refused_;
    const int64_t units = utf16_units(piece);
    // Dividing first keeps units * times from overflowing: a piece of 10 units may repeat at most
    // 3276 times.
    if (units > 0 && times > kMaxTextUnits / units) {
        refused_ = true;
        return false;
    }
    if (!admit(units * times)) return false;
    text_.reserve(text_.size() + piece.size() * static_cast<size_t>(times));
    for (int64_t i = 0; i < times; ++i) text_.append(piece);
    return true;
}

}  // namespace kestova::compute::internal
