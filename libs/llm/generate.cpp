/*
 * Runs the token loop: the prompt is evaluated once, then each round samples an id from the latest
 * logits, delivers its text and evaluates that id to get the next logits. Token text passes
 * through a joiner, because the bytes of one character may be spread over several tokens. The
 * joiner holds unfinished bytes between rounds, so pieces must be fed in token order and the
 * joiner finished after the last one.
 */
#include "generate.hpp"

#include <random>

#include "file_guard.hpp"
#include "model.hpp"
#include "sampler.hpp"
#include "tokenizer.hpp"

namespace kstv_llm {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid sequence starting at s[i]: > 0 valid, 0 incomplete at the end, -1 invalid
// (one byte to replace).
int sequence_length(const std::string& s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    int n;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms, so they end in -1 like a stray continuation byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // The narrowed range applies to the second byte only: E0 and F0 would otherwise admit
        // overlong forms, ED surrogates, and F4 values above U+10FFFF.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k < n; ++k) {
        if (i + static_cast<size_t>(k) >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return -1;
    }
    return n;
}

}  // namespace

std::string Utf8Joiner::feed(const std::string& piece) {
    pending_ += piece;
    std::string out;
    size_t i = 0;
    while (i < pending_.size()) {
        const int n = sequence_length(pending_, i);
        if (n == 0) break;
        if (n < 0) {
            out += kReplacement;
            // Skipping a single byte lets decoding resume at once: E2 28 yields U+FFFD and then
            // "(".
            ++i;
            continue;
        }
        out.append(pending_, i, static_cast<size_t>(n));
        i += static_cast<size_t>(n);
    }
    pending_.erase(0, i);
    return out;
}

std::string Utf8Joiner::finish() {
    const bool held = !pending_.empty();
    pending_.clear();
    return held ? kReplacement : "";
}

int32_t run_generation(Model& model, const Tokenizer& tokenizer, const std::vector<int32_t>& prompt_ids,
                       const kstv_llm_sampling& sampling, kstv_text_fn on_piece, void* user, std::string& error,
                       FileGuard* guard) {
    std::mt19937 rng(sampling.seed != 0 ? sampling.seed : std::random_device{}());
    const float* logits = model.eval(prompt_ids);
    if (logits == nullptr) {
        error = "kstv_llm_generate: prefill failed (context or arch)";
        return 6;
    }
    std::vector<int32_t> history = prompt_ids;
    const int32_t limit = sampling.max_tokens > 0 ? sampling.max_tokens : 256;
    Utf8Joiner joiner;
    bool stopped_by_caller = false, file_changed = false;
    for (int32_t step = 0;;) {
        const int32_t id = sample_token(logits, model.vocab_size, sampling, history, rng);
        // A negative eos_id turns this check off.
        if (tokenizer.eos_id >= 0 && id == tokenizer.eos_id) break;
        if (on_piece != nullptr) {
            const std::string piece = joiner.feed(tokenizer.detokenize({id}));
            if (!piece.empty() && on_piece(piece.c_str(), user) == 0) {
                stopped_by_caller = true;
                break;
            }
        }
        history.push_back(id);
        // Checked before the evaluation, since the new id needs a free position; its text has
        // already been delivered.
        if (model.n_past + 1 >= model.n_ctx) break;
        if (guard != nullptr && !guard->unchanged()) {
            file_changed = true;
            break;
        }
        logits = model.eval({id});
        // Unlike a failed prefill, this ends the text early with result 0.
        if (logits == nullptr) break;
        if (++step >= limit) break;
    }
    // After a stop by the caller there is no further callback, and held bytes are dropped.
    if (on_piece != nullptr && !stopped_by_caller) {
        const std::string tail = joiner.finish();
        if (!tail.empty()) on_piece(tail.c_str(), user);
    }
    if (file_changed) {
        error = kModelFileChangedText;
        return kModelFileChanged;
    }
    return 0;
}

}  // namespace kstv_llm
