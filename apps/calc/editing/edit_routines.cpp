/*
 * Computes the results that editing commands need from plain values, keeping no state between
 * calls. Copying passes each cell's text through tsv_quote; pasting reverses that by taking the
 * header off with parse_source_tag, splitting the rest with tsv_parse and moving each formula with
 * shifted_input. Row and column edits use shift_point for single lines and shift_span for ranges,
 * which must agree on where a deleted band ends. Most of the other routines work on text byte by
 * byte and change ASCII letters only, which keeps UTF-8 sequences whole. Failure is reported
 * through the return value.
 */
#include "edit_routines.hpp"

#include <algorithm>
#include <limits>

#include "kstv_crypto.h"
#include "sheet_state.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

// kMaxRow and kMaxCol are last indexes, so the result is a count and valid lines run from 0 to one
// less. Any axis other than 0 means columns.
int32_t axis_limit(uint8_t axis) { return axis == 0 ? kMaxRow + 1 : kMaxCol + 1; }

bool shift_point(int64_t line, int32_t index, int32_t count, int32_t limit, int32_t* out) {
    int64_t result = line;
    if (line >= index) {
        if (count >= 0) {
            result = line + count;
        } else {
            const int64_t end = static_cast<int64_t>(index) - count;
            if (line < end) return false;
            result = line + count;
        }
    }
    // Applied to lines that did not move as well, so a line already outside the axis also fails.
    if (result < 0 || result >= limit) return false;
    *out = static_cast<int32_t>(result);
    return true;
}

// Expects first <= last. Both ends are left untouched when the answer is false.
bool shift_span(int32_t& first, int32_t& last, int32_t index, int32_t count) {
    // Sums are made in 64 bits and pinned to the int32 range, so an extreme count cannot wrap
    // around.
    const auto keep = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    if (count >= 0) {
        // Inserting 2 lines: the span 3 to 6 becomes 5 to 8 for index 3, 3 to 8 for index 5, and
        // stays as it is for index 7.
        if (first >= index) {
            first = keep(static_cast<int64_t>(first) + count);
            last = keep(static_cast<int64_t>(last) + count);
        } else if (last >= index) {
            last = keep(static_cast<int64_t>(last) + count);
        }
        return true;
    }
    const int64_t end = static_cast<int64_t>(index) - count;  // first line after the band
    if (last < index) return true;
    if (first >= end) {
        first = keep(static_cast<int64_t>(first) + count);
        last = keep(static_cast<int64_t>(last) + count);
        return true;
    }
    if (first >= index) {  // starts inside the band
        if (last < end) return false;
        first = index;
        last = keep(static_cast<int64_t>(last) + count);
        return true;
    }
    // The span starts before the band here, so index - 1 is never below first. Deleting 5 to 7
    // turns 3 to 6 into 3 to 4, and 3 to 10 into 3 to 7.
    if (last < end) last = index - 1;
    else last = keep(static_cast<int64_t>(last) + count);
    return true;
}

