// Small vocabularies for the tokenizer tests, built in memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tokenizer.hpp"

namespace kstv_llm::test {

inline const std::string kMarker = "\xE2\x96\x81";

// A text written in the byte alphabet.
inline std::string in_alphabet(const std::string& bytes) {
    std::string s;
    for (char c : bytes) s += byte_alphabet()[static_cast<uint8_t>(c)];
    return s;
}

// The 256 byte-alphabet symbols (ids 0-255), then the extra tokens written in the alphabet.
// Merges are given in plain bytes ("a a", split at the last space) and written in the alphabet.
struct ByteVocab {
    std::vector<std::string> tokens;
    std::vector<std::string> merges;

    explicit ByteVocab(const std::vector<std::string>& extra = {}, const std::vector<std::string>& plain_merges = {}) {
        for (const std::string& s : byte_alphabet()) tokens.push_back(s);
        for (const std::string& t : extra) tokens.push_back(in_alphabet(t));
        for (const std::string& m : plain_merges) {
            const size_t sp = m.rfind(' ');  // "  b" is the pair (" ", "b")
            merges.push_back(in_alphabet(m.substr(0, sp)) + " " + in_alphabet(m.substr(sp + 1)));
        }
    }
    int32_t id(const std::string& plain) const {
        const std::string s = in_alphabet(plain);
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i] == s) return static_cast<int32_t>(i);
        return -1;
    }
    Tokenizer make(const std::string& pre = "") const {
        Tokenizer t;
        t.init(tokens, {}, merges, "gpt2");
        t.set_token_types({});
        t.set_pre_tokenizer(pre);
        return t;
    }
};

// An spm-style vocabulary: given (text, score) pieces with "_" standing for the marker, then the
// 256 byte tokens <0xHH> (when with_bytes).
struct PieceVocab {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<int32_t> types;

    PieceVocab(const std::vector<std::pair<std::string, float>>& pieces, bool with_bytes = true) {
        for (const auto& [text, score] : pieces) {
            std::string t;
            for (char c : text) {
                if (c == '_')
                    t += kMarker;
                else
                    t.push_back(c);
            }
            tokens.push_back(t);
            scores.push_back(score);
            types.push_back(1);
        }
        if (with_bytes) {
            for (int b = 0; b < 256; ++b) {
                char name[8];
                std::snprintf(name, sizeof name, "<0x%02X>", b);
                tokens.push_back(name);
                scores.push_back(0.0f);
                types.push_back(6);
            }
        }
    }
    int32_t id(const std::string& text) const {
        std::string t;
        for (char c : text) {
            if (c == '_')
                t += kMarker;
            else
                t.push_back(c);
        }
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i] == t) return static_cast<int32_t>(i);
        return -1;
    }
    Tokenizer make(const std::string& family, bool add_space_prefix = true) const {
        Tokenizer t;
        t.init(tokens, scores, {}, family);
        t.set_token_types(types);
        t.add_space_prefix = add_space_prefix;
        return t;
    }
};

}  // namespace kstv_llm::test
