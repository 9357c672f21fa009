// match_search and its wildcard matcher.
#include "kernels/lookup_search.hpp"

#include "unicode_text.hpp"

namespace kestova::compute::internal {

namespace {

// Finds a key in a list by a linear scan, by equality, by wildcard or by nearest value.
// match_search maps scan steps to positions, so one loop per mode serves both directions and the
// first hit in scan order wins. Wildcard mode turns both sides into text and calls
// wildcard_match_text, which picks folded bytes or case-blind keys as units for one shared
// template matcher.
unsigned char fold(char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// ASCII text seen as its case-folded bytes, without a copy.
struct FoldedBytes {
    // Holds a reference, so the string must outlive the view.
    const std::string& s;
    size_t size() const { return s.size(); }
    unsigned char operator[](size_t i) const { return fold(s[i]); }
};

bool ascii_only(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The matcher over any sequence of case-folded units (bytes of ASCII text, or the case-blind
// keys of its characters); '*', '?' and '~' are their own units in both.
template <typename Units>
bool wildcard_match_units(const Units& pattern, const Units& text) {
    size_t p = 0, t = 0;
    // star is the pattern position of the latest '*', npos while there is none; resume is the text
    // position where the part after it was last tried.
    size_t star = std::string::npos, resume = 0;
    const size_t pn = pattern.size(), tn = text.size();
    while (t < tn) {
        bool matched = false;
        if (p < pn) {
            const auto pc = pattern[p];
            // An escaped character that differs drops to the backtracking below. A final '~' fails
            // the length test and is compared as a plain character.
            if (pc == '~' && p + 1 < pn) {
                if (text[t] == pattern[p + 1]) {
                    p += 2;
                    ++t;
                    matched = true;
                }
            } else if (pc == '?') {
                ++p;
                ++t;
                matched = true;
            } else if (pc == '*') {
                star = p;
                resume = t;
                ++p;
                continue;
            } else if (pc == text[t]) {
                ++p;
                ++t;
                matched = true;
            }
        }
        if (matched) continue;
        if (star == std::string::npos) return false;
        // The latest star takes one more unit and the rest of the pattern is tried again. For
        // "*ab" on "aab", 'b' fails at index 1, resume becomes 1, and "ab" then matches. Earlier
        // stars need no retry, as the latest can absorb whatever they would.
        ++resume;
        t = resume;
        p = star + 1;
    }
    while (p < pn && pattern[p] == '*') ++p;
    // Only stars may remain once the text is used up: "ab*" matches "ab", "ab?" does not.
    return p == pn;
}

}  // namespace

bool wildcard_match_text(const std::string& pattern, const std::string& text) {
    // '?' consumes one unit, so bytes serve only when each is a whole character; both sides must
    // also use the same kind of unit.
    if (ascii_only(pattern) && ascii_only(text))
        return wildcard_match_units(FoldedBytes{pattern}, FoldedBytes{text});
    return wildcard_match_units(case_blind_keys(pattern), case_blind_keys(text));
}

int32_t match_search(const std::vector<Value>& values, const Value& key, int32_t match_mode,
                     int32_t search_mode, int64_t n) {
    if (n > static_cast<int64_t>(values.size())) n = static_cast<int64_t>(values.size());
    if (n <= 0) return -1;
    const bool backwards = search_mode < 0;
    // With n = 5 a backward scan turns steps 0, 1, 2 into positions 4, 3, 2.
    auto at = [&](int64_t step) { return backwards ? n - 1 - step : step; };
    if (match_mode == 0) {
        for (int64_t s = 0; s < n; ++s)
            if (compare_values(values[static_cast<size_t>(at(s))], key) == 0) return static_cast<int32_t>(at(s));
        return -1;
    }
    if (match_mode == 2) {
        const std::string pattern = key.to_text();
        for (int64_t s = 0; s < n; ++s)
            if (wildcard_match_text(pattern, values[static_cast<size_t>(at(s))].to_text()))
                return static_cast<int32_t>(at(s));
        return -1;
    }
    const bool smaller = match_mode < 0;
    int64_t best = -1;
    for (int64_t s = 0; s < n; ++s) {
        const int64_t i = at(s);
        const Value& v = values[static_cast<size_t>(i)];
        const int c = compare_values(v, key);
        if (c == 0) return static_cast<int32_t>(i);
        if (smaller ? c > 0 : c < 0) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        // The strict test keeps the earlier of equal candidates in scan order, which is the later
        // position when scanning backwards. For key 5 over 3, 7, 4 in the smaller mode, 3 is
        // taken, 7 skipped, and 4 replaces 3, giving position 2.
        const int against = compare_values(v, values[static_cast<size_t>(best)]);
        if (smaller ? against > 0 : against < 0) best = i;
    }
    return static_cast<int32_t>(best);
}

}  // namespace kestova::compute::internal