// For example, a"b becomes "a""b", which tsv_parse reads back as a"b.
std::string tsv_quote(const std::string& text) {
    if (text.find_first_of("\t\r\n\"") == std::string::npos) return text;
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::vector<std::vector<std::string>> tsv_parse(std::string_view text) {
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> row;
    std::string field;
    bool in_quotes = false, quoted_seen = false;
    // A moved-from string or vector has no specified content, so each is cleared before it is
    // filled again.
    const auto end_row = [&] {
        row.push_back(std::move(field));
        field.clear();
        table.push_back(std::move(row));
        row.clear();
        quoted_seen = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (in_quotes) {
            if (ch == '"') {
                // A doubled quote stands for one quote, and the extra increment skips its second
                // half. A single one closes the quoted part. If none closes it, the rest of the
                // text, line ends included, becomes part of the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            // A quote opens a quoted field only at its start; later it is an ordinary character,
            // so 5" stays 5".
            if (field.empty() && !quoted_seen) in_quotes = quoted_seen = true;
            else field += ch;
        } else if (ch == '\t') {
            row.push_back(std::move(field));
            field.clear();
            quoted_seen = false;
        } else if (ch == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
        } else if (ch == '\n') {
            end_row();
        } else {
            field += ch;
        }
    }
    // Ends a last row that has no line end. "a", TAB gives one row of "a" and an empty cell, while
    // text ending in a line end has nothing left to add.
    if (!field.empty() || !row.empty()) end_row();
    return table;
}

// Stops at the first byte that is no digit, so "12abc" gives 12. `value` is untouched when the
// answer is false, as for a lone sign.
bool parse_int64_prefix(std::string_view text, int64_t* value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits_at = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Past any grid number and far from overflow: saturates.
        if (v < 100000000000000000) v = v * 10 + (text[i] - '0');
        else v = std::numeric_limits<int64_t>::max() / 2;
        ++i;
    }
    if (i == digits_at) return false;
    *value = negative ? -v : v;
    return true;
}

bool parse_int_token(std::string& token, std::vector<int32_t>& list) {
    if (token.empty()) return true;
    int64_t value = 0;
    if (!parse_int64_prefix(token, &value)) value = 0;
    // Emptied before the range test, so the caller can start the next token even when this one is
    // refused, such as 3000000000.
    token.clear();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
    list.push_back(static_cast<int32_t>(value));
    return true;
}

bool file_sha256(const std::string& path, uint8_t digest[32]) {
    return kstv_crypto_sha256_file(path.c_str(), digest) == KSTV_CRYPTO_OK;
}

// `rest` is a view into the caller's text, which must outlive the tag. "[KSTV-SRC:2,5]" CR LF "x"
// gives column 2, row 5 and rest "x"; without the comma the header is still removed, but internal
// stays false.
SourceTag parse_source_tag(std::string_view text) {
    SourceTag tag;
    tag.rest = text;
    static constexpr std::string_view kHead = "[KSTV-SRC:";
    if (text.size() <= kHead.size() || text.substr(0, kHead.size()) != kHead) return tag;
    // The head contains no "]", so a match lies at or after its end and the length taken for
    // `inside` cannot go negative.
    const size_t close = text.find("]\r\n");
    if (close == std::string_view::npos) return tag;
    tag.present = true;
    tag.rest = text.substr(close + 3);
    const std::string_view inside = text.substr(kHead.size(), close - kHead.size());
    const size_t comma = inside.find(',');
    if (comma == std::string_view::npos) return tag;
    int64_t col = 0, row = 0;
    // Text that is no number reads as 0, as atoi reads it; a number naming no cell of the grid
    // drops the tag.
    if (!parse_int64_prefix(inside.substr(0, comma), &col)) col = 0;
    if (!parse_int64_prefix(inside.substr(comma + 1), &row)) row = 0;
    if (col < 0 || col > kMaxCol || row < 0 || row > kMaxRow) return tag;
    tag.internal = true;
    tag.col = static_cast<int32_t>(col);
    tag.row = static_cast<int32_t>(row);
    return tag;
}

// Each byte maps to one byte, so positions in the result match those in the input;
// replace_all_occurrences depends on this.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

std::string replace_all_occurrences(const std::string& text, const std::string& pattern,
                                    const std::string& replacement, bool match_case, int64_t* count) {
    if (count != nullptr) *count = 0;
    if (pattern.empty()) return text;
    // Matches are looked for in the folded copy, but the output is cut from `text`, so the parts
    // between matches keep their case.
    const std::string searched = match_case ? text : ascii_lower(text);
    std::string out;
    size_t pos = 0;
    int64_t found = 0;
    while (true) {
        const size_t hit = searched.find(pattern, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += replacement;
        ++found;
        // Continues after the match and never looks at the replacement, so replacing "a" with "aa"
        // ends. In "aaa", the pattern "aa" is found once and the last "a" is kept.
        pos = hit + pattern.size();
    }
    out.append(text, pos, std::string::npos);
    if (count != nullptr) *count = found;
    return out;
}

namespace {
bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bytes from 0x80 count as letters so that an accented letter in UTF-8 does not split a word. The
// argument must be unsigned, since a signed char would never reach 0x80.
bool is_word_byte(unsigned char c) { return is_ascii_letter(c) || c >= 0x80; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Word and sentence state follow the original byte, whatever the mode writes. In mode 3 "hi. YOU
// go" becomes "Hi. You go": the space ends a word, but the sentence start waits for the next word
// byte. An unlisted mode returns the text unchanged.
std::string convert_case(const std::string& text, int32_t mode) {
    std::string out = text;
    bool word_start = true, sentence_start = true;
    for (char& ch : out) {
        const char before = ch;
        const auto byte = static_cast<unsigned char>(before);
        switch (mode) {
            case 0: ch = upper(before); break;
            case 1: ch = lower(before); break;
            case 2: if (is_word_byte(byte)) ch = word_start ? upper(before) : lower(before); break;
            case 3: if (is_word_byte(byte)) ch = sentence_start ? upper(before) : lower(before); break;
            case 4: ch = before >= 'a' && before <= 'z' ? upper(before) : lower(before); break;
            default: break;
        }
        if (is_word_byte(byte)) {
            word_start = sentence_start = false;
        } else {
            word_start = true;
            if (before == '.' || before == '!' || before == '?') sentence_start = true;
        }
    }
    return out;
}

// Writes no terminating zero. The value is not validated, so the caller must pass a real code
// point. U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
int32_t cp_to_utf8(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

std::string sanitize_defined_name(const std::string& label) {
    std::string out;
    for (char ch : label) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c >= 0x80) out += ch;
        else if (c == ' ' || c == '\t' || c == '-') out += '_';
    }
    // Trimming comes before the prefix below, which it would otherwise remove. " Total-2024 "
    // becomes "Total_2024" and "2024 sales" becomes "_2024_sales"; a label with nothing but "_"
    // left gives an empty name.
    const size_t first = out.find_first_not_of('_');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of('_') - first + 1);
    const auto lead = static_cast<unsigned char>(out[0]);
    if (lead < 0x80 && !is_ascii_letter(lead) && lead != '_') out.insert(out.begin(), '_');
    return out;
}

std::string trim_blanks(const std::string& text) {
    static constexpr const char* kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int32_t column_index(std::string_view letters) {
    if (letters.empty()) return -1;
    int64_t value = 0;
    for (char ch : letters) {
        const char c = upper(ch);
        if (c < 'A' || c > 'Z') return -1;
        // Letters are digits from 1 to 26 with no zero, hence the final minus one: "AA" is 26 + 1
        // = 27, index 26, and "XFD" is 16384, index 16383.
        value = value * 26 + (c - 'A' + 1);
        // Tested at each letter, so a long text stops before the value can overflow.
        if (value > kMaxCol + 1) return -1;
    }
    return static_cast<int32_t>(value - 1);
}

std::string autosum_ref(int32_t col, int32_t row) { return a1_reference(col, row); }

std::string shifted_input(const std::string& text, int64_t dcols, int64_t drows) {
    if (text.size() < 2 || text[0] != '=' || (dcols == 0 && drows == 0)) return text;
    // A displacement beyond the grid moves every relative reference off it.
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(kMaxRow + 1), kMaxRow + 1)); };
    const char* formula = text.c_str() + 1;
    size_t length = 0;
    // The first call, with no buffer, only asks for the length; the second fills the buffer, and
    // `io` then holds the length to keep. The "=" is left out of both calls and put back at the
    // end.
    if (kstv_formula_shift_refs(formula, clamp(dcols), clamp(drows), nullptr, &length) != KSTV_OK || length == 0)
        return text;
    std::string out(length, '\0');
    size_t io = length;
    if (kstv_formula_shift_refs(formula, clamp(dcols), clamp(drows), out.data(), &io) != KSTV_OK) return text;
    out.resize(io);
    return "=" + out;
}

