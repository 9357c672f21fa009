// Moving the references of formula text: one scanner, two rules (row and column edits, and
// copy offsets). Strings, quoted and plain sheet-qualified references, bracketed parts, names,
// function calls and whole columns and rows pass through unchanged.
#include <functional>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

bool is_word(unsigned char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_'; }

struct RefToken {
    bool col_abs = false, row_abs = false;
    int64_t col = 0, row = 0;  // zero-based, not limited to the grid
    bool on_grid = false;
};

// Reads $?LETTERS$?DIGITS at i as a cell reference (not a name or a call). Sets `end`.
bool read_ref(const std::string& s, size_t i, size_t& end, RefToken& t) {
    size_t k = i;
    t = RefToken();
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
    if (k < s.size() && (is_word(static_cast<unsigned char>(s[k])) || s[k] == '.')) return false;
    size_t p = k;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p < s.size() && s[p] == '(') return false;
    t.col = c - 1;
    t.row = r - 1;
    t.on_grid = c >= 1 && c <= kMaxColumns && r >= 1 && r <= kMaxRows;
    end = k;
    return true;
}

std::string ref_text(const RefToken& t) {
    std::string out;
    if (t.col_abs) out += '$';
    out += column_letters_from_index(static_cast<int32_t>(t.col));
    if (t.row_abs) out += '$';
    out += std::to_string(t.row + 1);
    return out;
}

// Copies a reference after "!" (optional second corner included) unchanged.
size_t copy_qualified_ref(const std::string& s, size_t i, std::string& out) {
    RefToken t;
    size_t end = i;
    if (!read_ref(s, i, end, t)) return i;
    out.append(s, i, end - i);
    if (end < s.size() && s[end] == ':') {
        size_t end2 = end + 1;
        if (read_ref(s, end + 1, end2, t)) {
            out.append(s, end, end2 - end);
            return end2;
        }
    }
    return end;
}

// The scanner. `single` rewrites one reference; `range` rewrites two corners joined by ":".
using SingleRule = std::function<std::string(const RefToken&, const std::string& original)>;
using RangeRule = std::function<std::string(const RefToken&, const RefToken&, const std::string& original)>;

