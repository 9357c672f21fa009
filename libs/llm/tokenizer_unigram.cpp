// The unigram encoder: the best path over byte positions by summed token scores.
#include <algorithm>
#include <cmath>
#include <string>

#include "tokenizer.hpp"

namespace kstv_llm {

namespace {

constexpr size_t kMaxTokenBytes = 64;

size_t announced_length(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// A token the search may choose: not unknown (2), control (3), unused (5) or byte (6).
bool selectable(const Tokenizer& tok, int32_t id) {
    if (static_cast<size_t>(id) >= tok.token_types.size()) return true;
    const uint8_t t = tok.token_types[static_cast<size_t>(id)];
    return t != 2 && t != 3 && t != 5 && t != 6;
}

}  // namespace

std::vector<int32_t> encode_unigram(const Tokenizer& tok, std::string_view fragment) {
    std::string text = " ";
    text.append(fragment);
    std::string normalised;
    normalised.reserve(text.size() + 16);
    for (char c : text) {
        if (c == ' ')
            normalised.append("\xE2\x96\x81");
        else
            normalised.push_back(c);
    }
    const std::string_view s = normalised;
    const size_t n = s.size();
    // Character boundaries as the lenient reader sees them: for valid UTF-8 every byte that is
    // not a continuation byte; a stray continuation byte starts a character of its own, so a
    // token before it (the marker before a stray byte) can still end there.
    std::vector<bool> boundary(n + 1, false);
    for (size_t pos = 0; pos < n;) {
        boundary[pos] = true;
        next_code_point(s, pos);
    }
    boundary[n] = true;
    std::vector<double> best(n + 1, -INFINITY);
    std::vector<int64_t> prev(n + 1, -1);
    std::vector<int32_t> token(n + 1, -1);
    best[0] = 0.0;
    const auto& sorted = tok.unigram_sorted;
    auto text_of = [&](size_t k) -> const std::string& { return tok.tokens[static_cast<size_t>(sorted[k])]; };
    for (size_t l = 0; l < n; ++l) {
        if (best[l] == -INFINITY) continue;
        // Walk the sorted token list along the bytes from l: [lo, hi) holds the tokens that
        // begin with the bytes l .. m-1, the one equal to them (if any) first.
        size_t lo = 0, hi = sorted.size();
        const size_t limit = std::min(n, l + kMaxTokenBytes);
        for (size_t m = l + 1; m <= limit && lo < hi; ++m) {
            const size_t depth = m - 1 - l;
            const uint8_t c = static_cast<uint8_t>(s[m - 1]);
            if (text_of(lo).size() == depth) ++lo;  // the token of exactly depth bytes
            auto byte_at = [&](size_t k) { return static_cast<uint8_t>(text_of(k)[depth]); };
            size_t a = lo, b = hi;
            while (a < b) {
                const size_t mid = a + (b - a) / 2;
                if (byte_at(mid) < c) a = mid + 1; else b = mid;
            }
            size_t e = a, f = hi;
            while (e < f) {
                const size_t mid = e + (f - e) / 2;
                if (byte_at(mid) <= c) e = mid + 1; else f = mid;
            }
            lo = a;
            hi = e;
            if (lo >= hi || text_of(lo).size() != depth + 1) continue;
            if (!boundary[m]) continue;
            const int32_t id = sorted[lo];
            if (!selectable(tok, id)) continue;
            const double score = best[l] + tok.score_of(id);
            if (score > best[m]) {
                best[m] = score;
                prev[m] = static_cast<int64_t>(l);
                token[m] = id;
            }
        }
        size_t len = announced_length(static_cast<uint8_t>(s[l]));
        if (l + len > n) len = 1;
        const double score = best[l] + tok.unigram_unknown_score;
        if (score > best[l + len]) {
            best[l + len] = score;
            prev[l + len] = static_cast<int64_t>(l);
            token[l + len] = -1;
        }
    }
    // Every position is reached by the unknown steps, so the walk from n always ends at 0.
    std::vector<std::pair<size_t, size_t>> steps;
    for (size_t e = n; e > 0 && prev[e] >= 0; e = static_cast<size_t>(prev[e])) steps.emplace_back(static_cast<size_t>(prev[e]), e);
    std::vector<int32_t> ids;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const int32_t id = token[it->second];
        if (id >= 0) {
            ids.push_back(id);
        } else {
            for (size_t k = it->first; k < it->second; ++k) byte_fallback(tok, static_cast<uint8_t>(s[k]), ids);
        }
    }
    return ids;
}

}  // namespace kstv_llm
