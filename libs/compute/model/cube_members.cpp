/*
 * Turns cube expressions into members checked against the model, and evaluates measures under
 * additional filters. A text is split into path parts, the parts are matched to a measure, a
 * column value or a whole column, and a set is handled piece by piece with whole columns replaced
 * by their values. Two process-wide maps lead from a caption back to its member or set, which
 * works only after the matching remember call and until the map is emptied. One mutex guards both
 * maps, and it is not held while the model is queried.
 */
#include "model/cube_members.hpp"

#include <map>
#include <mutex>
#include <set>

#include "model/model_context.hpp"

namespace kestova::compute::internal {

namespace {

// Function-local statics are built on first use and their initialisation is thread-safe, so no
// start-up order matters. The two map accessors below return bare references, so a caller must
// hold this mutex for as long as it uses the map or an iterator into it.
std::mutex& cube_cache_mutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& cube_member_captions() {
    static std::map<std::string, std::string> m;
    return m;
}
std::map<std::string, CubeSetEntry>& cube_set_cache() {
    static std::map<std::string, CubeSetEntry> m;
    return m;
}

bool is_member_blank(char c) { return c == ' '; }

std::string trimmed(std::string s) {
    trim_spaces(s);
    return s;
}

// Reads "[...]" from position i (at the "["), "]]" standing for "]".
bool read_bracketed(const std::string& text, size_t& i, std::string& part) {
    part.clear();
    ++i;
    while (i < text.size()) {
        if (text[i] == ']') {
            if (i + 1 < text.size() && text[i + 1] == ']') {
                part += ']';
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        part += text[i++];
    }
    // The text ended before a closing bracket; split_member_path reports this as a failure.
    return false;
}

// Escaping the three names lets the result go through split_member_path again and give back the
// same parts, which resolve_cube_member relies on when it parses a remembered name.
std::string member_unique_name(const std::string& table, const std::string& column, const std::string& value) {
    return "[" + escape_member_name(table) + "].[" + escape_member_name(column) + "].&[" + escape_member_name(value) +
           "]";
}

}  // namespace

// "[Sales].[Region].&[West]" gives Sales, Region and West: the "&" leaves no trace in the parts.
// Spaces around a part are skipped. A bare word ends at a space or a dot, so a name containing
// either needs brackets.
bool split_member_path(const std::string& text, std::vector<std::string>& parts) {
    parts.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && is_member_blank(text[i])) ++i;
        if (i >= n) break;
        std::string part;
        if (text[i] == '[') {
            if (!read_bracketed(text, i, part)) return false;
        } else if (text[i] == '&') {
            ++i;
            while (i < n && is_member_blank(text[i])) ++i;
            if (i >= n || text[i] != '[' || !read_bracketed(text, i, part)) return false;
        } else {
            const size_t start = i;
            while (i < n && text[i] != '.' && !is_member_blank(text[i])) ++i;
            part = text.substr(start, i - start);
            // Two dots in a row, as in "a..b", lead here with no characters read; without this
            // test an empty part would be added.
            if (part.empty()) return false;
        }
        parts.push_back(std::move(part));
        while (i < n && is_member_blank(text[i])) ++i;
        if (i >= n) break;
        // Parts must be joined by a dot, so a plain caption such as "North West" fails here and
        // can only be resolved through the caption map.
        if (text[i] != '.') return false;
        ++i;
    }
    return !parts.empty();
}

std::string escape_member_name(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        out += c;
        if (c == ']') out += ']';
    }
    return out;
}

