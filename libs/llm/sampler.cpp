// The token sampler.
#include "sampler.hpp"

#include <algorithm>
#include <cmath>

namespace kstv_llm {

namespace {

// Orders NaN below everything so the selections keep a strict weak order on any input.
bool greater_value(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}

void renormalise(std::vector<TokenCandidate>& c) {
    float sum = 0.0f;
    for (const auto& t : c) sum += t.p;
    if (sum > 0.0f) {
        const float inv = 1.0f / sum;
        for (auto& t : c) t.p = inv * t.p;
    } else {
        for (auto& t : c) t.p = 1.0f / static_cast<float>(c.size());
    }
}

}  // namespace

void softmax_candidates(std::vector<TokenCandidate>& c) {
    if (c.empty()) return;
    float mx = c[0].logit;
    for (const auto& t : c)
        if (t.logit > mx) mx = t.logit;
    if (mx == INFINITY) {
        size_t count = 0;
        for (const auto& t : c) count += t.logit == INFINITY ? 1 : 0;
        const float share = 1.0f / static_cast<float>(count);
        for (auto& t : c) t.p = t.logit == INFINITY ? share : 0.0f;
        return;
    }
    if (std::isinf(mx) || std::isnan(mx)) {
        for (auto& t : c) t.p = 1.0f / static_cast<float>(c.size());
        return;
    }
    double sum = 0.0;
    for (auto& t : c) {
        const double e = std::exp(static_cast<double>(t.logit - mx));
        t.p = static_cast<float>(e);
        sum += e;
    }
    if (!(sum > 0.0)) {
        for (auto& t : c) t.p = 1.0f / static_cast<float>(c.size());
        return;
    }
    const double inv = 1.0 / sum;
    for (auto& t : c) t.p = static_cast<float>(static_cast<double>(t.p) * inv);
}

int32_t sample_token(const float* logits, int32_t n_vocab, const kstv_llm_sampling& s,
                     const std::vector<int32_t>& history, std::mt19937& rng) {
    if (logits == nullptr || n_vocab < 2) return 0;

    // Occurrences in the penalty window as (id, count) sorted by id, walked beside the ids so
    // the pass over the vocabulary needs no lookup per id.
    const bool penalties = (s.repeat_penalty > 1.0f || s.presence_penalty != 0.0f || s.frequency_penalty != 0.0f) &&
                           !history.empty();
    std::vector<std::pair<int32_t, int32_t>> counts;
    if (penalties) {
        size_t first = 0;
        if (s.repeat_last_n > 0 && static_cast<size_t>(s.repeat_last_n) < history.size())
            first = history.size() - static_cast<size_t>(s.repeat_last_n);
        std::vector<int32_t> window;
        for (size_t k = first; k < history.size(); ++k)
            if (history[k] >= 0 && history[k] < n_vocab) window.push_back(history[k]);
        std::sort(window.begin(), window.end());
        for (int32_t id : window) {
            if (!counts.empty() && counts.back().first == id)
                ++counts.back().second;
            else
                counts.emplace_back(id, 1);
        }
    }
    size_t next_count = 0;
    auto penalised = [&](int32_t id, float l) {
        while (next_count < counts.size() && counts[next_count].first < id) ++next_count;
        if (next_count == counts.size() || counts[next_count].first != id) return l;
        const int32_t c = counts[next_count].second;
        if (s.repeat_penalty > 1.0f) l = l > 0.0f ? l / s.repeat_penalty : l * s.repeat_penalty;
        if (s.presence_penalty != 0.0f) l = l - s.presence_penalty;
        if (s.frequency_penalty != 0.0f) l = l - static_cast<float>(c) * s.frequency_penalty;
        return l;
    };

    // Greedy: the first greatest logit; one candidate or none end early as well.
    if (!(s.temperature > 0.0f)) {
        int32_t count = 0, best = -1;
        float best_logit = 0.0f;
        for (int32_t id = 0; id < n_vocab; ++id) {
            if (std::isnan(logits[id])) continue;
            const float l = penalised(id, logits[id]);
            if (count++ == 0 || greater_value(l, best_logit)) {
                best = id;
                best_logit = l;
            }
        }
        return count == 0 ? 0 : best;
    }

    // Scaled candidates; with top-k only the k greatest are kept while streaming (a min-heap),
    // which holds the whole list whenever the list is not longer than k.
    const float inv_t = 1.0f / s.temperature;
    const bool top_k = s.top_k > 0;
    auto smaller_first = [](const TokenCandidate& a, const TokenCandidate& b) { return greater_value(a.logit, b.logit); };
    std::vector<TokenCandidate> c;
    c.reserve(top_k ? static_cast<size_t>(std::min(s.top_k, n_vocab)) : static_cast<size_t>(n_vocab));
    int32_t count = 0, only = 0;
    for (int32_t id = 0; id < n_vocab; ++id) {
        if (std::isnan(logits[id])) continue;
        if (count++ == 0) only = id;
        const TokenCandidate t{id, penalised(id, logits[id]) * inv_t, 0.0f};
        if (!top_k) {
            c.push_back(t);
        } else if (c.size() < static_cast<size_t>(s.top_k)) {
            c.push_back(t);
            std::push_heap(c.begin(), c.end(), smaller_first);
        } else if (greater_value(t.logit, c.front().logit)) {
            std::pop_heap(c.begin(), c.end(), smaller_first);
            c.back() = t;
            std::push_heap(c.begin(), c.end(), smaller_first);
        }
    }
    if (count == 0) return 0;
    if (count == 1) return only;
    // Back to ascending ids: the list order of an uncut list, and one fixed order for a cut one.
    if (top_k)
        std::sort(c.begin(), c.end(), [](const TokenCandidate& a, const TokenCandidate& b) { return a.id < b.id; });

    softmax_candidates(c);

    if (s.min_p > 0.0f && c.size() > 1) {
        float pmax = 0.0f;
        for (const auto& t : c) pmax = std::max(pmax, t.p);
        const float threshold = s.min_p * pmax;
        std::vector<TokenCandidate> kept;
        for (const auto& t : c)
            if (t.p >= threshold) kept.push_back(t);
        if (!kept.empty() && kept.size() < c.size()) {
            c.swap(kept);
            renormalise(c);
        }
    }

    if (s.top_p > 0.0f && s.top_p < 1.0f) {
        std::sort(c.begin(), c.end(),
                  [](const TokenCandidate& a, const TokenCandidate& b) { return greater_value(a.p, b.p); });
        float sum = 0.0f;
        size_t keep = c.size();
        for (size_t k = 0; k < c.size(); ++k) {
            sum += c[k].p;
            if (sum >= s.top_p) {
                keep = k + 1;
                break;
            }
        }
        c.resize(keep);
        renormalise(c);
    }

    if (c.size() == 1) return c[0].id;
    return draw_token(c, static_cast<uint32_t>(rng()));
}

int32_t draw_token(const std::vector<TokenCandidate>& c, uint32_t v) {
    const float u = static_cast<float>(v >> 8) * (1.0f / 16777216.0f);
    float sum = 0.0f;
    for (const auto& t : c) {
        sum += t.p;
        if (sum > u) return t.id;
    }
    return c.back().id;
}

}  // namespace kstv_llm
