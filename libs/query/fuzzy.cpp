/*
 * Measures how far apart two keys are by counting the code points to insert, delete or substitute.
 * For a match, the threshold is turned into the largest distance it allows, and a banded search
 * only has to tell whether the keys stay within it. The similarity score uses the full distance
 * instead. Keys decoded once by fuzzy_key can be compared many times without decoding again.
 */
#include "fuzzy.hpp"

#include <algorithm>
#include <vector>

#include "kstv_platform/utf8.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

std::u32string code_points(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        // The loop advances by the byte count decode_utf8 returns, so it relies on that being at
        // least 1.
        i += kstv::platform::decode_utf8(text, i, &cp);
        out.push_back(static_cast<char32_t>(cp));
    }
    return out;
}

}  // namespace

std::string normalize_fuzzy_key(std::string_view text) { return to_lower(trim_whitespace(text)); }

FuzzyKey fuzzy_key(std::string_view cell_text) {
    FuzzyKey key;
    key.bytes = normalize_fuzzy_key(cell_text);
    key.points = code_points(key.bytes);
    return key;
}

int32_t text_edit_distance(std::string_view a, std::string_view b) {
    return text_edit_distance(code_points(a), code_points(b));
}

int32_t text_edit_distance(std::u32string_view a, std::u32string_view b) {
    if (a.empty()) return static_cast<int32_t>(b.size());
    if (b.empty()) return static_cast<int32_t>(a.size());
    const size_t m = b.size();
    // Two rows are enough: once row i is done and swapped, prev[k] is the distance between the
    // first i points of a and the first k of b.
    std::vector<int32_t> prev(m + 1), next(m + 1);
    for (size_t k = 0; k <= m; ++k) prev[k] = static_cast<int32_t>(k);
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = static_cast<int32_t>(i);
        for (size_t k = 1; k <= m; ++k) {
            const int32_t substitute = prev[k - 1] + (a[i - 1] == b[k - 1] ? 0 : 1);
            next[k] = std::min({prev[k] + 1, next[k - 1] + 1, substitute});
        }
        prev.swap(next);
    }
    return prev[m];
}

int32_t bounded_edit_distance(std::u32string_view a, std::u32string_view b, int32_t bound) {
    const int64_t la = static_cast<int64_t>(a.size()), lb = static_cast<int64_t>(b.size());
    if (bound < 0) return 0;
    // The length difference is a lower bound on the distance. Returning here also guarantees that
    // column lb lies inside the band of the last row.
    if (std::max(la - lb, lb - la) > bound) return bound + 1;
    if (la == 0 || lb == 0) return static_cast<int32_t>(std::max(la, lb));
    // Row i holds the distances of a[0..i) against b[0..k) for k within [i - bound, i + bound];
    // everything outside the band is more than the bound.
    const int32_t over = bound + 1;
    std::vector<int32_t> prev(static_cast<size_t>(lb + 1), over), next(static_cast<size_t>(lb + 1), over);
    for (int64_t k = 0; k <= std::min<int64_t>(lb, bound); ++k) prev[static_cast<size_t>(k)] = static_cast<int32_t>(k);
    for (int64_t i = 1; i <= la; ++i) {
        const int64_t lo = std::max<int64_t>(1, i - bound), hi = std::min<int64_t>(lb, i + bound);
        // The rows are reused, so the cells next to the band hold old values. With bound 1 and i =
        // 3 the band is 2 to 4, and cells 1 and 5 must read as over the bound.
        if (lo > 1) next[static_cast<size_t>(lo - 1)] = over;
        next[0] = i <= bound ? static_cast<int32_t>(i) : over;
        int32_t row_min = next[0];
        for (int64_t k = lo; k <= hi; ++k) {
            const size_t K = static_cast<size_t>(k);
            const int32_t substitute = prev[K - 1] + (a[static_cast<size_t>(i - 1)] == b[K - 1] ? 0 : 1);
            int32_t v = std::min({prev[K] + 1, next[K - 1] + 1, substitute});
            if (v > over) v = over;
            next[K] = v;
            row_min = std::min(row_min, v);
        }
        if (hi < lb) next[static_cast<size_t>(hi + 1)] = over;
        // No later row can have a smaller minimum than this one, so the result is settled.
        if (row_min > bound) return over;
        prev.swap(next);
    }
    return std::min(prev[static_cast<size_t>(lb)], over);
}

double text_similarity(std::string_view a, std::string_view b) {
    const std::u32string pa = code_points(a), pb = code_points(b);
    // Also keeps the division below from having a zero length. kitten against sitting has distance
    // 3 over 7 points, about 0.57.
    if (pa.empty() && pb.empty()) return 1.0;
    const double longer = static_cast<double>(std::max(pa.size(), pb.size()));
    return 1.0 - static_cast<double>(text_edit_distance(pa, pb)) / longer;
}

bool fuzzy_key_match(std::string_view a, std::string_view b, double threshold) {
    // Only decodes; trimming and lower-casing must be done beforehand with normalize_fuzzy_key.
    return fuzzy_key_match(FuzzyKey{std::string(a), code_points(a)}, FuzzyKey{std::string(b), code_points(b)}, threshold);
}

bool fuzzy_key_match(const FuzzyKey& key_a, const FuzzyKey& key_b, double threshold) {
    if (threshold >= 1) return key_a.bytes == key_b.bytes;
    if (threshold <= 0) return true;
    const std::u32string_view a = key_a.points, b = key_b.points;
    if (a.empty() && b.empty()) return true;
    // The largest distance d with 1 - d / L >= threshold, found with the very expression the
    // similarity uses, so the bounded search answers exactly as the full one would.
    const int64_t longer = static_cast<int64_t>(std::max(a.size(), b.size()));
    const double L = static_cast<double>(longer);
    auto passes = [&](int64_t d) { return 1.0 - static_cast<double>(d) / L >= threshold; };
    // A first estimate that rounding can leave one off, which the loops correct. For threshold 0.8
    // and length 10 the product falls just under 2 and truncates to 1; passes(2) holds, so allowed
    // becomes 2.
    int64_t allowed = std::clamp<int64_t>(static_cast<int64_t>((1.0 - threshold) * L), 0, longer);
    while (allowed < longer && passes(allowed + 1)) ++allowed;
    while (allowed >= 0 && !passes(allowed)) --allowed;
    if (allowed < 0) return false;
    const int32_t bound = static_cast<int32_t>(std::min<int64_t>(allowed, 2147483646));
    return bounded_edit_distance(a, b, bound) <= bound;
}

}  // namespace kestova::query
