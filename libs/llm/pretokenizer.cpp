// The pre-tokenizer splitters and their code-point classes.
#include "pretokenizer.hpp"

#include <string>

#include "tokenizer.hpp"

namespace kstv_llm {

namespace {

// Cuts text into consecutive views by decoding it to code points with byte offsets and scanning
// those by class. pre_tokenize picks the splitter: split_basic takes runs of four coarse classes,
// split_by_kind tries a fixed order of rules at each position under the switches in KindRules, and
// split_deepseek_llm refines a list of pieces pass by pass. Scans count in code points and turn to
// byte offsets when they cut. The views point into the caller's text, which must outlive them.
struct Range {
    uint32_t lo, hi;
};

// Letters from U+00AA upwards, searched in this order.
constexpr Range kLetterRanges[] = {
    {0x00AA, 0x00AA},   {0x00B5, 0x00B5},   {0x00BA, 0x00BA},   {0x00C0, 0x00D6},   {0x00D8, 0x00F6},
    {0x00F8, 0x02C1},   {0x02C6, 0x02D1},   {0x0370, 0x0374},   {0x0376, 0x0377},   {0x037A, 0x037D},
    {0x037F, 0x037F},   {0x0386, 0x0386},   {0x0388, 0x038A},   {0x038C, 0x038C},   {0x038E, 0x03A1},
    {0x03A3, 0x03F5},   {0x03F7, 0x0481},   {0x048A, 0x052F},   {0x0531, 0x0556},   {0x0561, 0x0587},
    {0x05D0, 0x05EA},   {0x05EF, 0x05F2},   {0x0620, 0x064A},   {0x066E, 0x066F},   {0x0671, 0x06D3},
    {0x06FA, 0x06FC},   {0x0710, 0x072F},   {0x074D, 0x07A5},   {0x0904, 0x0939},   {0x093D, 0x093D},
    {0x0958, 0x0961},   {0x0985, 0x09B9},   {0x0E01, 0x0E30},   {0x0E32, 0x0E33},   {0x0E40, 0x0E46},
    {0x10A0, 0x10C5},   {0x10D0, 0x10FA},   {0x1E00, 0x1F15},   {0x1F18, 0x1F1D},   {0x1F20, 0x1F45},
    {0x1F48, 0x1F4D},   {0x1F50, 0x1F7D},   {0x1F80, 0x1FB4},   {0x1FB6, 0x1FBC},   {0x1FC2, 0x1FCC},
    {0x1FD0, 0x1FDB},   {0x1FE0, 0x1FEC},   {0x1FF2, 0x1FFC},   {0x2C60, 0x2C7F},   {0xA722, 0xA787},
    {0xA78B, 0xA7CA},   {0x3041, 0x3096},   {0x309D, 0x309F},   {0x30A1, 0x30FA},   {0x30FC, 0x30FF},
    {0x3105, 0x312F},   {0x31A0, 0x31BF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA48C},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAD9},   {0xFB00, 0xFB06},   {0xFB13, 0xFB17},   {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A},   {0xFF66, 0xFFBE},   {0x10400, 0x1044F}, {0x20000, 0x2A6DF},
};
// Catches an entry lost or doubled while the table is edited; a deliberate change has to update
// this count too.
static_assert(sizeof kLetterRanges / sizeof kLetterRanges[0] == 69);

// Wider than decimal digits: superscripts, fractions and the number forms at U+2150 count as well,
// so U+00BD (one half) is a number.
constexpr Range kNumberRanges[] = {
    {0x0030, 0x0039}, {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x0660, 0x0669},
    {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x0E50, 0x0E59}, {0x2070, 0x2079},
    {0x2080, 0x2089}, {0x2150, 0x2189}, {0xFF10, 0xFF19},
};

constexpr Range kSpaceRanges[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Linear search with both bounds inclusive. It stops at the first hit, so the order of a table
// affects speed and not the result.
template <size_t N>
bool in_ranges(const Range (&ranges)[N], uint32_t cp) {
    for (const Range& r : ranges)
        if (cp >= r.lo && cp <= r.hi) return true;
    return false;
}

bool is_upper_ascii(uint32_t cp) { return cp >= 'A' && cp <= 'Z'; }
bool is_lower_ascii(uint32_t cp) { return cp >= 'a' && cp <= 'z'; }

// The fragment as code points with the byte offset of each (offset[n] is the length).
struct CodePoints {
    std::vector<uint32_t> cp;
    std::vector<size_t> offset;

    // next_code_point moves pos forward, which is what ends the loop. The extra last offset lets
    // callers cut with off[e] - off[i] even when e == n. For the bytes 61 C3 A9, cp is {0x61,
    // 0xE9} and offset is {0, 1, 3}.
    explicit CodePoints(std::string_view text) {
        cp.reserve(text.size());
        offset.reserve(text.size() + 1);
        size_t pos = 0;
        while (pos < text.size()) {
            offset.push_back(pos);
            cp.push_back(next_code_point(text, pos));
        }
        offset.push_back(text.size());
    }
    size_t size() const { return cp.size(); }
};

// Length of the contraction at byte q ('s, 'd, 'm, 't, 'll, 're, 've in any case), else 0.
size_t contraction_at(std::string_view text, size_t q) {
    // q may equal the text length, as when split_by_kind asks right after a word that ends the
    // text.
    if (q >= text.size() || text[q] != '\'') return 0;
    // Reads 0 past the end, so a final 'l with nothing after it does not match 'll.
    auto lowered = [&](size_t k) -> char {
        if (k >= text.size()) return 0;
        const char c = text[k];
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const char c1 = lowered(q + 1);
    const char c2 = lowered(q + 2);
    // What follows the letter is not looked at: 'some gives 2, which cuts it into 's and ome.
    if (c1 == 'd' || c1 == 'm' || c1 == 's' || c1 == 't') return 2;
    if ((c1 == 'l' && c2 == 'l') || ((c1 == 'r' || c1 == 'v') && c2 == 'e')) return 3;
    return 0;
}

// The switches that set the kinds apart. With contractions_first, don't becomes don and 't; with
// contraction_after_letters it stays whole. max_numbers caps a run of numbers: 12345 gives 123 and
// 45 at 3, and five pre-tokens at 1. The tail switches let a punctuation run take in the line
// breaks or slashes that follow it.
struct KindRules {
    bool contractions_first;
    size_t max_numbers;
    bool case_split;
    bool contraction_after_letters;
    bool tail_crlf;
    bool tail_slash;
};

KindRules rules_of(int32_t kind) {
    switch (kind) {
        case PRETOK_QWEN2: return {true, 1, false, false, true, false};
        case PRETOK_SEED_CODER: return {true, 1, false, false, false, false};
        case PRETOK_TEKKEN: return {false, 1, true, false, true, true};
        case PRETOK_GPT4O: return {false, 3, true, true, true, true};
        case PRETOK_LLAMA3:
        default: return {true, 3, false, false, true, false};
    }
}

enum BasicClass { BASIC_LETTER, BASIC_DIGIT, BASIC_BLANK, BASIC_OTHER };

bool is_basic_blank(uint32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0; }

// Blanks are tested first because U+0085 and U+00A0 would otherwise pass the c >= 0x80 test. All
// other code points from 0x80 up count as letters, even dashes and symbols, while the ASCII
// underscore is BASIC_OTHER.
BasicClass basic_class(uint32_t c) {
    if (is_basic_blank(c)) return BASIC_BLANK;
    if (c >= '0' && c <= '9') return BASIC_DIGIT;
    if (is_upper_ascii(c) || is_lower_ascii(c) || c >= 0x80) return BASIC_LETTER;
    return BASIC_OTHER;
}

// Takes the letters outside the kana, CJK, Hangul and similar blocks; scripts without case, such
// as Arabic, pass too. The excluded letters stay open for the later is_ideograph pass, so U+4E2D
// is rejected here and picked up there.
bool is_cased_letter(uint32_t c) {
    if (!cp_is_letter(c)) return false;
    return !((c >= 0x3041 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0xA48C) ||
             (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAD9) || c >= 0x20000);
}

// The range 0x3A to 0x7E also covers the ASCII letters. split_deepseek_llm therefore has to run
// its letter pass first: with the order reversed, a.b would become a single punctuation match.
bool is_deepseek_punct(uint32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x7E) || (c >= 0x2018 && c <= 0x201F) ||
           (c >= 0x3000 && c <= 0x3002) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF5E);
}

bool is_ideograph(uint32_t c) { return (c >= 0x0800 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7FF); }

}  // namespace

