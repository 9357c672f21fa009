// Groups are found through a hash index of their keys and kept in the order their keys first
// appear.
#include "grouping.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "delimited.hpp"
#include "number_summary.hpp"
#include "numbers.hpp"
#include "row_keys.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

constexpr int32_t kKindGroupBy = 8;
constexpr int32_t kKindGroupNested = 1020;

// One checked aggregate request. It holds its own copies of the names, so group_nested can still
// write its step from it after the table has been replaced.
struct AggregateSpec {
    int32_t column;
    GroupAggregate aggregate;
    std::string lowered_name;
    std::string header;
};

// The running state of one aggregate of one group; it keeps only what its aggregate needs.
struct AggregateState {
    // Counts every row added, whether its cell is a number, text or empty; the summary below sees
    // numeric cells only.
    int32_t row_count = 0;
    NumberSummary summary;
    std::vector<double> numbers;  // median and standard deviation
    // A flag of its own, because the first cell's text may itself be empty.
    bool has_first = false;
    std::string first_text, last_text;
    std::unordered_set<std::string> distinct;

    void add(GroupAggregate aggregate, const QueryCell& cell) {
        ++row_count;
        if (cell.is_number) {
            summary.add(cell.number);
            if (aggregate == GroupAggregate::Median || aggregate == GroupAggregate::StdDev) numbers.push_back(cell.number);
        }
        if (aggregate == GroupAggregate::First || aggregate == GroupAggregate::Last) {
            if (!has_first) first_text = cell.text;
            has_first = true;
            last_text = cell.text;
        }
        // Values are told apart by their exact text: 1 and 1.0 are two, and empty cells together
        // count as one.
        if (aggregate == GroupAggregate::DistinctCount) distinct.insert(cell.text);
    }
};

// Turns a finished state into its output cell. The state is not const because the median sorts the
// numbers in place, so call this once all rows have been added.
QueryCell reduce_aggregate(GroupAggregate aggregate, AggregateState& s) {
    switch (aggregate) {
        case GroupAggregate::Count: return number_cell(s.row_count);
        case GroupAggregate::First: return s.has_first ? make_cell(s.first_text) : QueryCell{};
        case GroupAggregate::Last: return s.has_first ? make_cell(s.last_text) : QueryCell{};
        case GroupAggregate::DistinctCount: return number_cell(static_cast<double>(s.distinct.size()));
        default: break;
    }
    // From here on the aggregates need numbers. A group without a numeric cell gets an empty cell,
    // so its sum is empty and not 0.
    if (s.summary.count() == 0) return QueryCell{};
    switch (aggregate) {
        case GroupAggregate::Sum: return number_cell(s.summary.sum());
        case GroupAggregate::Average: return number_cell(s.summary.mean());
        case GroupAggregate::Min: return number_cell(s.summary.min());
        case GroupAggregate::Max: return number_cell(s.summary.max());
        case GroupAggregate::Median: {
            std::sort(s.numbers.begin(), s.numbers.end());
            const size_t k = s.numbers.size();
            // An odd count takes the middle value; an even one averages the middle two: 1, 2, 3, 4
            // has k = 4 and gives (2 + 3) / 2 = 2.5.
            return number_cell(k % 2 ? s.numbers[k / 2] : (s.numbers[k / 2 - 1] + s.numbers[k / 2]) / 2);
        }
        case GroupAggregate::StdDev: {
            // The divisor below is the count less one, so a single number has no deviation and
            // gives an empty cell.
            if (s.numbers.size() < 2) return QueryCell{};
            const double mean = s.summary.mean();
            NumberSummary squares;
            for (double x : s.numbers) squares.add((x - mean) * (x - mean));
            // The sample form: for 2, 4, 6 the mean is 4, the squares add up to 8, 8 / 2 is 4 and
            // the result is 2.
            return number_cell(std::sqrt(squares.sum() / static_cast<double>(s.numbers.size() - 1)));
        }
        default: return QueryCell{};
    }
}

// One output row in the making. The states run parallel to the specs, and rows is filled only when
// build_groups is told to keep row numbers.
struct Group {
    Row key_cells;
    int32_t row_count = 0;
    std::vector<AggregateState> states;
    std::vector<size_t> rows;
};

