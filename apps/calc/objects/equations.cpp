// The equation converter: one scan over the input, trying the token table at every position.
#include "equations.hpp"

namespace kestova::calc {

namespace {

struct Token {
    std::string_view text;
    const char* result;
    bool word;  // replaced only where no ASCII letter stands right before or after it
};

// Tried in this order: "infinity" before "inf", the lower-case Greek letters before the capitals.
constexpr Token kTokens[] = {
    {"sqrt", "√", true},   {"infinity", "∞", true}, {"inf", "∞", true},   {"alpha", "α", true},
    {"beta", "β", true},   {"gamma", "γ", true},    {"delta", "δ", true}, {"theta", "θ", true},
    {"lambda", "λ", true}, {"sigma", "σ", true},    {"omega", "ω", true}, {"phi", "φ", true},
    {"pi", "π", true},     {"mu", "µ", true},       {"Delta", "Δ", true}, {"Sigma", "Σ", true},
    {"Omega", "Ω", true},  {"sum", "∑", true},      {"prod", "∏", true},  {"int", "∫", true},
    {"<=", "≤", false},    {">=", "≥", false},      {"!=", "≠", false},   {"+-", "±", false},
    {"->", "→", false},    {"~=", "≈", false},
};

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const Token* token_at(std::string_view in, size_t pos) {
    for (const Token& t : kTokens) {
        if (in.compare(pos, t.text.size(), t.text) != 0) continue;
        if (t.word) {
            const size_t end = pos + t.text.size();
            if (pos > 0 && ascii_letter(in[pos - 1])) continue;
            if (end < in.size() && ascii_letter(in[end])) continue;
        }
        return &t;
    }
    return nullptr;
}

const char* script_glyph(char c, const char* const (&digits)[10], const char* plus, const char* minus,
                         const char* open, const char* close, const char* n, const char* i) {
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
        case '+': return plus;
        case '-': return minus;
        case '(': return open;
        case ')': return close;
        case 'n': return n;
        case 'i': return i;
        default: return nullptr;
    }
}

}  // namespace

const char* superscript_glyph(char c) {
    static const char* const kDigits[10] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    return script_glyph(c, kDigits, "⁺", "⁻", "⁽", "⁾", "ⁿ", "ⁱ");
}

const char* subscript_glyph(char c) {
    static const char* const kDigits[10] = {"₀", "₁", "₂", "₃", "₄", "₅", "₆", "₇", "₈", "₉"};
    return script_glyph(c, kDigits, "₊", "₋", "₍", "₎", "ₙ", "ᵢ");
}

std::string equation_display_text(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 2);
    size_t pos = 0;
    while (pos < in.size()) {
        if (const Token* t = token_at(in, pos)) {
            out += t->result;
            pos += t->text.size();
            continue;
        }
        const char c = in[pos++];
        if (c == '*') {
            out += "×";
        } else if (c == '/') {
            out += "⁄";
        } else if (c == '^' || c == '_') {
            const auto glyph = c == '^' ? &superscript_glyph : &subscript_glyph;
            if (pos == in.size()) break;  // a trailing sign is dropped
            if (in[pos] == '{') {
                // Up to the closing brace, without tokens; an unclosed group ends the text.
                for (++pos; pos < in.size() && in[pos] != '}'; ++pos) {
                    const char* g = glyph(in[pos]);
                    if (g != nullptr) out += g;
                    else out += in[pos];
                }
                if (pos == in.size()) break;
                ++pos;
            } else if (const char* g = glyph(in[pos])) {
                out += g;
                ++pos;
            } else {
                out += c;  // nothing to raise or lower: the sign stays, the next character is read as usual
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kestova::calc
