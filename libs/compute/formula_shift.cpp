// Moving the references of formula text: one scanner, two rules (row and column edits, and copy
// offsets). The scanner finds cell references, ranges, whole columns and rows, each with the
// sheet written before it (if any); strings, bracketed parts, names, function calls and error
// literals pass through unchanged.
#include <functional>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// A byte that may continue a word: a name, a sheet name, a function name, a cell.
bool is_word_byte(unsigned char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == '\\' || c >= 0x80;
}

// One end of a reference: a cell, a column (no row) or a row (no column).
struct Corner {
    bool col_abs = false, row_abs = false;
    bool has_col = false, has_row = false;
    int64_t col = 0, row = 0;  // zero-based, not limited to the grid
    bool on_grid() const {
        return (!has_col || (col >= 0 && col < kMaxColumns)) && (!has_row || (row >= 0 && row < kMaxRows));
    }
};

// A reference as written: `sheet` is the sheet name before "!" (quotes taken off, "" for none);
// `range` when it has two corners. Whole columns and rows are always ranges.
struct Reference {
    std::string sheet;
    bool qualified = false;
    bool range = false;
    Corner a, b;
};

std::string corner_text(const Corner& c) {
    std::string out;
    if (c.has_col) {
        if (c.col_abs) out += '$';
        out += column_letters_from_index(static_cast<int32_t>(c.col));
    }
    if (c.has_row) {
        if (c.row_abs) out += '$';
        out += std::to_string(c.row + 1);
    }
    return out;
}

std::string reference_text(const Reference& r) {
    return r.range ? corner_text(r.a) + ":" + corner_text(r.b) : corner_text(r.a);
}

// [$]LETTERS[$]DIGITS at i, not followed by a word byte or "(": a cell. Sets `end`.
bool read_cell(const std::string& s, size_t i, size_t& end, Corner& t) {
    size_t k = i;
    t = Corner();
    if (k < s.size() && s[k] == '$') t.col_abs = true, ++k;
    const size_t letters = k;
    int64_t c = 0;
    while (k < s.size() && is_ascii_alpha(static_cast<unsigned char>(s[k]))) {
        if (c < 1000000000) c = c * 26 + ((s[k] | 0x20) - 'a' + 1);
        ++k;
    }
    if (k == letters) return false;
    if (k < s.size() && s[k] == '$') t.row_abs = true, ++k;
    const size_t digits = k;
    int64_t r = 0;
    while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) {
        if (r < 1000000000000) r = r * 10 + (s[k] - '0');
        ++k;
    }
    if (k == digits) return false;
    // A word going on, a sheet name before "!" or a table name before "[" is no cell.
    if (k < s.size() && (is_word_byte(static_cast<unsigned char>(s[k])) || s[k] == '!' || s[k] == '[')) return false;
    size_t p = k;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p < s.size() && s[p] == '(') return false;
    t.has_col = t.has_row = true;
    t.col = c - 1;
    t.row = r - 1;
    end = k;
    return true;
}

// [$]LETTERS (at most three) or [$]DIGITS at i: one end of a whole column or row.
bool read_line(const std::string& s, size_t i, size_t& end, Corner& t, bool columns) {
    size_t k = i;
    t = Corner();
    const bool dollar = k < s.size() && s[k] == '$';
    if (dollar) ++k;
    const size_t start = k;
    int64_t v = 0;
    if (columns) {
        while (k < s.size() && is_ascii_alpha(static_cast<unsigned char>(s[k])) && k - start < 4) {
            v = v * 26 + ((s[k] | 0x20) - 'a' + 1);
            ++k;
        }
        if (k == start || k - start > 3) return false;
        t.has_col = true;
        t.col_abs = dollar;
        t.col = v - 1;
    } else {
        while (k < s.size() && is_ascii_digit(static_cast<unsigned char>(s[k]))) {
            if (v < 1000000000000) v = v * 10 + (s[k] - '0');
            ++k;
        }
        if (k == start || v < 1) return false;
        t.has_row = true;
        t.row_abs = dollar;
        t.row = v - 1;
    }
    end = k;
    return true;
}

// The reference at i: a cell or cell range, or a range of whole columns or rows.
bool read_reference(const std::string& s, size_t i, size_t& end, Reference& ref) {
    Corner a, b;
    size_t k = i;
    if (read_cell(s, i, k, a)) {
        ref.a = a;
        end = k;
        size_t k2 = k + 1;
        if (k < s.size() && s[k] == ':' && read_cell(s, k + 1, k2, b)) {
            ref.range = true;
            ref.b = b;
            end = k2;
        }
        return true;
    }
    for (const bool columns : {true, false}) {
        size_t first_end = i, second_end = i;
        if (!read_line(s, i, first_end, a, columns) || first_end >= s.size() || s[first_end] != ':') continue;
        if (!read_line(s, first_end + 1, second_end, b, columns)) continue;
        if (second_end < s.size() && (is_word_byte(static_cast<unsigned char>(s[second_end])) || s[second_end] == '$'))
            continue;
        ref.range = true;
        ref.a = a;
        ref.b = b;
        end = second_end;
        return true;
    }
    return false;
}