std::string scan(const std::string& s, const SingleRule& single, const RangeRule& range) {
    std::string out;
    out.reserve(s.size() + 8);
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            size_t k = i + 1;
            while (k < n) {
                if (s[k] == '"') {
                    if (k + 1 < n && s[k + 1] == '"') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            const size_t end = k < n ? k + 1 : n;
            out.append(s, i, end - i);
            i = end;
            continue;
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
        if (c == '\'') {
            size_t k = i + 1;
            while (k < n) {
                if (s[k] == '\'') {
                    if (k + 1 < n && s[k + 1] == '\'') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            const size_t end = k < n ? k + 1 : n;
            out.append(s, i, end - i);
            i = end;
            if (i < n && s[i] == '!') {
                out += '!';
                i = copy_qualified_ref(s, i + 1, out);
            }
            continue;
        }
        if (c == '[') {
            int depth = 0;
            size_t k = i;
            for (; k < n; ++k) {
                if (s[k] == '[') ++depth;
                else if (s[k] == ']' && --depth == 0) break;
            }
            const size_t end = k < n ? k + 1 : n;
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        if (is_ascii_alpha(c)) {
            size_t k = i;
            while (k < n && is_word(static_cast<unsigned char>(s[k]))) ++k;
            if (k < n && s[k] == '!') {
                out.append(s, i, k + 1 - i);
                i = copy_qualified_ref(s, k + 1, out);
                continue;
            }
            if (k < n && s[k] == '[') {
                out.append(s, i, k - i);
                i = k;
                continue;  // the bracketed part is copied by the "[" rule
            }
        }
        if (is_ascii_alpha(c) || c == '$') {
            RefToken a;
            size_t end = i;
            if (read_ref(s, i, end, a)) {
                if (end < n && s[end] == ':') {
                    RefToken b;
                    size_t end2 = end + 1;
                    if (read_ref(s, end + 1, end2, b)) {
                        out += range(a, b, s.substr(i, end2 - i));
                        i = end2;
                        continue;
                    }
                }
                out += single(a, s.substr(i, end - i));
                i = end;
                continue;
            }
            // Not a reference: a "$" token as read, or a run of word characters and dots.
            size_t k = i;
            if (c == '$') {
                ++k;
                while (k < n && is_ascii_alpha(static_cast<unsigned char>(s[k]))) ++k;
                if (k < n && s[k] == '$') ++k;
                while (k < n && is_ascii_digit(static_cast<unsigned char>(s[k]))) ++k;
            } else {
                while (k < n && (is_word(static_cast<unsigned char>(s[k])) || s[k] == '.')) ++k;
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

}  // namespace

int64_t shift_index(int64_t index, const AxisEdit& edit) {
    if (!edit.is_delete) return index >= edit.at ? index + edit.count : index;
    if (index < edit.at) return index;
    if (index < static_cast<int64_t>(edit.at) + edit.count) return -1;
    return index - edit.count;
}

std::string shift_refs_for_edit(const std::string& formula, const AxisEdit& edit, bool& deleted) {
    deleted = false;
    const int64_t limit = axis_limit(edit);
    auto coord = [&](RefToken& t) -> int64_t& { return edit.is_cols ? t.col : t.row; };
    const SingleRule single = [&](const RefToken& in, const std::string& original) {
        if (!in.on_grid) return original;
        RefToken t = in;
        const int64_t moved = shift_index(coord(t), edit);
        if (moved < 0 || moved >= limit) {
            deleted = true;
            return std::string("#REF!");
        }
        coord(t) = moved;
        return ref_text(t);
    };
    const RangeRule range = [&](const RefToken& a_in, const RefToken& b_in, const std::string& original) {
        if (!a_in.on_grid || !b_in.on_grid) return original;
        RefToken a = a_in, b = b_in;
        const bool a_low = coord(a) <= coord(b);
        RefToken& lo = a_low ? a : b;
        RefToken& hi = a_low ? b : a;
        int64_t l = coord(lo), h = coord(hi);
        const int64_t at = edit.at, end = static_cast<int64_t>(edit.at) + edit.count;
        if (edit.is_delete) {
            // The corners clamp to the surviving edge; only a range wholly deleted is lost.
            l = l < at ? l : (l < end ? at : l - edit.count);
            h = h < at ? h : (h < end ? at - 1 : h - edit.count);
            if (l > h) {
                deleted = true;
                return std::string("#REF!");
            }
        } else {
            l = shift_index(l, edit);
            h = shift_index(h, edit);
            if (l >= limit) {
                deleted = true;
                return std::string("#REF!");
            }
            if (h >= limit) h = limit - 1;
        }
        coord(lo) = l;
        coord(hi) = h;
        return ref_text(a) + ":" + ref_text(b);
    };
    return scan(formula, single, range);
}

std::string shift_refs_by_offset(const std::string& formula, int32_t dcols, int32_t drows) {
    const SingleRule single = [&](const RefToken& in, const std::string& original) {
        if (!in.on_grid) return original;
        RefToken t = in;
        if (!t.col_abs) t.col += dcols;
        if (!t.row_abs) t.row += drows;
        if (t.col < 0 || t.row < 0 || t.col >= kMaxColumns || t.row >= kMaxRows) return std::string("#REF!");
        return ref_text(t);
    };
    const RangeRule range = [&](const RefToken& a, const RefToken& b, const std::string& original) {
        const size_t colon = original.find(':');
        return single(a, original.substr(0, colon)) + ":" + single(b, original.substr(colon + 1));
    };
    return scan(formula, single, range);
}

}  // namespace kestova::compute::internal
