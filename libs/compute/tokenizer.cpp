// Lexing formula text into tokens, and the rewriting of whole columns and rows.
#include <charconv>
#include <cstdio>
#include <system_error>

#include "tokens.hpp"
#include "value.hpp"

namespace kestova::compute::internal {

const char* tok_kind_name(TokKind kind) {
    static const char* const names[] = {"Number", "String", "Ref",   "Op",        "LParen",
                                        "RParen", "Comma",  "Colon", "Name",      "StructRef",
                                        "LBrace", "RBrace", "Semicolon", "End"};
    const auto i = static_cast<int32_t>(kind);
    return i >= 0 && i <= 13 ? names[i] : "?";
}

namespace {

bool is_word_char(unsigned char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Length of a well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8_sequence_length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    const unsigned char second = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
        return 0;
    return len;
}

// "bad char: " with the whole character, or \xHH for a byte that is no printable character.
[[noreturn]] void throw_bad_char(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::string shown;
    if (c >= 0x20 && c < 0x7F) {
        shown.assign(1, static_cast<char>(c));
    } else if (const size_t len = utf8_sequence_length(s, i); len > 0) {
        shown = s.substr(i, len);
    } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        shown = buf;
    }
    throw LexError("bad char: " + shown);
}

class Lexer {
public:
    Lexer(const std::string& text, TokenVector& out) : s_(text), out_(out) {}