bool cp_is_letter(uint32_t cp) {
    if (is_upper_ascii(cp) || is_lower_ascii(cp)) return true;
    return cp >= 0xAA && in_ranges(kLetterRanges, cp);
}

bool cp_is_number(uint32_t cp) { return in_ranges(kNumberRanges, cp); }

bool cp_is_space(uint32_t cp) { return in_ranges(kSpaceRanges, cp); }

std::vector<std::string_view> split_by_kind(std::string_view text, int32_t kind) {
    const KindRules rules = rules_of(kind);
    const CodePoints cps(text);
    const size_t n = cps.size();
    const auto& cp = cps.cp;
    const auto& off = cps.offset;
    std::vector<std::string_view> out;
    size_t i = 0;
    // Cuts from i to end and moves i there. Each caller must pass an end beyond i, or the view
    // would be empty and the outer loop would not advance.
    auto emit = [&](size_t end) {
        out.push_back(text.substr(off[i], off[end] - off[i]));
        i = end;
    };
    while (i < n) {
        const uint32_t g = cp[i];
        if (rules.contractions_first) {
            // The contraction's bytes are ASCII, one code point each.
            if (const size_t len = contraction_at(text, off[i])) {
                emit(i + len);
                continue;
            }
        }

        size_t run = n;  // first letter of a letter pre-token; n when rule 2 does not apply
        // One code point that is not a letter, number, CR or LF may lead a word, so a space or an
        // opening bracket joins the letters after it. Of two spaces before a word, the first fails
        // this test and goes to the white-space rule, and the second then leads the word.
        if (cp_is_letter(g))
            run = i;
        else if (!cp_is_number(g) && g != '\r' && g != '\n' && i + 1 < n && cp[i + 1] != 0 && cp_is_letter(cp[i + 1]))
            run = i + 1;
        if (run < n) {
            size_t e = run;
            if (!rules.case_split) {
                while (e < n && cp_is_letter(cp[e])) ++e;
            } else {
                // Leading letters outside a-z (upper-case side), then either the a-z letter that
                // follows them, or the last letter among them outside A-Z, starts the lower part.
                size_t k = run;
                while (k < n && cp_is_letter(cp[k]) && !is_lower_ascii(cp[k])) ++k;
                // j is where the lower part starts, n if there is none. In HelloWorld, k stops at
                // e, so j = 1 and the run goes on to W, giving Hello and then World. HTTPServer
                // stays whole, because the leading capitals run straight into the a-z letters.
                size_t j = n;
                if (k < n && cp_is_letter(cp[k])) {
                    j = k;
                } else {
                    // No a-z letter follows, so look back for a letter without ASCII case. For AÉB
                    // the search finds É, j = 1, and the cut falls before B: AÉ, then B. For ABC
                    // it finds nothing and e = k takes all three.
                    for (size_t t = k; t > run; --t) {
                        if (!is_upper_ascii(cp[t - 1])) {
                            j = t - 1;
                            break;
                        }
                    }
                }
                if (j < n) {
                    e = j;
                    while (e < n && cp_is_letter(cp[e]) && !is_upper_ascii(cp[e])) ++e;
                } else {
                    e = k;
                }
            }
            if (rules.contraction_after_letters) e += contraction_at(text, off[e]);
            emit(e);
            continue;
        }

        if (cp_is_number(g)) {
            size_t e = i;
            while (e < n && e - i < rules.max_numbers && cp_is_number(cp[e])) ++e;
            emit(e);
            continue;
        }

        // A single space may lead a punctuation run. If no punctuation follows, e stays at q and
        // the white-space rule takes over from i, space included.
        const size_t q = g == ' ' ? i + 1 : i;
        size_t e = q;
        while (e < n && !cp_is_space(cp[e]) && !cp_is_letter(cp[e]) && !cp_is_number(cp[e])) ++e;
        if (e > q) {
            // The tail bytes are ASCII, one code point each.
            while (e < n && ((rules.tail_crlf && (cp[e] == '\r' || cp[e] == '\n')) || (rules.tail_slash && cp[e] == '/')))
                ++e;
            emit(e);
            continue;
        }

        // White space.
        e = i;
        size_t last_break = n;
        while (e < n && cp_is_space(cp[e])) {
            if (cp[e] == '\r' || cp[e] == '\n') last_break = e;
            ++e;
        }
        // A run holding a line break is cut just after its last one. Otherwise the last
        // white-space code point is left behind, so that it can lead the next pre-token: three
        // spaces before a word give two spaces, then the word with its space. A run of one has to
        // be emitted whole, since e - 1 would equal i and the loop would stall; this happens with
        // a space before a digit.
        if (last_break < n)
            emit(last_break + 1);
        else if (e == n || e - i == 1)
            emit(e);
        else
            emit(e - 1);
    }
    return out;
}