// Checks the aggregates (`prefix` names the export in messages) and builds their specs.
bool aggregate_specs(kstv_query& q, const char* prefix, const int32_t* columns, const char* const* names,
                     int32_t count, std::vector<AggregateSpec>& out) {
    const std::string p = prefix;
    for (int32_t i = 0; i < count; ++i) {
        // The column is checked first because the header lookup at the end of the loop indexes
        // with it unchecked. On failure the specs gathered so far stay in the output, so callers
        // must drop them.
        if (!valid_column(q, columns[i])) return fail(q, p + ": bad aggregate column");
        if (!names[i]) return fail(q, p + ": null aggregate");
        const std::string lowered = to_lower(names[i]);
        const auto aggregate = parse_aggregate_name(lowered);
        if (!aggregate) return fail(q, p + ": unknown agg '" + names[i] + "'");
        out.push_back({columns[i], *aggregate, lowered, q.headers[static_cast<size_t>(columns[i])]});
    }
    return true;
}

// A null or empty output name means the default. The default uses the spelling the caller asked
// for, so avg and mean over Price give avg_of_Price and mean_of_Price though both compute the
// average.
std::string aggregate_header(const AggregateSpec& spec, const char* const* output_names, size_t i) {
    if (output_names && output_names[i] && *output_names[i]) return output_names[i];
    if (spec.aggregate == GroupAggregate::Count) return "count";
    return spec.lowered_name + "_of_" + spec.header;
}

// Makes one pass over the rows, feeding each into the group of its key. Afterwards the groups
// stand in first-seen order, each with one state per spec.
std::vector<Group> build_groups(const kstv_query& q, const std::vector<int32_t>& keys,
                                const std::vector<AggregateSpec>& specs, bool keep_rows) {
    FirstSeenIndex index;
    std::vector<Group> groups;
    std::string key;
    for (size_t r = 0; r < q.rows.size(); ++r) {
        const Row& row = q.rows[r];
        key.clear();
        append_row_key_texts(key, row, keys);
        // The index hands out positions in the order keys are added, and a group is appended for
        // each new key, so g is also the position in groups. Skipping an append would shift every
        // later group.
        const auto [g, added] = index.find_or_add(key);
        if (added) {
            groups.emplace_back();
            // The key cells come from the first row of the group; later rows match it by key text
            // and do not change them.
            for (int32_t c : keys) groups.back().key_cells.push_back(cell_or_empty(row, c));
            groups.back().states.resize(specs.size());
        }
        // Taken only after the append above, which may move the groups and would leave an earlier
        // reference dangling.
        Group& group = groups[g];
        ++group.row_count;
        for (size_t a = 0; a < specs.size(); ++a) group.states[a].add(specs[a].aggregate, cell_or_empty(row, specs[a].column));
        if (keep_rows) group.rows.push_back(r);
    }
    return groups;
}

// The group's rows under the table's headers, as comma-separated text.
std::string nested_table_text(const kstv_query& q, const std::vector<size_t>& rows) {
    std::string out;
    // Writes one line from a function that maps a column index to its text, so the header and the
    // data rows are formatted the same way.
    auto line = [&](auto field_of) {
        for (size_t c = 0; c < q.headers.size(); ++c) {
            if (c) out.push_back(',');
            append_csv_field(out, field_of(c), false);
        }
        out.push_back('\n');
    };
    line([&](size_t c) -> const std::string& { return q.headers[c]; });
    // cell_or_empty fills in for rows shorter than the headers, so each line has as many fields as
    // the header line. The spelled-out return type avoids copying every field.
    for (size_t r : rows) line([&](size_t c) -> const std::string& { return cell_or_empty(q.rows[r], static_cast<int32_t>(c)).text; });
    return out;
}

}  // namespace

