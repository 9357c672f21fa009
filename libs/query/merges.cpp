/*
 * Combines a handle's table with a second one by stacking rows under equal column names, by
 * joining on equal keys, or by joining on keys that are close enough. Each operation builds its
 * headers and rows in local vectors and hands them to replace_table at the end, so a refused call
 * returns with the old rows still in place, and the second table may be the same handle. The exact
 * joins share merge_join and, like the stacking, record a step that carries the second table as
 * CSV text taken before the change. All the joins lay out their columns through the same small
 * helpers.
 */
#include "merges.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "aggregates.hpp"
#include "delimited.hpp"
#include "fuzzy.hpp"
#include "row_keys.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

// Both merge and merge_multi record this kind, because merge_step builds the step for either.
constexpr int32_t kKindMerge = 17;
constexpr int32_t kKindAppend = 20;

// Output columns of a join: the left ones, then the right ones that are not keys, each under a
// name no output column has yet.
std::vector<std::string> join_headers(const std::vector<std::string>& left, const std::vector<std::string>& right,
                                      const std::vector<size_t>& kept_right) {
    // For left {id, name}, right {id, name, city} and kept_right {1, 2} the result has four names:
    // id, name, a fresh name for the right table's name, and one for city.
    std::vector<std::string> headers = left;
    for (size_t c : kept_right) headers.push_back(unique_column_name(headers, right[c]));
    return headers;
}

// Column positions that no key names, in ascending order: count 4 with keys {0, 2} gives {1, 3}.
// The keys must already be checked, since they index is_key directly. A key listed twice sets the
// same flag again.
std::vector<size_t> non_key_columns(size_t count, const std::vector<int32_t>& keys) {
    std::vector<bool> is_key(count, false);
    for (int32_t k : keys) is_key[static_cast<size_t>(k)] = true;
    std::vector<size_t> kept;
    for (size_t c = 0; c < count; ++c)
        if (!is_key[c]) kept.push_back(c);
    return kept;
}

// Left cells cut or padded to the left width, then the kept cells of the right row.
Row joined_row(const Row* left, size_t left_width, const Row* right, const std::vector<size_t>& kept_right) {
    Row row;
    row.reserve(left_width + kept_right.size());
    // A null side yields empty cells, which is how callers build rows without a partner. The row
    // has left_width + kept_right.size() cells even when a source row is shorter than its header,
    // so it lines up with join_headers.
    for (size_t c = 0; c < left_width; ++c) row.push_back(left && c < left->size() ? (*left)[c] : QueryCell{});
    for (size_t c : kept_right) row.push_back(right && c < right->size() ? (*right)[c] : QueryCell{});
    return row;
}

// An unmatched right row: left cells empty but for the left keys, which take the paired right
// key cells.
Row unmatched_right_row(const Row& right, size_t left_width, const std::vector<int32_t>& left_keys,
                        const std::vector<int32_t>& right_keys, const std::vector<size_t>& kept_right) {
    Row row = joined_row(nullptr, left_width, &right, kept_right);
    // The right key columns are not among the kept ones, so without this copy a right-only row
    // would lose its key. With left width 2, left key 0 and right key 2, the right row (a, b, k)
    // becomes (k, empty, a, b). If a left key appears in two pairs, the later pair's cell stays.
    for (size_t p = 0; p < left_keys.size(); ++p) {
        const QueryCell* key = cell_at(right, right_keys[p]);
        row[static_cast<size_t>(left_keys[p])] = key ? *key : QueryCell{};
    }
    return row;
}

// Only a null pointer takes the fallback; an empty text stays empty. Lowering here lets callers
// pass the join words in any case, as the word lists hold lower-case spellings.
std::string lowered_or(const char* text, const char* fallback) { return text ? to_lower(text) : fallback; }

const char* const kHowMessage = "how must be 'inner','left','right' or 'full'";

}  // namespace