std::vector<std::string_view> split_basic(std::string_view text) {
    const CodePoints cps(text);
    const size_t n = cps.size();
    const auto& cp = cps.cp;
    const auto& off = cps.offset;
    std::vector<std::string_view> out;
    // Needs k < n, since it reads the class of cp[k] before the loop checks the bound.
    auto run_end = [&](size_t k) {
        const BasicClass c = basic_class(cp[k]);
        while (k < n && basic_class(cp[k]) == c) ++k;
        return k;
    };
    size_t i = 0;
    while (i < n) {
        const uint32_t c = cp[i];
        size_t e;
        // Only lower-case contractions are matched here, unlike in contraction_at: 'S is cut into
        // the quote and S.
        if (c == '\'' && i + 1 < n) {
            const uint32_t c1 = cp[i + 1];
            const uint32_t c2 = i + 2 < n ? cp[i + 2] : 0;
            if (c1 == 'd' || c1 == 'm' || c1 == 's' || c1 == 't')
                e = i + 2;
            else if (((c1 == 'r' || c1 == 'v') && c2 == 'e') || (c1 == 'l' && c2 == 'l'))
                e = i + 3;
            else
                e = run_end(i);
        } else if (c == ' ') {
            if (i + 1 == n) {
                e = n;
            } else if (cp[i + 1] == 0 || is_basic_blank(cp[i + 1])) {
                // Takes the whole run of spaces, including the one next to a word: two spaces and
                // a give two spaces, then a, where split_by_kind would join the second space to
                // the word. Other blanks, such as a tab, end the run.
                e = i + 1;
                while (e < n && cp[e] == ' ') ++e;
            } else {
                e = run_end(i + 1);
            }
        } else {
            e = run_end(i);
        }
        out.push_back(text.substr(off[i], off[e] - off[i]));
        i = e;
    }
    return out;
}