// Expects lower-case input; the caller folds the case. Several spellings map to one aggregate, and
// callers keep the spelling because default headers and recorded steps use it.
std::optional<GroupAggregate> parse_aggregate_name(const std::string& lowered) {
    static constexpr NamedValue<GroupAggregate> names[] = {{"sum", GroupAggregate::Sum},         {"count", GroupAggregate::Count},
                 {"avg", GroupAggregate::Average},     {"average", GroupAggregate::Average},
                 {"mean", GroupAggregate::Average},    {"min", GroupAggregate::Min},
                 {"max", GroupAggregate::Max},         {"median", GroupAggregate::Median},
                 {"stddev", GroupAggregate::StdDev},   {"std", GroupAggregate::StdDev},
                 {"stdev", GroupAggregate::StdDev},    {"first", GroupAggregate::First},
                 {"last", GroupAggregate::Last},       {"distinctcount", GroupAggregate::DistinctCount},
                 {"countdistinct", GroupAggregate::DistinctCount}};
    return lookup_word(names, lowered);
}

bool group_by(kstv_query& q, int32_t key_column, int32_t value_column, const char* aggregate) {
    if (!valid_column(q, key_column) || !valid_column(q, value_column) || !aggregate)
        return fail(q, "group_by: bad args");
    const std::string lowered = to_lower(aggregate);
    // Narrower than parse_aggregate_name: average, median and the other names it knows are refused
    // here.
    static const char* const kAllowed[] = {"count", "sum", "avg", "min", "max"};
    if (std::none_of(std::begin(kAllowed), std::end(kAllowed), [&](const char* a) { return lowered == a; }))
        return fail(q, std::string("group_by: unknown agg '") + aggregate + "'");
    struct Entry {
        std::string key;
        int32_t rows = 0;
        NumberSummary numbers;
    };
    FirstSeenIndex index;
    std::vector<Entry> groups;
    for (const Row& row : q.rows) {
        // Refers into the table's own row, which is valid because the table stays untouched until
        // replace_table below.
        const std::string& key = cell_or_empty(row, key_column).text;
        const auto [g, added] = index.find_or_add(key);
        // Keeps groups in step with the index, so g from find_or_add is also the position of the
        // entry.
        if (added) groups.push_back(Entry{key, 0, {}});
        Entry& e = groups[g];
        ++e.rows;
        const QueryCell& value = cell_or_empty(row, value_column);
        // Text values are left out of the numbers but still counted as rows, so count and avg can
        // rest on different totals.
        if (value.is_number) e.numbers.add(value.number);
    }
    std::vector<std::string> headers{q.headers[static_cast<size_t>(key_column)],
                                     lowered == "count" ? "count" : lowered + "_of_" + q.headers[static_cast<size_t>(value_column)]};
    std::vector<Row> rows;
    rows.reserve(groups.size());
    for (Entry& e : groups) {
        // Stays an empty cell when the aggregate needs numbers and the group has none.
        QueryCell result;
        if (lowered == "count") result = number_cell(e.rows);
        else if (e.numbers.count() > 0)
            result = number_cell(lowered == "sum" ? e.numbers.sum() : lowered == "avg" ? e.numbers.mean()
                                                  : lowered == "min" ? e.numbers.min() : e.numbers.max());
        rows.push_back({make_cell(std::move(e.key)), std::move(result)});
    }
    // Comes after the headers and rows are complete, since both are built from the old table.
    replace_table(q, std::move(headers), std::move(rows));
    QueryStep step;
    step.kind = kKindGroupBy;
    // The column numbers refer to the table as it was before grouping, so the step fits only a
    // table with that layout.
    step.int_a = key_column;
    step.int_b = value_column;
    step.text_a = lowered;
    record_step(q, step);
    return true;
}

