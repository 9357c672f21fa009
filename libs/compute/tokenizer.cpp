// Lexing formula text into tokens, and the rewriting of whole columns and rows.
#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine.hpp"
#include "tokens.hpp"
#include "unicode_text.hpp"
#include "value.hpp"

namespace kestova::compute::internal {

// Turns formula text into a flat list of tokens closed by an End token, and rewrites whole columns
// and rows into bounded ranges beforehand. The Lexer walks the text with one index, picks a method
// by the byte it stands on, and each method leaves the index just past what it read; text that
// fits no token throws LexError. Whole references must be expanded before lexing, because A:A
// would otherwise come out as two names around a colon. Name validation runs the same lexer, so a
// name is valid just when formulas would read it as one.
const char* tok_kind_name(TokKind kind) {
    // Indexed by the numeric value of TokKind, so the order must follow the enum. A new kind needs
    // an entry here and a higher bound in the check below.
    static const char* const names[] = {"Number", "String",    "Ref",    "Op",        "LParen", "RParen",
                                        "Comma",  "Colon",     "Name",   "StructRef", "LBrace", "RBrace",
                                        "Semicolon", "End",    "Error",  "Spill"};
    const auto i = static_cast<int32_t>(kind);
    return i >= 0 && i <= 15 ? names[i] : "?";
}

namespace {

// The error values a formula may write as literals, as the file format spells them.
const char* const kErrorLiterals[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
                                      "#NUM!",  "#N/A",    "#SPILL!", "#CALC!"};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 sequence pass through
// intact.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Length of a well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8_sequence_length(const std::string& s, size_t i) {
    char32_t cp = 0;
    const size_t len = utf8_decode(s, i, cp);
    return len > 1 ? len : 0;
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
        // Four characters and the terminator fit: byte 0x07 is shown as \x07.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        shown = buf;
    }
    throw LexError("bad char: " + shown);
}

// Appends to the given vector without clearing it. One object serves one run, since the index is
// not reset.
class Lexer {
public:
    Lexer(const std::string& text, TokenVector& out) : s_(text), out_(out) {}