namespace {

// A byte range of the whole text, end exclusive. A closed piece is a finished pre-token that later
// passes copy unchanged.
struct Piece {
    size_t begin, end;
    bool closed;
};

// One pass of the deepseek splitter: find(piece text, matches) lists byte ranges, left to
// right and disjoint; every open piece is cut around its matches.
template <typename Find>
void deepseek_pass(std::string_view text, std::vector<Piece>& pieces, Find find) {
    std::vector<Piece> next;
    next.reserve(pieces.size() * 2);
    std::vector<std::pair<size_t, size_t>> matches;
    for (const Piece& piece : pieces) {
        if (piece.closed) {
            next.push_back(piece);
            continue;
        }
        matches.clear();
        find(text.substr(piece.begin, piece.end - piece.begin), matches);
        // Matches are relative to the piece, hence the added piece.begin. For the piece [10, 20)
        // and the match (2, 5), the result is [10, 12) open, [12, 15) closed and [15, 20) open.
        // Empty gaps are dropped, so no empty pre-token arises.
        size_t at = piece.begin;
        for (const auto& [b, e] : matches) {
            if (piece.begin + b > at) next.push_back({at, piece.begin + b, false});
            next.push_back({piece.begin + b, piece.begin + e, true});
            at = piece.begin + e;
        }
        if (piece.end > at) next.push_back({at, piece.end, false});
    }
    pieces.swap(next);
}

// Runs of a class, each optionally led by one white-space code point.
template <typename Class>
void find_runs_after_space(std::string_view s, std::vector<std::pair<size_t, size_t>>& out, Class in_class) {
    const CodePoints cps(s);
    const size_t n = cps.size();
    size_t i = 0;
    while (i < n) {
        // start == n means no match at i. The search sees one piece alone, so white space at the
        // end of a piece cannot lead a run in the next one. In a match, the range begins at i and
        // thus includes the leading white space.
        size_t start = n;
        if (cp_is_space(cps.cp[i]) && i + 1 < n && in_class(cps.cp[i + 1]))
            start = i + 1;
        else if (in_class(cps.cp[i]))
            start = i;
        if (start == n) {
            ++i;
            continue;
        }
        size_t e = start;
        while (e < n && in_class(cps.cp[e])) ++e;
        out.emplace_back(cps.offset[i], cps.offset[e]);
        i = e;
    }
}

template <typename Class>
void find_runs(std::string_view s, std::vector<std::pair<size_t, size_t>>& out, Class in_class) {
    const CodePoints cps(s);
    const size_t n = cps.size();
    size_t i = 0;
    while (i < n) {
        if (!in_class(cps.cp[i])) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < n && in_class(cps.cp[e])) ++e;
        out.emplace_back(cps.offset[i], cps.offset[e]);
        i = e;
    }
}

}  // namespace

