// Text to Columns' two splitters and its position list.
#include "text_split.hpp"

#include <algorithm>

namespace kestova::calc {

// Splitting is by single bytes. With "," set, "a,,b" gives "a", "" and "b", or just "a" and "b"
// with consecutive_as_one; "a," ends in an empty piece and an empty text gives one empty piece.
std::vector<std::string> split_delimited(const std::string& text, const DelimiterSet& delimiters,
                                         bool consecutive_as_one) {
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        // A plain char may be signed, so without the cast a byte above 127 could become a negative
        // index.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!delimiters[byte]) {
            current += text[i];
            continue;
        }
        pieces.push_back(std::move(current));
        // A moved-from string has unspecified content; clearing it makes the next piece start
        // empty.
        current.clear();
        if (consecutive_as_one)
            while (i + 1 < text.size() && delimiters[static_cast<unsigned char>(text[i + 1])]) ++i;
    }
    pieces.push_back(std::move(current));
    return pieces;
}

std::vector<std::string> split_fixed_width(const std::string& text, const std::vector<int64_t>& positions) {
    std::vector<std::string> pieces;
    const auto length = static_cast<int64_t>(text.size());
    int64_t cut = 0;
    for (int64_t p : positions) {
        // For "abcde" and positions 2, 9 the cuts fall at 2 and 5, giving "ab", "cde" and an empty
        // last piece.
        const int64_t at = std::max(cut, std::clamp<int64_t>(p, 0, length));
        pieces.push_back(text.substr(static_cast<size_t>(cut), static_cast<size_t>(at - cut)));
        cut = at;
    }
    pieces.push_back(text.substr(static_cast<size_t>(cut)));
    return pieces;
}

std::vector<int64_t> parse_break_positions(const std::string& text) {
    constexpr int64_t kSaturated = int64_t{1} << 40;  // far past any text a cell holds
    std::vector<int64_t> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ';' || text[i] == ' ')) ++i;
        if (i >= text.size()) break;
        const size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ';' && text[i] != ' ') ++i;
        int64_t value = 0;
        // Capping after every digit keeps value * 10 far inside int64 however long the token is.
        // "12x" reads as 12, "x" as 0.
        for (size_t k = start; k < i && text[k] >= '0' && text[k] <= '9'; ++k)
            value = std::min(kSaturated, value * 10 + (text[k] - '0'));
        out.push_back(value);
    }
    std::sort(out.begin(), out.end());
    // unique drops only adjacent repeats, so the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace kestova::calc