// Checks every argument before building anything, so a refused call leaves the rows and headers as
// they were. Output columns are the keys in the order given, then one column per aggregate.
bool group_by_multi(kstv_query& q, const int32_t* keys, int32_t key_count, const int32_t* value_columns,
                    const char* const* aggregates, const char* const* output_names, int32_t aggregate_count) {
    if (!keys || key_count < 1) return fail(q, "group_by_multi: no key columns");
    if (!value_columns || !aggregates || aggregate_count < 1) return fail(q, "group_by_multi: no aggregates");
    const std::vector<int32_t> key_list(keys, keys + key_count);
    for (int32_t c : key_list)
        if (!valid_column(q, c)) return fail(q, "group_by_multi: bad key column");
    std::vector<AggregateSpec> specs;
    if (!aggregate_specs(q, "group_by_multi", value_columns, aggregates, aggregate_count, specs)) return false;
    std::vector<std::string> headers;
    for (int32_t c : key_list) headers.push_back(q.headers[static_cast<size_t>(c)]);
    // Each name is chosen against the headers gathered so far, keys included, so the order of
    // these calls decides which of two equal names is kept as it is.
    for (size_t a = 0; a < specs.size(); ++a) headers.push_back(unique_column_name(headers, aggregate_header(specs[a], output_names, a)));
    std::vector<Group> groups = build_groups(q, key_list, specs, false);
    std::vector<Row> rows;
    rows.reserve(groups.size());
    for (Group& g : groups) {
        // The key cells become the start of the output row; the aggregate cells must follow in
        // spec order to line up with the headers.
        Row row = std::move(g.key_cells);
        for (size_t a = 0; a < specs.size(); ++a) row.push_back(reduce_aggregate(specs[a].aggregate, g.states[a]));
        rows.push_back(std::move(row));
    }
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

// Groups like group_by_multi, but can also add a row count and a column holding each group's rows
// as text. A null count_name or rows_name leaves that column out, while an empty one asks for it
// under its default name.
bool group_nested(kstv_query& q, const int32_t* keys, int32_t key_count, const char* count_name,
                  const int32_t* value_columns, const char* const* aggregates, const char* const* output_names,
                  int32_t aggregate_count, const char* rows_name) {
    if (!keys || key_count < 1) return fail(q, "group_nested: no key columns");
    const std::vector<int32_t> key_list(keys, keys + key_count);
    for (int32_t c : key_list)
        if (!valid_column(q, c)) return fail(q, "group_nested: bad key column");
    const bool with_aggregates = value_columns && aggregates && aggregate_count >= 1;
    // Any one of the three outputs is enough. The next check still refuses a positive aggregate
    // count whose arrays are missing, even when a count or rows column was asked for.
    if (!count_name && !rows_name && !with_aggregates) return fail(q, "group_nested: no output requested");
    if (aggregate_count >= 1 && !with_aggregates) return fail(q, "group_nested: no aggregates");
    std::vector<AggregateSpec> specs;
    if (with_aggregates && !aggregate_specs(q, "group_nested", value_columns, aggregates, aggregate_count, specs))
        return false;
    // The step keeps the output names in one field split at 0x1F.
    if (output_names)
        for (size_t a = 0; a < specs.size(); ++a)
            if (output_names[a] && std::strchr(output_names[a], '\x1F'))
                return fail(q, "group_nested: name may not contain 0x1F");

    std::vector<std::string> headers;
    for (int32_t c : key_list) headers.push_back(q.headers[static_cast<size_t>(c)]);
    if (count_name) headers.push_back(unique_column_name(headers, *count_name ? count_name : "count"));
    for (size_t a = 0; a < specs.size(); ++a) headers.push_back(unique_column_name(headers, aggregate_header(specs[a], output_names, a)));
    if (rows_name) headers.push_back(unique_column_name(headers, *rows_name ? rows_name : "AllRows"));

    // Row numbers are collected only when the nested column needs them.
    std::vector<Group> groups = build_groups(q, key_list, specs, rows_name != nullptr);
    std::vector<Row> rows;
    rows.reserve(groups.size());
    for (Group& g : groups) {
        Row row = std::move(g.key_cells);
        if (count_name) row.push_back(number_cell(g.row_count));
        for (size_t a = 0; a < specs.size(); ++a) row.push_back(reduce_aggregate(specs[a].aggregate, g.states[a]));
        // Reads the original rows by number, so it has to run before replace_table.
        if (rows_name) row.push_back(text_cell(nested_table_text(q, g.rows)));
        rows.push_back(std::move(row));
    }
    replace_table(q, std::move(headers), std::move(rows));

    QueryStep step;
    step.kind = kKindGroupNested;
    // Layout: key count, keys, aggregate count, aggregate columns. Keys 0 and 2 with one aggregate
    // over column 3 give {2, 0, 2, 1, 3}. replay_group_nested reads the same order, so change both
    // together.
    step.int_list.push_back(key_count);
    step.int_list.insert(step.int_list.end(), key_list.begin(), key_list.end());
    step.int_list.push_back(static_cast<int32_t>(specs.size()));
    for (const AggregateSpec& s : specs) step.int_list.push_back(s.column);
    // The bits record which columns were asked for, because the texts below are empty both for an
    // absent column and for one with its default name.
    step.int_c = (count_name ? 1 : 0) | (rows_name ? 2 : 0);
    step.text_a = count_name ? count_name : "";
    step.text_b = rows_name ? rows_name : "";
    for (size_t a = 0; a < specs.size(); ++a) {
        // A separator goes in front of every piece but the first, which keeps the names and the
        // output names aligned by position.
        if (a) step.text_c.push_back('\x1F'), step.text_d.push_back('\x1F');
        step.text_c += specs[a].lowered_name;
        const bool named = output_names && output_names[a];
        // The leading digit tells a given name from none: Total is stored as 1Total, a missing
        // name as 0, and an empty name as a bare 1.
        step.text_d += named ? std::string("1") + output_names[a] : "0";
    }
    record_step(q, step);
    return true;
}

// Rebuilds the arguments of group_nested from a recorded step and calls it, so the columns and
// names are checked again against the present table and a new step is recorded.
bool replay_group_nested(kstv_query& q, const QueryStep& s) {
    const std::vector<int32_t>& ints = s.int_list;
    // The sums are taken in 64 bits: crafted counts near the int32 limit must not wrap.
    const int64_t size = static_cast<int64_t>(ints.size());
    if (ints.empty()) return fail(q, "group_nested: bad spec");
    const int64_t k = ints[0];
    // There must be room for the key count, k keys and the aggregate count before the latter is
    // read at k + 1. With {2, 0, 2, 1, 3}, k is 2, m is read at index 3 and the columns start at
    // index 4.
    if (k < 1 || size < k + 2) return fail(q, "group_nested: bad spec");
    const int64_t m = ints[static_cast<size_t>(k + 1)];
    if (m < 0 || size < k + m + 2) return fail(q, "group_nested: bad spec");
    const std::vector<int32_t> keys(ints.begin() + 1, ints.begin() + 1 + k);
    const std::vector<int32_t> columns(ints.begin() + k + 2, ints.begin() + k + 2 + m);
    auto pieces = [m](const std::string& text) {
        std::vector<std::string> out;
        // With no aggregates an empty text means no pieces; with one aggregate it still goes to
        // the split as a piece that may be empty.
        if (text.empty() && m == 0) return out;
        return split_on_delimiter(text, "\x1F");
    };
    const std::vector<std::string> names = pieces(s.text_c), outputs = pieces(s.text_d);
    std::vector<std::string> aggregate_names(static_cast<size_t>(m));
    std::vector<std::string> output_texts(static_cast<size_t>(m));
    // These pointers refer into the two string vectors above, which are sized up front and must
    // not grow or change once c_str() has been taken.
    std::vector<const char*> aggregate_ptrs(static_cast<size_t>(m)), output_ptrs(static_cast<size_t>(m), nullptr);
    for (size_t j = 0; j < static_cast<size_t>(m); ++j) {
        // A missing piece leaves the name empty, which aggregate_specs refuses as unknown, so a
        // step with too few names fails instead of being filled in.
        if (j < names.size()) aggregate_names[j] = names[j];
        aggregate_ptrs[j] = aggregate_names[j].c_str();
        // Only a leading 1 sets a pointer; anything else leaves it null, and the default header is
        // used.
        if (j < outputs.size() && !outputs[j].empty() && outputs[j][0] == '1') {
            output_texts[j] = outputs[j].substr(1);
            output_ptrs[j] = output_texts[j].c_str();
        }
    }
    // Restores the difference between no column (null) and a default name (empty text) from the
    // flag bits.
    const char* count_name = (s.int_c & 1) ? s.text_a.c_str() : nullptr;
    const char* rows_name = (s.int_c & 2) ? s.text_b.c_str() : nullptr;
    // Null arrays and a count of 0 tell group_nested that no aggregates were asked for, so the
    // count or rows column alone must justify the call.
    if (m == 0)
        return group_nested(q, keys.data(), static_cast<int32_t>(k), count_name, nullptr, nullptr, nullptr, 0, rows_name);
    return group_nested(q, keys.data(), static_cast<int32_t>(k), count_name, columns.data(), aggregate_ptrs.data(),
                        output_ptrs.data(), static_cast<int32_t>(m), rows_name);
}

}  // namespace kestova::query