// The order of passes decides the result, because the first pass to match some text closes it.
// Line breaks go first, one piece each, so CR LF yields two pieces and neither can lead a word.
// Numbers go last, so digits inside the is_ideograph ranges, such as U+0966, are grouped by that
// earlier pass.
std::vector<std::string_view> split_deepseek_llm(std::string_view text) {
    std::vector<Piece> pieces;
    if (!text.empty()) pieces.push_back({0, text.size(), false});
    using Matches = std::vector<std::pair<size_t, size_t>>;
    deepseek_pass(text, pieces, [](std::string_view s, Matches& out) {
        for (size_t k = 0; k < s.size(); ++k)
            if (s[k] == '\r' || s[k] == '\n') out.emplace_back(k, k + 1);
    });
    deepseek_pass(text, pieces, [](std::string_view s, Matches& out) { find_runs_after_space(s, out, is_cased_letter); });
    deepseek_pass(text, pieces,
                  [](std::string_view s, Matches& out) { find_runs_after_space(s, out, is_deepseek_punct); });
    deepseek_pass(text, pieces, [](std::string_view s, Matches& out) {
        // Read forwards with the same lenient reader as every other pass, so a stray byte is
        // the same code point here as elsewhere.
        const CodePoints cps(s);
        // start is the beginning of the white-space run that reaches k, or size() if there is
        // none, so only a run at the end of the piece survives the loop. For 5, space, 6, space,
        // space it is 1, is reset at the 6, and ends at 3.
        size_t start = cps.size();
        for (size_t k = 0; k < cps.size(); ++k) {
            if (!cp_is_space(cps.cp[k]))
                start = cps.size();
            else if (start == cps.size())
                start = k;
        }
        if (start < cps.size()) out.emplace_back(cps.offset[start], s.size());
    });
    deepseek_pass(text, pieces, [](std::string_view s, Matches& out) { find_runs(s, out, is_ideograph); });
    deepseek_pass(text, pieces, [](std::string_view s, Matches& out) { find_runs(s, out, cp_is_number); });
    std::vector<std::string_view> out;
    out.reserve(pieces.size());
    for (const Piece& p : pieces) out.push_back(text.substr(p.begin, p.end - p.begin));
    return out;
}

std::vector<std::string_view> pre_tokenize(std::string_view text, int32_t kind) {
    if (kind == PRETOK_BASIC) return split_basic(text);
    if (kind == PRETOK_DEEPSEEK_LLM) return split_deepseek_llm(text);
    return split_by_kind(text, kind);
}

}  // namespace kstv_llm