// Two parts starting with "measures" name a measure, three parts name a column's value or all its
// values, and other shapes are a syntax error. The caller should read out only on kCubeFound: a
// measure fills it before its existence is checked, while the other kinds leave it untouched on
// failure.
int32_t parse_cube_member(const Engine& e, const std::string& text, CubeMember& out) {
    const std::string t = trimmed(text);
    std::vector<std::string> parts;
    if (!split_member_path(t, parts)) return kCubeSyntax;
    const ModelResolver* m = e.resolver;
    if (parts.size() == 2 && to_lower(parts[0]) == "measures") {
        out = CubeMember{};
        out.kind = CubeKind::measure;
        out.key = to_lower(parts[1]);
        out.caption = parts[1];
        out.unique_name = "[Measures].[" + escape_member_name(parts[1]) + "]";
        // An empty expression text means that the model has no such measure.
        return m && m->measure_expression && !m->measure_expression(out.key).empty() ? kCubeFound : kCubeNotFound;
    }
    if (parts.size() != 3) return kCubeSyntax;
    if (!m || !m->column_index || !m->table_rows || !m->table_cell) return kCubeNotFound;
    CubeMember member;
    member.table = to_lower(parts[0]);
    member.column = to_lower(parts[1]);
    const int32_t c = m->column_index(member.table, member.column);
    if (c < 0) return kCubeNotFound;
    // This is tested before the values are searched, so a third part reading "children" stands for
    // the whole column in either notation.
    if (to_lower(parts[2]) == "children") {
        member.kind = CubeKind::children;
        member.caption = member.unique_name = t;
        out = std::move(member);
        return kCubeFound;
    }
    member.kind = CubeKind::member;
    member.key = to_lower(parts[2]);
    const int32_t rows = m->table_rows(member.table);
    for (int32_t r = 0; r < rows; ++r) {
        const std::string value = m->table_cell(member.table, r, c).to_text();
        // Matching ignores case and the first matching row supplies the spelling: asking for
        // "WEST" where the cell holds "West" gives the caption "West". The table and column in the
        // unique name keep the spelling of the request.
        if (to_lower(value) != member.key) continue;
        member.caption = value;
        member.unique_name = member_unique_name(parts[0], parts[1], value);
        out = std::move(member);
        return kCubeFound;
    }
    return kCubeNotFound;
}

int32_t list_column_members(const Engine& e, const CubeMember& children, std::vector<CubeMember>& out) {
    const ModelResolver* m = e.resolver;
    if (!m || !m->column_index || !m->table_rows || !m->table_cell) return kCubeNotFound;
    const int32_t c = m->column_index(children.table, children.column);
    if (c < 0) return kCubeNotFound;
    std::set<std::string> seen;
    bool appended = false;
    const int32_t rows = m->table_rows(children.table);
    for (int32_t r = 0; r < rows; ++r) {
        const std::string text = m->table_cell(children.table, r, c).to_text();
        std::string key = to_lower(text);
        // The set holds lower-cased keys, so "West" and "WEST" count as one member, and the
        // spelling of the earlier row is kept.
        if (key.empty() || !seen.insert(key).second) continue;
        CubeMember member;
        member.kind = CubeKind::member;
        member.table = children.table;
        member.column = children.column;
        member.key = std::move(key);
        member.caption = text;
        member.unique_name = member_unique_name(children.table, children.column, text);
        out.push_back(std::move(member));
        appended = true;
    }
    // The result depends on this call's own flag, not on out being empty, because out may already
    // hold members from earlier pieces of a set.
    return appended ? kCubeFound : kCubeNotFound;
}

namespace {

// A children member is never stored itself; its column's values take its place, so the resulting
// list holds only measures and single values.
int32_t add_set_piece(const Engine& e, const std::string& piece, std::vector<CubeMember>& out) {
    CubeMember member;
    const int32_t code = parse_cube_member(e, piece, member);
    if (code != kCubeFound) return code;
    if (member.kind == CubeKind::children) return list_column_members(e, member, out);
    out.push_back(std::move(member));
    return kCubeFound;
}

}  // namespace