// The error literals of the formula language, copied whole (#REF! is no sheet name).
size_t error_literal_end(const std::string& s, size_t i) {
    static const char* const kLiterals[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
                                            "#NUM!",  "#N/A",    "#SPILL!", "#CALC!"};
    for (const char* lit : kLiterals) {
        size_t n = 0;
        while (lit[n] != '\0' && i + n < s.size() && (s[i + n] & ~0x20) == (lit[n] & ~0x20)) ++n;
        if (lit[n] == '\0') return i + n;
    }
    return i + 1;
}

size_t quoted_end(const std::string& s, size_t i, char quote) {
    size_t k = i + 1;
    while (k < s.size()) {
        if (s[k] == quote) {
            if (k + 1 < s.size() && s[k + 1] == quote) {
                k += 2;
                continue;
            }
            return k + 1;
        }
        ++k;
    }
    return s.size();
}

std::string unquoted_sheet(const std::string& quoted) {
    std::string out;
    for (size_t k = 1; k + 1 < quoted.size(); ++k) {
        out += quoted[k];
        if (quoted[k] == '\'' && quoted[k + 1] == '\'') ++k;
    }
    return out;
}

// The rule: the reference's new text (without any sheet part), given the text as written.
using ReferenceRule = std::function<std::string(const Reference&, const std::string& original)>;

// Hands every reference to the rule; what follows "!" that is no reference (a name, #REF!) is
// copied.
std::string scan(const std::string& s, const ReferenceRule& rule) {
    std::string out;
    out.reserve(s.size() + 8);
    size_t i = 0;
    const size_t n = s.size();
    auto after_sheet = [&](const std::string& sheet, size_t at) {
        Reference ref;
        ref.sheet = sheet;
        ref.qualified = true;
        size_t end = at;
        if (read_reference(s, at, end, ref)) {
            out += rule(ref, s.substr(at, end - at));
            return end;
        }
        return at;
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '[') {
            size_t end = n;
            if (c == '"') {
                end = quoted_end(s, i, '"');
            } else {
                int depth = 0;
                for (size_t k = i; k < n; ++k) {
                    if (s[k] == '[') ++depth;
                    else if (s[k] == ']' && --depth == 0) {
                        end = k + 1;
                        break;
                    }
                }
            }
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        if (c == '#') {
            const size_t end = error_literal_end(s, i);
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        if (c == '\'') {
            const size_t start = i, end = quoted_end(s, i, '\'');
            out.append(s, i, end - i);
            i = end;
            if (i < n && s[i] == '!') {
                out += '!';
                i = after_sheet(unquoted_sheet(s.substr(start, end - start)), i + 1);
            }
            continue;
        }
        // A number: whole rows such as 1:3 start here too.
        if (is_ascii_digit(c) || c == '$' || is_ascii_alpha(c)) {
            const bool prev_word = i > 0 && is_word_byte(static_cast<unsigned char>(s[i - 1]));
            Reference ref;
            size_t end = i;
            if (!prev_word && read_reference(s, i, end, ref)) {
                out += rule(ref, s.substr(i, end - i));
                i = end;
                continue;
            }
        }
        if (is_ascii_digit(c) || (c == '.' && i + 1 < n && is_ascii_digit(static_cast<unsigned char>(s[i + 1])))) {
            size_t k = i;
            bool dot = false;
            while (k < n && (is_ascii_digit(static_cast<unsigned char>(s[k])) || (s[k] == '.' && !dot))) {
                if (s[k] == '.') dot = true;
                ++k;
            }
            if (k < n && (s[k] == 'e' || s[k] == 'E')) {
                size_t e = k + 1;
                if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < n && is_ascii_digit(static_cast<unsigned char>(s[e]))) {
                    while (e < n && is_ascii_digit(static_cast<unsigned char>(s[e]))) ++e;
                    k = e;
                }
            }
            out.append(s, i, k - i);
            i = k;
            continue;
        }
        if (is_word_byte(c) || c == '$') {
            // A word: a sheet name before "!", else a name or a call, copied as it is.
            size_t k = i;
            while (k < n && (is_word_byte(static_cast<unsigned char>(s[k])) || s[k] == '$')) ++k;
            if (k < n && s[k] == '!' && s[i] != '$') {
                out.append(s, i, k + 1 - i);
                i = after_sheet(s.substr(i, k - i), k + 1);
                continue;
            }
            out.append(s, i, k - i);
            i = k;
            continue;
        }
        out += static_cast<char>(c);
        ++i;
    }
    return out;
}

