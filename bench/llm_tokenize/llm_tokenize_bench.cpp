// Tokenizer throughput per family and pre-tokenizer preset, in MB/s over 1 MB of mixed text,
// and the time ratio against the same text doubled (near 2 means linear time); the same for a
// 1 MB base64 block without spaces. Also the sampler's time per call over a 150k vocabulary
// with the default settings (target under 0.5 ms).
//
// Vocabularies are synthetic: the corpus's frequent words, each built by a chain of merges, on
// top of the byte alphabet (byte-level BPE) or the characters and byte tokens (the others).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "sampler.hpp"
#include "tokenizer.hpp"

using namespace kstv_llm;

namespace {

// UTF-8 bytes of U+2581, which build_vocab puts in place of each space in the vocabularies not
// based on the byte alphabet.
const std::string kMarker = "\xE2\x96\x81";

// The same size and seed give the same text, since the output of mt19937 is fixed by the standard.
// About one word in five gets no space after it, so words and scripts also run into each other.
std::string mixed_text(size_t bytes, uint32_t seed) {
    static const char* const words[] = {
        "the", "of", "and", "tokenizer", "model", "Hello", "World", "it's", "don't", "camelCase", "HTTPServer",
        "naïve", "café", "über", "привет", "мир", "γειά", "中文", "文本", "日本語", "カタカナ", "한국어", "مرحبا",
        "😀", "👍🏽", "12345", "3.14", "x+=1;", "{\"k\": [1, 2]}", "return", "for (int i = 0; i < n; ++i)",
        "\n", "\t", "  ", ",", ".", "!", "?", "—", "e-mail", "https://example.com/a/b"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < bytes) {
        s += words[rng() % (sizeof words / sizeof words[0])];
        s += rng() % 5 ? " " : "";
    }
    // The loop overshoots by part of a word, and this cut may fall inside a multi-byte character.
    s.resize(bytes);
    // Do not end inside a character.
    while (!s.empty() && (static_cast<uint8_t>(s.back()) & 0xC0) == 0x80) s.pop_back();
    // Once the continuation bytes are gone, their lead byte goes too, even when the last character
    // was complete: a text ending in C3 A9 loses both bytes. The result can therefore be up to 4
    // bytes shorter than asked.
    if (!s.empty() && static_cast<uint8_t>(s.back()) >= 0xC0) s.pop_back();
    return s;
}

std::string base64_block(size_t bytes, uint32_t seed) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(seed);
    std::string s(bytes, 'A');
    for (char& c : s) c = alphabet[rng() % 64];
    return s;
}

// The most frequent space-separated words of a sample, up to n.
std::vector<std::string> frequent_words(size_t n) {
    // Seeds 77 and 78 differ from those of the measured texts (1 and 2), so the vocabulary is not
    // built from the very text being timed. The base64 part holds no space and counts as one long
    // word, which adds only 4-byte pieces.
    const std::string sample = mixed_text(1 << 20, 77) + " " + base64_block(1 << 16, 78);
    std::unordered_map<std::string, int> counts;
    size_t start = 0;
    // k runs one past the last byte so that the final word, which has no space after it, is closed
    // as well.
    for (size_t k = 0; k <= sample.size(); ++k) {
        if (k == sample.size() || sample[k] == ' ') {
            if (k > start && k - start <= 24) {
                ++counts[sample.substr(start, k - start)];
                // Each word is counted bare and with a leading space, so both forms can become
                // tokens.
                std::string spaced(1, ' ');
                spaced.append(sample, start, k - start);
                ++counts[spaced];
            }
            // Pieces of long words too, so runs without spaces have tokens to merge into.
            for (size_t p = start; p + 4 <= k; p += 4) ++counts[sample.substr(p, 4)];
            start = k + 1;
        }
    }
    std::vector<std::pair<int, std::string>> by_count;
    // Negated counts make the ascending sort put the most frequent first. Ties fall back to byte
    // order, which keeps token ids independent of the hash map's iteration order.
    for (auto& [w, c] : counts) by_count.emplace_back(-c, w);
    std::sort(by_count.begin(), by_count.end());
    std::vector<std::string> out;
    for (size_t k = 0; k < by_count.size() && out.size() < n; ++k) out.push_back(by_count[k].second);
    return out;
}

