// Merging encoders: byte-level BPE and SentencePiece by merge rank or by token score.
#include <cmath>
#include <string>

#include "pretokenizer.hpp"
#include "tokenizer.hpp"
#include "tokenizer_merge.hpp"

namespace kstv_llm {

namespace {

// The marker first (when asked), then the fragment with each space written as the marker.
std::string normalise_spaces(std::string_view fragment, bool marker_first) {
    // A space grows from one byte to three, so the 8 spare bytes cover the leading marker and two
    // spaces before the string has to grow again.
    std::string out;
    out.reserve(fragment.size() + 8);
    if (marker_first) out.append(kSentencePieceSpace);
    for (char c : fragment) {
        if (c == ' ')
            out.append(kSentencePieceSpace);
        else
            out.push_back(c);
    }
    return out;
}

// Steps with next_code_point, so a stray or truncated byte becomes a symbol of its own instead of
// being lost. The offsets increase from 0, as PairMerger::run requires; the five bytes of "a", the
// marker and "b" give 0, 1, 4.
std::vector<size_t> code_point_starts(std::string_view text) {
    std::vector<size_t> starts;
    starts.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        starts.push_back(pos);
        next_code_point(text, pos);
    }
    return starts;
}

// Lowest merge rank first.
struct RankCost {
    const Tokenizer& tok;
    // Scratch buffer lent to merge_rank for building its lookup key, kept here so that it serves
    // every pair of a run.
    std::string key;
    bool operator()(std::string_view left, std::string_view right, double& cost) {
        const int32_t rank = tok.merge_rank(left, right, key);
        if (rank < 0) return false;
        cost = rank;
        return true;
    }
};

// Highest score of the joined token first; a token scored minus infinity (or NaN) never forms.
struct ScoreCost {
    const Tokenizer& tok;
    std::string_view work;
    bool operator()(std::string_view left, std::string_view right, double& cost) const {
        // Symbols are adjacent spans of work, so the joined text is one span too.
        const std::string_view joined(left.data(), left.size() + right.size());
        const int32_t id = tok.find_id(joined);
        if (id < 0) return false;
        const float score = tok.score_of(id);
        // Written as a negated comparison because a NaN compares false with everything; a plain
        // test for minus infinity would let it through.
        if (!(score > -INFINITY)) return false;
        // The merger takes the lowest cost first, hence the sign change: a score of -2.5 costs 2.5
        // and wins over a score of -7, which costs 7.
        cost = -static_cast<double>(score);
        return true;
    }
};

// With ScoreCost only symbols that never merged can miss the vocabulary, because a join needs an
// id there. RankCost looks at the rank alone, so a joined text can miss too. Either way the whole
// symbol is spelled out byte by byte: a missing two-byte character C3 A9 asks for "<0xC3>" and
// then "<0xA9>".
void emit_with_byte_fallback(const Tokenizer& tok, std::string_view work, const std::vector<PairMerger::Span>& spans,
                             std::vector<int32_t>& ids) {
    for (const auto& s : spans) {
        const std::string_view symbol = work.substr(s.start, s.len);
        const int32_t id = tok.find_id(symbol);
        if (id >= 0) {
            ids.push_back(id);
            continue;
        }
        for (char c : symbol) byte_fallback(tok, static_cast<uint8_t>(c), ids);
    }
}

}  // namespace

void byte_fallback(const Tokenizer& tok, uint8_t byte, std::vector<int32_t>& ids) {
    static const char* const kHex[2] = {"0123456789ABCDEF", "0123456789abcdef"};
    for (const char* hex : kHex) {
        const char name[7] = {'<', '0', 'x', hex[byte >> 4], hex[byte & 15], '>', 0};
        // The view spans the six visible characters and leaves out the closing zero, which would
        // otherwise be part of the text looked up. Byte 10 is tried as "<0x0A>", then as "<0x0a>".
        const int32_t id = tok.find_id(std::string_view(name, 6));
        if (id >= 0) {
            ids.push_back(id);
            return;
        }
    }
    if (tok.unk_id >= 0) ids.push_back(tok.unk_id);
}

// Every pre-token is merged on its own, so no id spans two of them. The merger and both buffers
// live outside the loop to reuse their memory from word to word.
std::vector<int32_t> encode_byte_bpe(const Tokenizer& tok, std::string_view fragment) {
    std::vector<int32_t> ids;
    const auto& alphabet = byte_alphabet();
    PairMerger merger;
    RankCost cost{tok, {}};
    std::string work;
    std::vector<size_t> starts;
    for (std::string_view pre : pre_tokenize(fragment, tok.pre_tokenizer)) {
        work.clear();
        starts.clear();
        for (char c : pre) {
            // The offset is taken before the append because alphabet strings are one or two bytes
            // long. For a space followed by "a" the space's symbol takes two bytes, so the starts
            // are 0 and 2.
            starts.push_back(work.size());
            work += alphabet[static_cast<uint8_t>(c)];
        }
        // A pre-token of a single byte needs no shortcut: it has no pair to merge and is looked up
        // whole in the loop below.
        if (tok.ignore_merges && starts.size() >= 2) {
            const int32_t whole = tok.find_id(work);
            if (whole >= 0) {
                ids.push_back(whole);
                continue;
            }
        }
        // The spans are offsets into work and live in the merger's own buffer, so neither work nor
        // the merger may be touched until this loop ends.
        for (const auto& s : merger.run(work, starts, cost)) {
            const std::string_view symbol = std::string_view(work).substr(s.start, s.len);
            const int32_t id = tok.find_id(symbol);
            if (id >= 0) {
                ids.push_back(id);
                continue;
            }
            // A symbol without an id falls apart into its alphabet characters, each standing for
            // one input byte. A character that has no id either becomes unk_id, or yields nothing
            // when that is negative.
            size_t pos = 0;
            while (pos < symbol.size()) {
                const size_t begin = pos;
                next_code_point(symbol, pos);
                const int32_t cp_id = tok.find_id(symbol.substr(begin, pos - begin));
                if (cp_id >= 0)
                    ids.push_back(cp_id);
                else if (tok.unk_id >= 0)
                    ids.push_back(tok.unk_id);
            }
        }
    }
    return ids;
}

std::vector<int32_t> encode_spm(const Tokenizer& tok, std::string_view fragment) {
    std::vector<int32_t> ids;
    // Here the leading marker depends on the vocabulary's setting, whereas encode_spm_merges puts
    // it in unconditionally. The spans returned by the merger index this string, not the fragment.
    const std::string work = normalise_spaces(fragment, tok.add_space_prefix);
    PairMerger merger;
    ScoreCost cost{tok, work};
    emit_with_byte_fallback(tok, work, merger.run(work, code_point_starts(work), cost), ids);
    return ids;
}

std::vector<int32_t> encode_spm_merges(const Tokenizer& tok, std::string_view fragment) {
    std::vector<int32_t> ids;
    const std::string work = normalise_spaces(fragment, true);
    PairMerger merger;
    RankCost cost{tok, {}};
    emit_with_byte_fallback(tok, work, merger.run(work, code_point_starts(work), cost), ids);
    return ids;
}

}  // namespace kstv_llm