    void run() {
        while (i_ < s_.size()) {
            const unsigned char c = at(i_);
            if (is_ascii_space(c)) {
                ++i_;
            } else if (c == '"') {
                lex_string();
            } else if (is_ascii_digit(c) || c == '.') {
                lex_number();
            } else if (c == '\'') {
                lex_quoted_sheet();
            } else if (c == '[') {
                Tok t;
                t.kind = TokKind::StructRef;
                t.text = bracket_group();
                out_.push_back(std::move(t));
            } else if (is_ascii_alpha(c)) {
                if (!lex_sheet_or_table()) lex_word();
            } else if (c == '$') {
                lex_word();
            } else {
                lex_punctuation();
            }
        }
        Tok end;
        end.kind = TokKind::End;
        out_.push_back(std::move(end));
    }

private:
    unsigned char at(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

    void push(TokKind kind, std::string text = {}) {
        Tok t;
        t.kind = kind;
        t.text = std::move(text);
        out_.push_back(std::move(t));
    }

    void lex_string() {
        std::string contents;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) throw LexError("unterminated string");
            if (s_[i_] == '"') {
                if (at(i_ + 1) == '"') {
                    contents += '"';
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            contents += s_[i_++];
        }
        push(TokKind::String, std::move(contents));
    }

    void lex_number() {
        const size_t start = i_;
        bool point = false;
        while (i_ < s_.size()) {
            const unsigned char c = at(i_);
            if (is_ascii_digit(c)) {
                ++i_;
            } else if (c == '.' && !point) {
                point = true;
                ++i_;
            } else {
                break;
            }
        }
        if (at(i_) == 'e' || at(i_) == 'E') {
            size_t k = i_ + 1;
            if (at(k) == '+' || at(k) == '-') ++k;
            if (is_ascii_digit(at(k))) {
                while (is_ascii_digit(at(k))) ++k;
                i_ = k;
            }
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + i_;
        double x = 0.0;
        auto [ptr, ec] = std::from_chars(first, last, x);
        if (ec == std::errc::result_out_of_range) throw LexError("stod argument out of range");
        if (ec != std::errc() || ptr == first) throw LexError("invalid stod argument");
        // A lexeme such as "5." is read whole by from_chars; anything it left is a lone ".".
        i_ = start + static_cast<size_t>(ptr - first);
        Tok t;
        t.kind = TokKind::Number;
        t.number = x;
        out_.push_back(std::move(t));
    }

    // Reads the reference target after "!": [$]letters[$]digits, letters upper-cased.
    std::string sheet_target() {
        size_t k = i_;
        if (at(k) == '$') ++k;
        std::string letters, digits;
        while (is_ascii_alpha(at(k))) letters += upper(static_cast<char>(at(k++)));
        if (at(k) == '$') ++k;
        while (is_ascii_digit(at(k))) digits += static_cast<char>(at(k++));
        if (letters.empty() || digits.empty()) throw LexError("bad sheet ref target");
        i_ = k;
        return letters + digits;
    }

    void push_sheet_ref(std::string sheet) {
        Tok t;
        t.kind = TokKind::Ref;
        t.sheet = std::move(sheet);
        t.text = sheet_target();
        out_.push_back(std::move(t));
    }

    void lex_quoted_sheet() {
        std::string name;
        size_t k = i_ + 1;
        for (;;) {
            if (k >= s_.size()) throw LexError("bad sheet ref");
            if (s_[k] == '\'') {
                if (at(k + 1) == '\'') {
                    name += '\'';
                    k += 2;
                    continue;
                }
                ++k;
                break;
            }
            name += s_[k++];
        }
        if (at(k) != '!') throw LexError("bad sheet ref");
        i_ = k + 1;
        push_sheet_ref(std::move(name));
    }

    // From "[" to the bracket that closes it, brackets included.
    std::string bracket_group() {
        const size_t start = i_;
        int depth = 0;
        size_t k = i_;
        for (; k < s_.size(); ++k) {
            if (s_[k] == '[') ++depth;
            else if (s_[k] == ']' && --depth == 0) break;
        }
        if (k >= s_.size()) throw LexError("bad structured ref");
        i_ = k + 1;
        return s_.substr(start, k + 1 - start);
    }

    // A word followed by "!" is a sheet name, by "[" a table name; true when one was lexed.
    bool lex_sheet_or_table() {
        size_t k = i_;
        while (is_word_char(at(k))) ++k;
        if (at(k) == '!') {
            std::string sheet = s_.substr(i_, k - i_);
            i_ = k + 1;
            push_sheet_ref(std::move(sheet));
            return true;
        }
        if (at(k) == '[') {
            std::string table = s_.substr(i_, k - i_);
            i_ = k;
            push(TokKind::StructRef, table + bracket_group());
            return true;
        }
        return false;
    }

    bool call_follows(size_t k) const {
        while (at(k) == ' ' || at(k) == '\t') ++k;
        return at(k) == '(';
    }

    void lex_word() {
        const bool dollar_start = at(i_) == '$';
        size_t k = i_;
        if (dollar_start) ++k;
        std::string letters, digits;
        while (is_ascii_alpha(at(k))) letters += upper(static_cast<char>(at(k++)));
        if (at(k) == '$') ++k;
        while (is_ascii_digit(at(k))) digits += static_cast<char>(at(k++));
        if (!dollar_start && !letters.empty() && !digits.empty() && is_ascii_alpha(at(k))) {
            size_t m = k;
            std::string rest;
            while (is_ascii_alpha(at(m)) || is_ascii_digit(at(m))) rest += upper(static_cast<char>(at(m++)));
            if (call_follows(m)) {
                i_ = m;
                push(TokKind::Name, letters + digits + rest);
                return;
            }
        }
        if (!letters.empty() && !digits.empty()) {
            i_ = k;
            push(!dollar_start && call_follows(k) ? TokKind::Name : TokKind::Ref, letters + digits);
            return;
        }
        if (letters.empty() || dollar_start) throw LexError("bad token near $");
        // A name: letters, with dotted parts (NORM.S.DIST) and a dotted digit part before "(".
        i_ = k;
        std::string name = letters;
        while (at(i_) == '.' && is_ascii_alpha(at(i_ + 1))) {
            name += '.';
            ++i_;
            while (is_ascii_alpha(at(i_))) name += upper(static_cast<char>(at(i_++)));
        }
        if (at(i_) == '.' && is_ascii_digit(at(i_ + 1))) {
            size_t m = i_ + 1;
            std::string part = ".";
            while (is_ascii_alpha(at(m)) || is_ascii_digit(at(m))) part += upper(static_cast<char>(at(m++)));
            if (call_follows(m)) {
                name += part;
                i_ = m;
            }
        }
        push(TokKind::Name, std::move(name));
    }

    void lex_punctuation() {
        const char c = s_[i_];
        switch (c) {
            case '%': case '&': case '*': case '+': case '-': case '/': case '^': case '=':
                ++i_;
                push(TokKind::Op, std::string(1, c));
                return;
            case '<':
                if (at(i_ + 1) == '=' || at(i_ + 1) == '>') {
                    push(TokKind::Op, s_.substr(i_, 2));
                    i_ += 2;
                } else {
                    push(TokKind::Op, "<");
                    ++i_;
                }
                return;
            case '>':
                if (at(i_ + 1) == '=') {
                    push(TokKind::Op, ">=");
                    i_ += 2;
                } else {
                    push(TokKind::Op, ">");
                    ++i_;
                }
                return;
            case '(': ++i_; push(TokKind::LParen); return;
            case ')': ++i_; push(TokKind::RParen); return;
            case ',': ++i_; push(TokKind::Comma); return;
            case ':': ++i_; push(TokKind::Colon); return;
            case ';': ++i_; push(TokKind::Semicolon); return;
            case '{': ++i_; push(TokKind::LBrace); return;
            case '}': ++i_; push(TokKind::RBrace); return;
            default:
                throw_bad_char(s_, i_);
        }
    }

    const std::string& s_;
    size_t i_ = 0;
    TokenVector& out_;
};

bool is_letter_run(const std::string& s, size_t from, size_t& end, size_t max_len) {
    size_t k = from;
    while (k < s.size() && is_ascii_alpha(static_cast<unsigned char>(s[k])) && k - from < max_len + 1) ++k;
    if (k == from || k - from > max_len) return false;
    end = k;
    return true;
}

bool ends_reference(const std::string& s, size_t k) {
    if (k >= s.size()) return true;
    const unsigned char c = static_cast<unsigned char>(s[k]);
    return !(is_ascii_alpha(c) || is_ascii_digit(c) || c == '_' || c == '.');
}

// Tries the whole-column form at i; on success appends the rewrite and moves i.
bool rewrite_columns(const std::string& s, size_t& i, std::string& out) {
    size_t k = i;
    const bool first_dollar = s[k] == '$';
    if (first_dollar) ++k;
    size_t first_end = 0;
    if (!is_letter_run(s, k, first_end, 3)) return false;
    const std::string first = s.substr(k, first_end - k);
    k = first_end;
    if (k >= s.size() || s[k] != ':') return false;
    ++k;
    const bool second_dollar = k < s.size() && s[k] == '$';
    if (second_dollar) ++k;
    size_t second_end = 0;
    if (!is_letter_run(s, k, second_end, 3)) return false;
    const std::string second = s.substr(k, second_end - k);
    if (!ends_reference(s, second_end)) return false;
    out += first_dollar ? "$" : "";
    out += first + "$1:" + (second_dollar ? "$" : "") + second + "$" + std::to_string(kMaxRows);
    i = second_end;
    return true;
}

bool rewrite_rows(const std::string& s, size_t& i, std::string& out) {
    size_t k = i;
    while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) ++k;
    const std::string first = s.substr(i, k - i);
    if (k >= s.size() || s[k] != ':') return false;
    ++k;
    const bool second_dollar = k < s.size() && s[k] == '$';
    if (second_dollar) ++k;
    const size_t second_start = k;
    while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) ++k;
    if (k == second_start || !ends_reference(s, k)) return false;
    out += "$A" + first + ":$" + column_letters_from_index(kMaxColumns - 1) +
           (second_dollar ? "$" : "") + s.substr(second_start, k - second_start);
    i = k;
    return true;
}

}  // namespace

TokenVector tokenize(const std::string& text) {
    TokenVector out;
    Lexer(text, out).run();
    return out;
}

void tokenize_into(const std::string& text, TokenVector& out) {
    out.clear();
    Lexer(text, out).run();
}

std::string expand_whole_refs(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 16);
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            // Strings and quoted sheet names are copied verbatim; "" inside a string stays.
            size_t k = i + 1;
            while (k < s.size() && s[k] != c) ++k;
            const size_t end = k < s.size() ? k + 1 : k;
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        const unsigned char prev = i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
        const bool prev_word = i > 0 && (is_ascii_alpha(prev) || is_ascii_digit(prev) || prev == '!' ||
                                         prev == '.' || prev == '_');
        if ((c == '$' || is_ascii_alpha(static_cast<unsigned char>(c))) && !prev_word &&
            rewrite_columns(s, i, out))
            continue;
        if (is_ascii_digit(static_cast<unsigned char>(c)) && !prev_word && prev != '$' &&
            rewrite_rows(s, i, out))
            continue;
        out += c;
        ++i;
    }
    return out;
}

}  // namespace kestova::compute::internal