// Splits a text into units (bytes in the alphabet, or code points) for chain building.
std::vector<std::string> units(const std::string& word, bool alphabet) {
    std::vector<std::string> out;
    if (alphabet) {
        // The cast matters where char is signed: bytes from 0x80 up would give a negative index.
        for (char c : word) out.push_back(byte_alphabet()[static_cast<uint8_t>(c)]);
        return out;
    }
    size_t pos = 0;
    while (pos < word.size()) {
        const size_t b = pos;
        // The call moves pos past one character, and the loop relies on that to end. Words may
        // start or end inside a character, because frequent_words cuts pieces every 4 bytes.
        next_code_point(word, pos);
        out.push_back(word.substr(b, pos - b));
    }
    return out;
}

// tokens and scores run in parallel, with the index as token id. merges holds "left right" pairs
// in the order they were built.
struct Vocab {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<std::string> merges;
};

// Each word is reachable by merging its units left to right.
Vocab build_vocab(bool alphabet, bool marker) {
    Vocab v;
    std::map<std::string, bool> have;
    // A repeated token keeps its first id and score. Scores fall by 0.001 per token, from -0.001
    // for the first to -1.0 for the thousandth, so tokens of more frequent words tend to score
    // higher.
    auto add = [&](const std::string& t) {
        if (have.emplace(t, true).second) {
            v.tokens.push_back(t);
            v.scores.push_back(-static_cast<float>(v.tokens.size()) / 1000.0f);
        }
    };
    if (alphabet) {
        for (const std::string& s : byte_alphabet()) add(s);
    } else {
        // Must be added first: configs() sets unk_id to 0 for the unigram tokenizer.
        add("<unk>");
        for (int b = 0; b < 256; ++b) {
            char name[8];
            std::snprintf(name, sizeof name, "<0x%02X>", b);
            add(name);
        }
    }
    for (std::string w : frequent_words(30000)) {
        if (marker) {
            std::string m;
            // Turns " the" into the marker followed by "the". Besides marking word starts, this
            // keeps spaces out of the units, where they would clash with the separator in the
            // merge strings.
            for (char c : w) m += c == ' ' ? kMarker : std::string(1, c);
            w = m;
        }
        const std::vector<std::string> u = units(w, alphabet);
        // frequent_words returns no empty string, so there is always a first unit.
        std::string left = u[0];
        add(left);
        for (size_t k = 1; k < u.size(); ++k) {
            add(u[k]);
            // For "the" the chain gives the merges "t h" and "th e", and the tokens t, h, th, e,
            // the. Both sides of a pair and its result are all in the vocabulary.
            v.merges.push_back(left + " " + u[k]);
            left += u[k];
            add(left);
        }
    }
    return v;
}

struct Config {
    std::string name;
    Tokenizer tok;
};

// Built once, on the first call, and not resized afterwards, so the indices main hands to
// BM_Encode stay valid.
std::vector<Config>& configs() {
    static std::vector<Config> all = [] {
        std::vector<Config> c;
        const Vocab bpe = build_vocab(true, false);
        for (const char* pre : {"", "llama-bpe", "qwen2", "seed-coder", "tekken", "gpt-4o", "deepseek-llm"}) {
            std::string name = "byte_bpe/";
            name += *pre ? pre : "basic";
            Config k{name, {}};
            // All byte_bpe entries share one vocabulary, so their timings differ only through the
            // preset.
            k.tok.init(bpe.tokens, {}, bpe.merges, "gpt2");
            k.tok.set_token_types({});
            k.tok.set_pre_tokenizer(pre);
            c.push_back(std::move(k));
        }
        const Vocab pieces = build_vocab(false, true);
        Config spm{"spm", {}};
        spm.tok.init(pieces.tokens, pieces.scores, {}, "llama");
        spm.tok.set_token_types({});
        c.push_back(std::move(spm));
        Config merges{"spm_merges", {}};
        std::vector<float> ranks(pieces.tokens.size());
        // Each score is the token's own id, rising where build_vocab's scores fall; this entry
        // also receives the merge list, unlike "spm".
        for (size_t i = 0; i < ranks.size(); ++i) ranks[i] = static_cast<float>(i);
        merges.tok.init(pieces.tokens, ranks, pieces.merges, "llama");
        merges.tok.set_token_types({});
        c.push_back(std::move(merges));
        Config uni{"unigram", {}};
        uni.tok.init(pieces.tokens, pieces.scores, {}, "unigram");
        uni.tok.set_token_types({});
        uni.tok.unk_id = 0;
        c.push_back(std::move(uni));
        return c;
    }();
    return all;
}