// Text without an opening brace is treated as a single piece. On failure out may keep the members
// of the pieces before the bad one, so the caller has to discard it, as resolve_cube_set does with
// its local list.
int32_t expand_cube_set(const Engine& e, const std::string& text, std::vector<CubeMember>& out) {
    const std::string t = trimmed(text);
    if (t.empty() || t.front() != '{') return add_set_piece(e, t, out);
    if (t.size() < 2 || t.back() != '}') return kCubeSyntax;
    const std::string inner = t.substr(1, t.size() - 2);
    std::vector<std::string> pieces;
    std::string current;
    int64_t depth = 0;
    for (char c : inner) {
        if (c == '[') ++depth;
        else if (c == ']') --depth;
        // The bracket depth tells separating commas from commas in names. In
        // "{[T].[C].[x,y],[T].[C].[z]}" the comma after x is met at depth 1 and kept, the one
        // after the bracket at depth 0 and splits, which gives two pieces.
        if (c == ',' && depth <= 0) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no comma behind it. For "{}" this adds one empty piece, which the loop
    // below turns into a syntax error.
    pieces.push_back(current);
    for (std::string& piece : pieces) {
        trim_spaces(piece);
        if (piece.empty()) return kCubeSyntax;
        const int32_t code = add_set_piece(e, piece, out);
        if (code != kCubeFound) return code;
    }
    return out.empty() ? kCubeNotFound : kCubeFound;
}

// The expression is tried first and the caption map only when that fails, so text that names an
// existing member is never redirected by a caption. When the map has no entry either, the code of
// the first attempt is returned.
int32_t resolve_cube_member(const Engine& e, const std::string& text, CubeMember& out) {
    const int32_t code = parse_cube_member(e, text, out);
    if (code == kCubeFound) return code;
    std::string unique;
    {
        // The name is copied out under the lock, since another thread may empty the map at any
        // time, and the second parse then runs unlocked.
        std::lock_guard<std::mutex> lock(cube_cache_mutex());
        auto it = cube_member_captions().find(text);
        if (it != cube_member_captions().end()) unique = it->second;
    }
    return unique.empty() ? code : parse_cube_member(e, unique, out);
}

// Here the map comes first, the reverse of resolve_cube_member. A remembered set is returned as it
// was when stored, without looking at the model again. The lookup needs the exact text, including
// case and spaces.
int32_t resolve_cube_set(const Engine& e, const std::string& text, CubeSetEntry& out) {
    {
        std::lock_guard<std::mutex> lock(cube_cache_mutex());
        auto it = cube_set_cache().find(text);
        if (it != cube_set_cache().end()) {
            out = it->second;
            return kCubeFound;
        }
    }
    std::vector<CubeMember> members;
    const int32_t code = expand_cube_set(e, text, members);
    if (code != kCubeFound) return code;
    out = CubeSetEntry{};
    for (const CubeMember& m : members) {
        out.captions.push_back(m.caption);
        out.unique_names.push_back(m.unique_name);
    }
    return kCubeFound;
}

// Captions need not be unique: a later member with the same caption replaces the earlier one, and
// the caption then leads to the newer member.
void remember_member_caption(const std::string& caption, const std::string& unique_name) {
    std::lock_guard<std::mutex> lock(cube_cache_mutex());
    auto& map = cube_member_captions();
    // Emptying keeps the map from growing beyond the limit in a long-running process. Captions
    // dropped this way no longer resolve until they are remembered again, unless they are
    // themselves valid expressions.
    if (map.size() >= kCubeCacheLimit) map.clear();
    map[caption] = unique_name;
}

void remember_set_caption(const std::string& caption, const CubeSetEntry& entry) {
    std::lock_guard<std::mutex> lock(cube_cache_mutex());
    auto& map = cube_set_cache();
    if (map.size() >= kCubeCacheLimit) map.clear();
    map[caption] = entry;
}

size_t member_caption_count() {
    std::lock_guard<std::mutex> lock(cube_cache_mutex());
    return cube_member_captions().size();
}

// Evaluates the measure's expression text under the current filters plus the extra ones.
// Collections that gain entries are copied first and the rest are shared, so this engine's own
// filters do not change. The values in extra_values must already be in lower case, because rows
// are compared with them in that form.
Value Engine::measure_under_filters(const std::string& measure_key, const std::vector<ValueFilter>& extra_values,
                                    const std::vector<RowPredicate>& extra_predicates) {
    if (!resolver || !resolver->measure_expression) return Value::error("#N/A");
    const std::string text = resolver->measure_expression(measure_key);
    if (text.empty()) return Value::error("#N/A");
    // Measures can refer to other measures, even in a circle; the depth check ends such a chain
    // with #NUM!.
    if (depth >= kModelDepthLimit) return Value::error("#NUM!");
    auto values = copy_of(filters.value_filters);
    values->items.insert(values->items.end(), extra_values.begin(), extra_values.end());
    FilterState context;
    context.value_filters = std::move(values);
    context.date_filters = filters.date_filters;
    context.cleared_filters = filters.cleared_filters;
    if (extra_predicates.empty()) {
        context.row_predicates = filters.row_predicates;
    } else {
        auto predicates = copy_of(filters.row_predicates);
        predicates->items.insert(predicates->items.end(), extra_predicates.begin(), extra_predicates.end());
        context.row_predicates = std::move(predicates);
    }
    SharedTokens tokens;
    // Text that cannot be split into tokens becomes an error value here, so the exception does not
    // reach the caller.
    try {
        tokens = tokenize_cached(text);
    } catch (const LexError&) {
        return Value::error("#ERROR!");
    }
    // The evaluation ends at the cached vector's end token.
    return eval_in_context(*tokens, std::move(context));
}

}  // namespace kestova::compute::internal