std::string macro_line_error(int32_t line, const std::string& id, bool spanish) {
    const std::string number = std::to_string(line);
    // Accented characters are spelled as UTF-8 byte escapes. A hex escape takes every hex digit
    // that follows, so a letter from a to f directly after one needs a split literal.
    if (spanish)
        return "L\xC3\xADnea " + number + ": comando desconocido \xC2\xAB" + id +
               "\xC2\xBB.\nCorrija la l\xC3\xADnea o elim\xC3\xADnela.";
    return "Line " + number + ": unknown command \"" + id + "\".\nFix the line or remove it.";
}

int32_t parse_macro_text(const std::string& text, bool (*known)(const std::string&), std::vector<std::string>* steps,
                         std::string* unknown) {
    std::vector<std::string> found;
    int32_t number = 0;
    // The line number advances in the loop header, so skipped lines count too: "a", a comment line
    // and an unknown "zz" return 3. `steps` is written only on success and `unknown` only on
    // failure.
    for (size_t start = 0; start <= text.size(); ++number) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line = line.substr(0, line.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (!known(line)) {
            if (unknown != nullptr) *unknown = line;
            return number + 1;
        }
        found.push_back(std::move(line));
    }
    if (steps != nullptr) *steps = std::move(found);
    return 0;
}

bool read_name_entry(int32_t index, std::string* name, kstv_sheet** sheet, std::string* ref, kstv_sheet** scope,
                     bool* hidden) {
    // Filled before the name is read, so `scope` and `hidden` may already be written when a later
    // call fails.
    if (scope != nullptr || hidden != nullptr) {
        int32_t is_hidden = 0;
        if (kstv_sheet_name_at_v2(index, nullptr, nullptr, scope, nullptr, nullptr, &is_hidden) != KSTV_OK) return false;
        if (hidden != nullptr) *hidden = is_hidden != 0;
    }
    size_t name_len = 0, ref_len = 0;
    kstv_sheet* owner = nullptr;
    if (kstv_sheet_name_at(index, nullptr, &name_len, &owner, nullptr, &ref_len) != KSTV_OK) return false;
    std::string n(name_len, '\0'), r(ref_len, '\0');
    size_t n_io = name_len, r_io = ref_len;
    if (kstv_sheet_name_at(index, n.data(), &n_io, &owner, r.data(), &r_io) != KSTV_OK) return false;
    // The sizing call must report at least one byte more than the second call returns, such as 6
    // and then 5. Equal lengths are refused, unlike in shifted_input.
    if (n_io >= n.size() || r_io >= r.size()) return false;  // changed between the calls
    n.resize(n_io);
    r.resize(r_io);
    if (name != nullptr) *name = std::move(n);
    if (ref != nullptr) *ref = std::move(r);
    if (sheet != nullptr) *sheet = owner;
    return true;
}

}  // namespace kestova::calc