double seconds_to_encode(const Tokenizer& tok, const std::string& text) {
    // The fastest of three runs is kept, as the one least disturbed by other processes.
    double best = 1e30;
    for (int r = 0; r < 3; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tok.encode(text));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_Encode(benchmark::State& state, size_t config) {
    const std::string text = mixed_text(1 << 20, 1);
    const Tokenizer& tok = configs()[config].tok;
    for (auto _ : state) benchmark::DoNotOptimize(tok.encode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

struct SamplerInput {
    std::vector<float> logits;
    std::vector<int32_t> history;
    SamplerInput() : logits(150000) {
        std::mt19937 rng(5);
        std::normal_distribution<float> d(0.0f, 3.0f);
        for (float& l : logits) l = d(rng);
        for (int k = 0; k < 64; ++k) history.push_back(static_cast<int32_t>(rng() % 150000));
    }
};

void BM_Sampler(benchmark::State& state) {
    // Static, because the library may call this function several times while settling the
    // iteration count, and the 150000 draws need doing only once.
    static const SamplerInput in;
    const kstv_llm_sampling s = kstv_llm_default_sampling();
    std::mt19937 rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(sample_token(in.logits.data(), 150000, s, in.history, rng));
}

}  // namespace

int main(int argc, char** argv) {
    // The first configs() call builds every vocabulary here, before any timing starts.
    for (size_t k = 0; k < configs().size(); ++k)
        benchmark::RegisterBenchmark(std::string("encode_1MB/").append(configs()[k].name).c_str(), BM_Encode, k)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sample_token/150k", BM_Sampler)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nLinear time: seconds for 2 MB over seconds for 1 MB (target near 2)\n");
    std::printf("%-24s %10s %8s %12s %8s\n", "tokenizer", "mixed MB/s", "ratio", "base64 MB/s", "ratio");
    // Doubling the same text keeps its mix of content and changes only the length. Linear time
    // gives a ratio near 2, quadratic time one near 4.
    const std::string mixed1 = mixed_text(1 << 20, 1), mixed2 = mixed1 + mixed1;
    const std::string b1 = base64_block(1 << 20, 2), b2 = b1 + b1;
    for (const Config& c : configs()) {
        const double m1 = seconds_to_encode(c.tok, mixed1), m2 = seconds_to_encode(c.tok, mixed2);
        const double s1 = seconds_to_encode(c.tok, b1), s2 = seconds_to_encode(c.tok, b2);
        // The first text is about 1 MB (2^20 bytes), so the reciprocal of its seconds is MB/s:
        // 0.05 s prints as 20.00.
        std::printf("%-24s %10.2f %8.2f %12.2f %8.2f\n", c.name.c_str(), 1.0 / m1, m2 / m1, 1.0 / s1, s2 / s1);
    }
    static const SamplerInput in;
    const kstv_llm_sampling s = kstv_llm_default_sampling();
    std::mt19937 rng(1);
    const int calls = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) benchmark::DoNotOptimize(sample_token(in.logits.data(), 150000, s, in.history, rng));
    const double per_call = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
    // Baseline in the same run: one plain pass over the same logits (their maximum).
    const auto b0 = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) {
        float mx = in.logits[0];
        for (float l : in.logits) mx = std::max(mx, l);
        // Keeps the compiler from dropping the pass, whose result is otherwise unused.
        benchmark::DoNotOptimize(mx);
    }
    const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count() / calls;
    // Times are in seconds until here: 0.0004 s per call against a 0.0001 s pass prints 0.400 ms
    // and 4.0 times.
    std::printf("\nsample_token over 150k ids, default settings: %.3f ms per call (target under 0.5 ms); "
                "%.1f times one plain pass over the logits (%.3f ms)\n",
                per_call * 1e3, per_call / pass, pass * 1e3);
    benchmark::Shutdown();
    return 0;
}
