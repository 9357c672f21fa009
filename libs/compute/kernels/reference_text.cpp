// strip_dollars and parse_r1c1.
#include "kernels/reference_text.hpp"

#include <cerrno>
#include <cstdlib>

namespace kestova::compute::internal {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class Part { Absent, Read, Bad };

// One part: the letter, then "[offset]", a run of sign and digit characters, or nothing.
Part read_part(const std::string& s, size_t& i, char letter, int32_t base, int32_t limit, int32_t& out) {
    out = base;
    // Clearing bit 0x20 folds ASCII lower case to upper, so "r" matches 'R'. An absent part
    // consumes nothing and leaves out at base.
    if (i >= s.size() || (s[i] & ~0x20) != letter) return Part::Absent;
    ++i;
    std::string offset;
    bool relative = false;
    if (i < s.size() && s[i] == '[') {
        const size_t close = s.find(']', i + 1);
        if (close == std::string::npos) return Part::Bad;
        offset = s.substr(i + 1, close - i - 1);
        i = close + 1;
        relative = true;
    } else {
        while (i < s.size() && (s[i] == '+' || s[i] == '-' || (s[i] >= '0' && s[i] <= '9'))) offset += s[i++];
    }
    if (offset.empty()) return Part::Read;
    // strtoll reports overflow through errno but does not clear it on success, so an old ERANGE
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(offset.c_str(), &end, 10);
    // The unbracketed run accepts signs anywhere, so "1-2" gets this far; the end test rejects it.
    if (end == offset.c_str() || *end != '\0' || errno == ERANGE) return Part::Bad;
    if (v < -static_cast<long long>(limit) || v > limit) return Part::Bad;
    // Coordinates are zero-based: R7 gives 6, and R[-1] from row 6 gives 5. R0 gives -1 and fails
    // the range test.
    const long long coord = relative ? static_cast<long long>(base) + v : v - 1;
    if (coord < 0 || coord >= limit) return Part::Bad;
    out = static_cast<int32_t>(coord);
    return Part::Read;
}

}  // namespace

std::string strip_dollars(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '$') out += c;
    return out;
}

bool parse_r1c1(int32_t current_col, int32_t current_row, const std::string& text, int32_t& col, int32_t& row) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    const int32_t base_row = current_row < 0 ? 0 : current_row;
    const int32_t base_col = current_col < 0 ? 0 : current_col;
    int32_t r = base_row, c = base_col;
    const Part rp = read_part(text, i, 'R', base_row, kGridRows, r);
    if (rp == Part::Bad) return false;
    // Reading starts where the row part ended. In "C3R2" the row is absent, the column is read,
    // and the leftover "R2" fails the length test below. "C3" alone keeps the current row.
    const Part cp = read_part(text, i, 'C', base_col, kGridColumns, c);
    if (cp == Part::Bad) return false;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i != text.size() || (rp == Part::Absent && cp == Part::Absent)) return false;
    // The outputs are written only here, so a failed parse leaves the caller's values untouched.
    col = c;
    row = r;
    return true;
}

}  // namespace kestova::compute::internal