int64_t axis_limit(const AxisEdit& e) { return e.is_cols ? kMaxColumns : kMaxRows; }

// The rule of an edit for one reference; "#REF!" when what it names is gone.
std::string edited_reference(const Reference& in, const std::string& original, const AxisEdit& edit, bool& deleted) {
    if (!in.a.on_grid() || (in.range && !in.b.on_grid())) return original;
    Reference ref = in;
    const bool cols = edit.is_cols != 0;
    // A whole row spans every column, a whole column every row: an edit of the other axis
    // leaves it.
    const bool spans_axis = cols ? !ref.a.has_col : !ref.a.has_row;
    if (spans_axis) return original;
    auto coord = [&](Corner& t) -> int64_t& { return cols ? t.col : t.row; };
    const int64_t limit = axis_limit(edit);
    if (!ref.range) {
        const int64_t moved = shift_index(coord(ref.a), edit);
        if (moved < 0 || moved >= limit) {
            deleted = true;
            return "#REF!";
        }
        coord(ref.a) = moved;
        return reference_text(ref);
    }
    const bool a_low = coord(ref.a) <= coord(ref.b);
    Corner& lo = a_low ? ref.a : ref.b;
    Corner& hi = a_low ? ref.b : ref.a;
    int64_t l = coord(lo), h = coord(hi);
    const int64_t at = edit.at, end = static_cast<int64_t>(edit.at) + edit.count;
    if (edit.is_delete) {
        // The corners clamp to the surviving edge; only a range wholly deleted is lost.
        l = l < at ? l : (l < end ? at : l - edit.count);
        h = h < at ? h : (h < end ? at - 1 : h - edit.count);
        if (l > h) {
            deleted = true;
            return "#REF!";
        }
    } else {
        l = shift_index(l, edit);
        h = shift_index(h, edit);
        if (l >= limit) {
            deleted = true;
            return "#REF!";
        }
        if (h >= limit) h = limit - 1;
    }
    coord(lo) = l;
    coord(hi) = h;
    return reference_text(ref);
}

}  // namespace

int64_t shift_index(int64_t index, const AxisEdit& edit) {
    if (!edit.is_delete) return index >= edit.at ? index + edit.count : index;
    if (index < edit.at) return index;
    if (index < static_cast<int64_t>(edit.at) + edit.count) return -1;
    return index - edit.count;
}

std::string shift_refs_for_edit(const std::string& formula, const AxisEdit& edit, bool& deleted,
                                const std::string& own_sheet) {
    deleted = false;
    const std::string own = to_lower(own_sheet);
    return scan(formula, [&](const Reference& ref, const std::string& original) {
        if (ref.qualified && (own.empty() || to_lower(ref.sheet) != own)) return original;
        return edited_reference(ref, original, edit, deleted);
    });
}

std::string shift_refs_into_sheet(const std::string& formula, const std::string& sheet, const AxisEdit& edit,
                                  bool& deleted) {
    deleted = false;
    const std::string wanted = to_lower(sheet);
    return scan(formula, [&](const Reference& ref, const std::string& original) {
        if (!ref.qualified || to_lower(ref.sheet) != wanted) return original;
        return edited_reference(ref, original, edit, deleted);
    });
}

std::string shift_refs_by_offset(const std::string& formula, int32_t dcols, int32_t drows) {
    auto moved = [&](Corner t) {
        if (!t.col_abs) t.col += dcols;
        if (!t.row_abs) t.row += drows;
        return t;
    };
    return scan(formula, [&](const Reference& ref, const std::string& original) {
        // Copies move the formula's own cells; other sheets and whole columns and rows stay.
        if (ref.qualified || !ref.a.has_col || !ref.a.has_row || !ref.a.on_grid() || (ref.range && !ref.b.on_grid()))
            return original;
        Reference out = ref;
        out.a = moved(ref.a);
        if (ref.range) out.b = moved(ref.b);
        const auto off = [](const Corner& t) { return t.col < 0 || t.row < 0 || t.col >= kMaxColumns || t.row >= kMaxRows; };
        if (!ref.range) return off(out.a) ? std::string("#REF!") : corner_text(out.a);
        return (off(out.a) ? std::string("#REF!") : corner_text(out.a)) + ":" +
               (off(out.b) ? std::string("#REF!") : corner_text(out.b));
    });
}

}  // namespace kestova::compute::internal