    void run() {
        while (i_ < s_.size()) {
            const unsigned char c = at(i_);
            // Blanks leave no token, but they still separate: in "A1 #N/A" the gap keeps the "#"
            // from being taken as a spill mark.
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
            } else if (c == '#') {
                lex_hash();
            } else if (name_starts_at(i_)) {
                lex_identifier();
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
    // Reads past the end give 0, which matches no character tested for, so the lookaheads need no
    // bounds checks of their own.
    unsigned char at(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

    // For a Ref the index must already stand past the reference when this is called, because its
    // value is recorded as the place where a spill mark may follow. Other kinds may be pushed
    // before the index moves.
    void push(TokKind kind, std::string text = {}) {
        Tok t;
        t.kind = kind;
        t.text = std::move(text);
        out_.push_back(std::move(t));
        if (kind == TokKind::Ref) ref_end_ = i_;
    }

    // Names start with a letter of any script, "_" or "\\", and go on with letters, digits, marks,
    // "_", "." and "\\".
    bool name_starts_at(size_t k) const {
        const unsigned char c = at(k);
        if (c < 0x80) return is_ascii_alpha(c) || c == '_' || c == '\\';
        char32_t cp = 0;
        return utf8_decode(s_, k, cp) > 1 && is_unicode_letter(cp);
    }
    // Does not check that a name may start at k, and returns k itself when nothing there continues
    // a name. sheet_cell uses that to test whether a word goes on.
    size_t name_run_end(size_t k) const {
        while (k < s_.size()) {
            const unsigned char c = at(k);
            if (c < 0x80) {
                if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '_' && c != '.' && c != '\\') break;
                ++k;
                continue;
            }
            char32_t cp = 0;
            const size_t len = utf8_decode(s_, k, cp);
            // Broken UTF-8 and symbols that are no part of a name end the run; the main loop then
            // deals with them.
            if (len < 2 || !is_unicode_name_part(cp)) break;
            k += len;
        }
        return k;
    }

    // Starts on the opening quote. A doubled quote stands for one, so "say ""hi""" yields say
    // "hi". Other bytes are copied singly, which keeps multi-byte characters whole.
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
        i_ = number_lexeme_end(s_, i_);
        const char* first = s_.data() + start;
        const char* last = s_.data() + i_;
        double x = 0.0;
        // from_chars ignores the locale, so the decimal separator is always a point.
        auto [ptr, ec] = std::from_chars(first, last, x);
        // Reached by literals such as 1E999, which are refused instead of becoming infinity.
        if (ec == std::errc::result_out_of_range) throw LexError("stod argument out of range");
        if (ec != std::errc() || ptr == first) throw LexError("invalid stod argument");
        // A lexeme such as "5." is read whole by from_chars; anything it left is a lone ".".
        i_ = start + static_cast<size_t>(ptr - first);
        Tok t;
        t.kind = TokKind::Number;
        t.number = x;
        out_.push_back(std::move(t));
    }

    // The error literal at k (case-blind), or null.
    const char* error_literal_at(size_t k) const {
        // No literal is the beginning of another, so the order of the table does not matter. The
        // returned pointer is the upper-case spelling, which lex_hash stores whatever case was
        // typed.
        for (const char* code : kErrorLiterals) {
            size_t n = 0;
            while (code[n] != '\0' && upper(static_cast<char>(at(k + n))) == code[n]) ++n;
            if (code[n] == '\0') return code;
        }
        return nullptr;
    }

    // "#" right after a cell reference marks its spill (A1#); anywhere else it starts an error literal.
    void lex_hash() {
        // Both tests are needed to tie the mark to its cell: the last token must be a Ref and must
        // end exactly here. In "A1##" the second "#" follows a Spill token and is read as the
        // start of an error literal.
        if (!out_.empty() && out_.back().kind == TokKind::Ref && ref_end_ == i_) {
            ++i_;
            push(TokKind::Spill);
            return;
        }
        const char* code = error_literal_at(i_);
        if (!code) throw_bad_char(s_, i_);
        i_ += std::char_traits<char>::length(code);
        push(TokKind::Error, code);
    }

    // Reads the cell after "!": [$]letters[$]digits, letters upper-cased; false (nothing read)
    // when there is none. XFE1 and A4B, written without "$", are names of that sheet.
    bool sheet_cell(std::string& target) {
        size_t k = i_;
        bool dollar = false;
        if (at(k) == '$') ++k, dollar = true;
        std::string letters, digits;
        while (is_ascii_alpha(at(k))) letters += upper(static_cast<char>(at(k++)));
        if (at(k) == '$') ++k, dollar = true;
        while (is_ascii_digit(at(k))) digits += static_cast<char>(at(k++));
        if (letters.empty() || digits.empty()) return false;
        int32_t col = 0, row = 0;
        // Without a dollar sign the word must end here and be a cell within the sheet. With one,
        // neither test applies, so the size of the reference is not checked at this point.
        if (!dollar && (name_run_end(k) != k || !parse_cell_ref(letters + digits, col, row))) return false;
        i_ = k;
        target = letters + digits;
        return true;
    }

    // What follows "Sheet!": a cell, a name of that sheet, or #REF! (a reference that was deleted).
    void push_sheet_target(std::string sheet) {
        std::string target;
        // Cells are tried first, because a cell such as B2 would also pass as the start of a name.
        if (sheet_cell(target)) {
            Tok t;
            t.kind = TokKind::Ref;
            t.sheet = std::move(sheet);
            t.text = std::move(target);
            out_.push_back(std::move(t));
            // This token bypasses push, so the end is recorded by hand; without it Sheet1!A1#
            // would not be seen as a spill.
            ref_end_ = i_;
            return;
        }
        const char* code = at(i_) == '#' ? error_literal_at(i_) : nullptr;
        // The only error literal accepted after a sheet name. The sheet is dropped, and
        // Sheet1!#N/A ends in the exception below.
        if (code && std::string_view(code) == "#REF!") {
            i_ += 5;
            push(TokKind::Error, "#REF!");
            return;
        }
        if (name_starts_at(i_)) {
            const size_t end = name_run_end(i_);
            Tok t;
            t.kind = TokKind::Name;
            t.sheet = std::move(sheet);
            t.text = unicode_upper(std::string_view(s_).substr(i_, end - i_));
            i_ = end;
            out_.push_back(std::move(t));
            return;
        }
        throw LexError("bad sheet ref target");
    }

    // A doubled apostrophe stands for one: 'It''s'!A1 names the sheet It's. The index moves only
    // once the closing quote and the "!" have been found.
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
        push_sheet_target(std::move(name));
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

    // Spaces and tabs may stand before the parenthesis, so LOG10 (1) is a call too.
    bool call_follows(size_t k) const {
        while (at(k) == ' ' || at(k) == '\t') ++k;
        return at(k) == '(';
    }

    // A word: a sheet name before "!", a table name before "[", a cell reference (or a function
    // named like one, LOG10), or a name. A name is never a cell reference: A1 is always the cell.
    void lex_identifier() {
        // The byte after the word decides first, before the word itself is looked at: in LOG10!A1
        // the word is a sheet, although it would parse as a cell.
        const size_t end = name_run_end(i_);
        if (at(end) == '!') {
            std::string sheet = s_.substr(i_, end - i_);
            i_ = end + 1;
            push_sheet_target(std::move(sheet));
            return;
        }
        if (at(end) == '[') {
            std::string table = s_.substr(i_, end - i_);
            // The index must be on the bracket before bracket_group runs.
            i_ = end;
            push(TokKind::StructRef, table + bracket_group());
            return;
        }
        const std::string word = s_.substr(i_, end - i_);
        // The index has not moved yet, so lex_word reads the letters again from the start of the
        // word.
        if (at(end) == '$') {  // A$1
            lex_word();
            return;
        }
        int32_t col = 0, row = 0;
        if (parse_cell_ref(word, col, row)) {
            i_ = end;
            std::string text;
            for (const char c : word) text += upper(c);
            push(call_follows(end) ? TokKind::Name : TokKind::Ref, std::move(text));
            return;
        }
        // Words that parse as no cell end here, TRUE and FALSE included. Upper-casing makes later
        // comparisons of names blind to case.
        i_ = end;
        push(TokKind::Name, unicode_upper(word));
    }

    // A reference written with "$" ($A$1, $A1, A$1); $LOG10(1) is the cell LOG10 and a call.
    void lex_word() {
        const bool dollar_start = at(i_) == '$';
        size_t k = i_;
        if (dollar_start) ++k;
        std::string letters, digits;
        while (is_ascii_alpha(at(k))) letters += upper(static_cast<char>(at(k++)));
        if (at(k) == '$') ++k;
        while (is_ascii_digit(at(k))) digits += static_cast<char>(at(k++));
        // A word with "$" must have both letters and digits. Forms such as $1:$3 and $A:$B fail
        // here unless expand_whole_refs has rewritten them first.
        if (letters.empty() || digits.empty()) throw LexError("bad token near $");
        i_ = k;
        push(TokKind::Ref, letters + digits);
    }

    void lex_punctuation() {
        const char c = s_[i_];
        switch (c) {
            case '%': case '&': case '*': case '+': case '-': case '/': case '^': case '=':
                ++i_;
                push(TokKind::Op, std::string(1, c));
                return;
            case '<':
                // The two-character operators are tested before the single one, since "<=" would
                // otherwise come out as "<" and "=".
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

    // Held by reference, so the text must outlive the Lexer.
    const std::string& s_;
    size_t i_ = 0;
    size_t ref_end_ = std::string::npos;  // where the last cell reference ended
    TokenVector& out_;
};

// Reads up to one letter more than allowed, to tell a run that is too long from one that fits:
// with a limit of 3, ABCD stops at 4 and fails. The end is set only on success.
bool is_letter_run(const std::string& s, size_t from, size_t& end, size_t max_len) {
    size_t k = from;
    while (k < s.size() && is_ascii_alpha(static_cast<unsigned char>(s[k])) && k - from < max_len + 1) ++k;
    if (k == from || k - from > max_len) return false;
    end = k;
    return true;
}

// A byte that may continue a word (a name, a sheet name, a cell): a reference does not end or
// begin next to one.
bool is_word_byte(unsigned char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == '\\' || c >= 0x80;
}

// A "$" does not end a reference either, so the B in A:B$2 is not taken for a whole column.
bool ends_reference(const std::string& s, size_t k) {
    if (k >= s.size()) return true;
    const unsigned char c = static_cast<unsigned char>(s[k]);
    return !is_word_byte(c) && c != '$';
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

// The whole-row form at i ([$]digits:[$]digits).
bool rewrite_rows(const std::string& s, size_t& i, std::string& out) {
    size_t k = i;
    const bool first_dollar = s[k] == '$';
    if (first_dollar) ++k;
    const size_t first_start = k;
    while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) ++k;
    if (k == first_start) return false;
    const std::string first = s.substr(first_start, k - first_start);
    if (k >= s.size() || s[k] != ':') return false;
    ++k;
    const bool second_dollar = k < s.size() && s[k] == '$';
    if (second_dollar) ++k;
    const size_t second_start = k;
    while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) ++k;
    if (k == second_start || !ends_reference(s, k)) return false;
    out += "$A" + std::string(first_dollar ? "$" : "") + first + ":$" + column_letters_from_index(kMaxColumns - 1) +
           (second_dollar ? "$" : "") + s.substr(second_start, k - second_start);
    i = k;
    return true;
}

// Where the quoted part (a string, a quoted sheet name or a bracket group) that starts at i ends.
size_t quoted_end(const std::string& s, size_t i) {
    const char c = s[i];
    size_t k = i + 1;
    if (c == '[') {
        int depth = 1;
        for (; k < s.size() && depth > 0; ++k) {
            if (s[k] == '[') ++depth;
            else if (s[k] == ']') --depth;
        }
        return k;
    }
    while (k < s.size() && s[k] != c) ++k;
    return k < s.size() ? k + 1 : k;
}

}  // namespace

// Finds where a number ends without converting it. A second point ends it, so 1.5.2 stops after
// 1.5. An exponent counts only when a digit follows: 1E5 is taken whole, while 2E+ stops after the
// 2.
size_t number_lexeme_end(std::string_view s, size_t i) {
    auto at = [&](size_t k) -> unsigned char { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
    bool point = false;
    while (is_ascii_digit(at(i)) || (at(i) == '.' && !point)) {
        if (at(i) == '.') point = true;
        ++i;
    }
    if (at(i) == 'e' || at(i) == 'E') {
        size_t k = i + 1;
        if (at(k) == '+' || at(k) == '-') ++k;
        if (is_ascii_digit(at(k))) {
            while (is_ascii_digit(at(k))) ++k;
            i = k;
        }
    }
    return i;
}

TokenVector tokenize(const std::string& text) {
    TokenVector out;
    Lexer(text, out).run();
    return out;
}

// Refills a vector the caller owns, so its storage can be reused. If lexing throws, the tokens
// read so far stay in it, without an End token.
void tokenize_into(const std::string& text, TokenVector& out) {
    out.clear();
    Lexer(text, out).run();
}

namespace {

// R, C, RC, R1C, RC2, R1C1 (either case): references of the other notation.
bool is_r1c1_form(const std::string& t) {
    size_t i = 0;
    auto digits = [&] {
        while (i < t.size() && is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i;
    };
    bool any = false;
    if (i < t.size() && (t[i] | 0x20) == 'r') ++i, digits(), any = true;
    if (i < t.size() && (t[i] | 0x20) == 'c') ++i, digits(), any = true;
    return any && i == t.size();
}

}  // namespace

bool is_valid_name(const std::string& text) {
    // Tested before lexing, because a word such as RC would pass the lexer as an ordinary name.
    if (text.empty() || is_r1c1_form(text)) return false;
    TokenVector toks;
    try {
        tokenize_into(text, toks);
    } catch (const LexError&) {
        return false;
    }
    // Exactly one Name and the End token may result: A1 gives a Ref, "net tax" gives two names,
    // and Sheet1!tax carries a sheet.
    if (toks.size() != 2 || toks[0].kind != TokKind::Name || !toks[0].sheet.empty()) return false;
    // The comparison with the whole text catches what the lexer skips: " tax" also gives the token
    // TAX, but its upper-cased text still has the blank.
    return toks[0].text != "TRUE" && toks[0].text != "FALSE" && toks[0].text == unicode_upper(text);
}

std::string expand_whole_refs(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 16);
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'' || c == '[') {
            // Strings, quoted sheet names and structured references are copied verbatim.
            const size_t end = quoted_end(s, i);
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        // A reference may not begin inside a word or after a "$". In Tax1:3 the 1 follows a
        // letter, so 1:3 is left alone; a "$" whose own attempt failed does not get a second try
        // from the character after it.
        const unsigned char prev = i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
        const bool prev_word = i > 0 && is_word_byte(prev);
        const unsigned char uc = static_cast<unsigned char>(c);
        // On success the rewrite has been appended and the index moved past the source, so the
        // loop goes on without copying the character.
        if ((c == '$' || is_ascii_alpha(uc)) && !prev_word && prev != '$' && rewrite_columns(s, i, out)) continue;
        if ((c == '$' || is_ascii_digit(uc)) && !prev_word && prev != '$' && rewrite_rows(s, i, out)) continue;
        out += c;
        ++i;
    }
    return out;
}

}  // namespace kestova::compute::internal