bool parse_join_kind(const std::string& text, JoinKind& out) {
    static constexpr NamedValue<JoinKind> kinds[] = {
        {"inner", JoinKind::Inner}, {"left", JoinKind::Left}, {"right", JoinKind::Right}, {"full", JoinKind::Full}};
    const auto kind = lookup_word(kinds, text);
    // out is written only on a match, so it must not be read after a false result.
    if (kind) out = *kind;
    return kind.has_value();
}

bool append_table(kstv_query& q, const kstv_query* other) {
    if (!other) return fail(q, "append: null table");
    if (other->headers.empty()) return fail(q, "append: table has no columns");
    // Appending a handle to itself reads a copy, taken before anything changes.
    std::unique_ptr<kstv_query> self_copy;
    if (other == &q) {
        self_copy = std::make_unique<kstv_query>();
        self_copy->headers = q.headers;
        self_copy->rows = q.rows;
        other = self_copy.get();
    }
    // The step is filled while q is still unchanged and recorded only once the new table is in
    // place.
    QueryStep step;
    step.kind = kKindAppend;
    step.table_text = table_to_csv_text(*other);
    step.table_delimiter = ',';
    step.table_header = 1;

    std::vector<std::string> headers = q.headers;
    std::unordered_map<std::string, size_t> first_column;
    // try_emplace keeps the first position of a name that q repeats, so appended cells under that
    // name go to its first column.
    for (size_t c = 0; c < headers.size(); ++c) first_column.try_emplace(headers[c], c);
    std::vector<size_t> target;
    for (const std::string& name : other->headers) {
        // headers.size() is read before the push, so it is the position the new column is about to
        // take. With q headers {a, b} and other headers {b, c}, target becomes {1, 2} and headers
        // {a, b, c}.
        const auto [it, added] = first_column.try_emplace(name, headers.size());
        if (added) headers.push_back(name);
        target.push_back(it->second);
    }
    std::vector<Row> rows = q.rows;
    rows.reserve(rows.size() + other->rows.size());
    for (const Row& source : other->rows) {
        // The row starts with an empty cell per output column, so columns that other lacks stay
        // empty: in the example above, the source row (5, 6) becomes (empty, 5, 6). Cells beyond
        // other's headers are dropped.
        Row row(headers.size());
        for (size_t c = 0; c < source.size() && c < target.size(); ++c) row[target[c]] = source[c];
        rows.push_back(std::move(row));
    }
    replace_table(q, std::move(headers), std::move(rows));
    record_step(q, step);
    return true;
}

bool merge_join(kstv_query& q, const kstv_query& right, const std::vector<int32_t>& left_keys,
                const std::vector<int32_t>& right_keys, JoinKind kind) {
    // right_keys is indexed by the length of left_keys, so it must be at least as long. The keys
    // are checked first because non_key_columns and unmatched_right_row index with them directly.
    for (size_t p = 0; p < left_keys.size(); ++p) {
        if (!valid_column(q, left_keys[p])) return fail(q, "merge: bad left key");
        if (!valid_column(right, right_keys[p])) return fail(q, "merge: bad right key");
    }
    // Right rows grouped by key, groups in first-seen order.
    std::unordered_map<std::string, size_t> group_of;
    std::vector<std::vector<size_t>> groups;
    std::string key;
    for (size_t r = 0; r < right.rows.size(); ++r) {
        key.clear();
        append_typed_row_key(key, right.rows[r], right_keys);
        // A new key takes the next group number. Right keys k, m, k give the groups {0, 2} and
        // {1}; row numbers ascend within a group, which sets the output order for one left row.
        const auto [it, added] = group_of.try_emplace(key, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(r);
    }
    // -1 marks a left row without a partner. Keeping the group number spares the building pass a
    // second key lookup.
    std::vector<int64_t> left_group(q.rows.size(), -1);
    // This pass only counts, so the size is known before any joined row is built. Left keys 1, 2,
    // 2 against right keys 2, 2, 3 give 4 matched pairs; a left or a right join adds one row for
    // 5, a full join adds both for 6.
    uint64_t out_rows = 0;
    const bool keep_left = kind == JoinKind::Left || kind == JoinKind::Full;
    const bool keep_right = kind == JoinKind::Right || kind == JoinKind::Full;
    std::vector<bool> matched(right.rows.size(), false);
    for (size_t r = 0; r < q.rows.size(); ++r) {
        key.clear();
        append_typed_row_key(key, q.rows[r], left_keys);
        const auto found = group_of.find(key);
        if (found != group_of.end()) {
            left_group[r] = static_cast<int64_t>(found->second);
            out_rows += groups[found->second].size();
            for (size_t m : groups[found->second]) matched[m] = true;
        } else if (keep_left) {
            ++out_rows;
        }
    }
    if (keep_right)
        for (bool m : matched) out_rows += m ? 0 : 1;

    const std::vector<size_t> kept_right = non_key_columns(right.headers.size(), right_keys);
    std::vector<std::string> headers = join_headers(q.headers, right.headers, kept_right);
    // This has to come before reserve and the building loop, which allocate in proportion to
    // out_rows.
    if (!step_result_fits(q, out_rows, headers.size())) return fail(q, "merge: table too large");
    const size_t left_width = q.headers.size();
    std::vector<Row> rows;
    rows.reserve(out_rows);
    // Output follows the left order, each left row running through its group; right rows without a
    // partner come last, in their own order.
    for (size_t r = 0; r < q.rows.size(); ++r) {
        if (left_group[r] >= 0) {
            for (size_t m : groups[static_cast<size_t>(left_group[r])])
                rows.push_back(joined_row(&q.rows[r], left_width, &right.rows[m], kept_right));
        } else if (keep_left) {
            rows.push_back(joined_row(&q.rows[r], left_width, nullptr, kept_right));
        }
    }
    if (keep_right)
        for (size_t m = 0; m < right.rows.size(); ++m)
            if (!matched[m]) rows.push_back(unmatched_right_row(right.rows[m], left_width, left_keys, right_keys, kept_right));
    // right may be q itself, so its rows must stay until the last joined row has been copied out.
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

namespace {

QueryStep merge_step(const kstv_query& right, const std::vector<int32_t>& left_keys,
                     const std::vector<int32_t>& right_keys, const std::string& how) {
    QueryStep step;
    step.kind = kKindMerge;
    // int_a and int_b repeat the first pair, while int_list interleaves all pairs: left keys {0,
    // 2} with right keys {1, 3} are stored as 0, 1, 2, 3. The key lists must not be empty, because
    // front is called on them.
    step.int_a = left_keys.front();
    step.int_b = right_keys.front();
    for (size_t p = 0; p < left_keys.size(); ++p) {
        step.int_list.push_back(left_keys[p]);
        step.int_list.push_back(right_keys[p]);
    }
    step.text_a = how;
    step.table_text = table_to_csv_text(right);
    step.table_delimiter = ',';
    step.table_header = 1;
    return step;
}

}  // namespace

bool merge(kstv_query& q, const kstv_query* right, int32_t left_key, int32_t right_key, const char* how) {
    if (!right) return fail(q, "merge: null right table");
    if (!valid_column(q, left_key)) return fail(q, "merge: bad left key");
    if (!valid_column(*right, right_key)) return fail(q, "merge: bad right key");
    // A null how means an inner join. The lowered word also goes into the step.
    const std::string kind_text = lowered_or(how, "inner");
    JoinKind kind;
    if (!parse_join_kind(kind_text, kind)) return fail(q, std::string("merge: ") + kHowMessage);
    // The step carries the right table as it was before the join (right may be this handle).
    const QueryStep step = merge_step(*right, {left_key}, {right_key}, kind_text);
    // A join refused for its size returns here, so no step is recorded for it.
    if (!merge_join(q, *right, {left_key}, {right_key}, kind)) return false;
    record_step(q, step);
    return true;
}

bool merge_multi(kstv_query& q, const kstv_query* right, const int32_t* left_keys, const int32_t* right_keys,
                 int32_t count, const char* how) {
    if (!right) return fail(q, "merge_multi: null right table");
    if (count < 1 || !left_keys || !right_keys) return fail(q, "merge_multi: no key columns");
    const std::string kind_text = lowered_or(how, "inner");
    JoinKind kind;
    if (!parse_join_kind(kind_text, kind)) return fail(q, std::string("merge_multi: ") + kHowMessage);
    // Both arrays must hold count entries. Copying them with one count gives merge_join the equal
    // lengths it relies on.
    const std::vector<int32_t> lk(left_keys, left_keys + count), rk(right_keys, right_keys + count);
    // Checking ahead of merge_step means a bad key costs no conversion of the right table to text.
    for (size_t p = 0; p < lk.size(); ++p) {
        if (!valid_column(q, lk[p])) return fail(q, "merge: bad left key");
        if (!valid_column(*right, rk[p])) return fail(q, "merge: bad right key");
    }
    const QueryStep step = merge_step(*right, lk, rk, kind_text);
    if (!merge_join(q, *right, lk, rk, kind)) return false;
    record_step(q, step);
    return true;
}

namespace {

// The anti kinds keep the rows of one side that match nothing and output that side's columns
// alone, so merge_fuzzy handles them on a separate path.
enum class FuzzyJoin { Inner, Left, Right, Full, LeftAnti, RightAnti };

std::optional<FuzzyJoin> parse_fuzzy_join(const std::string& text) {
    static constexpr NamedValue<FuzzyJoin> kinds[] = {
        {"inner", FuzzyJoin::Inner},          {"left", FuzzyJoin::Left},           {"right", FuzzyJoin::Right},
        {"full", FuzzyJoin::Full},            {"leftanti", FuzzyJoin::LeftAnti},   {"left_anti", FuzzyJoin::LeftAnti},
        {"left-anti", FuzzyJoin::LeftAnti},   {"rightanti", FuzzyJoin::RightAnti}, {"right_anti", FuzzyJoin::RightAnti},
        {"right-anti", FuzzyJoin::RightAnti}};
    return lookup_word(kinds, text);
}

// Each key sits at its row's index, so rows can be compared by number. A row too short to have the
// column gets the key of an empty text, which keeps the numbering aligned.
std::vector<FuzzyKey> fuzzy_keys(const kstv_query& table, int32_t column) {
    std::vector<FuzzyKey> keys;
    keys.reserve(table.rows.size());
    for (const Row& row : table.rows) {
        const QueryCell* cell = cell_at(row, column);
        keys.push_back(fuzzy_key(cell ? std::string_view(cell->text) : std::string_view()));
    }
    return keys;
}

}  // namespace

bool merge_fuzzy(kstv_query& q, const kstv_query* right, int32_t left_key, int32_t right_key, const char* how,
                 double threshold, const char* aggregate) {
    if (!right) return fail(q, "merge_fuzzy: null right table");
    if (!valid_column(q, left_key)) return fail(q, "merge_fuzzy: bad left key");
    if (!valid_column(*right, right_key)) return fail(q, "merge_fuzzy: bad right key");
    const auto parsed_kind = parse_fuzzy_join(lowered_or(how, "inner"));
    if (!parsed_kind) return fail(q, "merge_fuzzy: how must be 'inner','left','right','full','leftanti' or 'rightanti'");
    const FuzzyJoin kind = *parsed_kind;
    // The negated range test also refuses a NaN, for which both comparisons are false.
    if (!(threshold >= 0 && threshold <= 1)) return fail(q, "merge_fuzzy: threshold must be in [0,1]");
    std::optional<FuzzyAggregate> fold;
    // A null or empty aggregate means no folding: each matching right row gives its own output
    // row.
    if (aggregate && *aggregate) {
        fold = lookup_fuzzy_aggregate(to_lower(aggregate));
        if (!fold) return fail(q, std::string("merge_fuzzy: unknown agg '") + aggregate + "'");
        if (kind == FuzzyJoin::LeftAnti || kind == FuzzyJoin::RightAnti)
            return fail(q, "merge_fuzzy: agg is not valid with an anti-join");
    }
    // Keys are prepared once per row because the loops below may compare each left row with every
    // right row: 1000 by 1000 rows can mean a million calls of matches.
    const std::vector<FuzzyKey> lkeys = fuzzy_keys(q, left_key), rkeys = fuzzy_keys(*right, right_key);
    auto matches = [&](size_t l, size_t r) { return fuzzy_key_match(lkeys[l], rkeys[r], threshold); };

    if (kind == FuzzyJoin::LeftAnti || kind == FuzzyJoin::RightAnti) {
        const bool left_side = kind == FuzzyJoin::LeftAnti;
        const size_t outer = left_side ? q.rows.size() : right->rows.size();
        const size_t inner = left_side ? right->rows.size() : q.rows.size();
        std::vector<Row> rows;
        for (size_t a = 0; a < outer; ++a) {
            bool found = false;
            // The scan ends at the first match. matches takes the left row first whichever side is
            // outer, so the arguments swap for the right anti-join. An empty inner table keeps
            // every outer row.
            for (size_t b = 0; b < inner && !found; ++b) found = left_side ? matches(a, b) : matches(b, a);
            if (!found) rows.push_back(left_side ? q.rows[a] : right->rows[a]);
        }
        std::vector<std::string> headers = left_side ? q.headers : right->headers;
        replace_table(q, std::move(headers), std::move(rows));
        return true;
    }

    const std::vector<int32_t> rk{right_key}, lk{left_key};
    const std::vector<size_t> kept_right = non_key_columns(right->headers.size(), rk);
    std::vector<std::string> headers = join_headers(q.headers, right->headers, kept_right);
    const bool keep_left = kind == FuzzyJoin::Left || kind == FuzzyJoin::Full;
    const bool keep_right = kind == FuzzyJoin::Right || kind == FuzzyJoin::Full;
    const size_t left_width = q.headers.size();
    std::vector<Row> rows;
    std::vector<bool> right_matched(right->rows.size(), false);
    std::vector<size_t> found;
    uint64_t out_rows = 0;
    for (size_t l = 0; l < q.rows.size(); ++l) {
        found.clear();
        for (size_t r = 0; r < right->rows.size(); ++r)
            if (matches(l, r)) {
                found.push_back(r);
                right_matched[r] = true;
            }
        // A left row with three matches adds 3 rows, or 1 when fold is set; one without matches
        // adds 1 only if left rows are kept. The limit is tested before this row's output is
        // built, so a join that grows too far here stops early.
        out_rows += found.empty() ? (keep_left ? 1 : 0) : (fold ? 1 : found.size());
        if (!step_result_fits(q, out_rows, headers.size())) return fail(q, "merge_fuzzy: table too large");
        if (found.empty()) {
            if (keep_left) rows.push_back(joined_row(&q.rows[l], left_width, nullptr, kept_right));
        } else if (!fold) {
            for (size_t r : found) rows.push_back(joined_row(&q.rows[l], left_width, &right->rows[r], kept_right));
        } else {
            Row row = joined_row(&q.rows[l], left_width, nullptr, kept_right);
            std::vector<const QueryCell*> column_cells;
            // Stands in for a cell missing from a short right row, so each column gives the fold
            // one entry per matching row.
            static const QueryCell empty;
            for (size_t k = 0; k < kept_right.size(); ++k) {
                column_cells.clear();
                for (size_t r : found) {
                    const QueryCell* cell = cell_at(right->rows[r], static_cast<int32_t>(kept_right[k]));
                    column_cells.push_back(cell ? cell : &empty);
                }
                // Kept right columns start at left_width in the order join_headers gave them, and
                // each is folded separately over the same matching rows.
                row[left_width + k] = reduce_fuzzy_aggregate(*fold, column_cells);
            }
            rows.push_back(std::move(row));
        }
    }
    // This must follow the left loop, since a right row is known to be unmatched only after every
    // left row has been compared with it.
    if (keep_right)
        for (size_t r = 0; r < right->rows.size(); ++r)
            if (!right_matched[r]) rows.push_back(unmatched_right_row(right->rows[r], left_width, lk, rk, kept_right));
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

}  // namespace kestova::query
