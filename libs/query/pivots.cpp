// Keys and attributes are looked up through hash indexes and kept in first-appearance order.
#include "pivots.hpp"

#include <string>
#include <unordered_map>

#include "aggregates.hpp"
#include "number_summary.hpp"
#include "numbers.hpp"
#include "row_keys.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

// These numbers go into QueryStep::kind when a pivot is recorded. Each of the three exports has
// its own kind, so a recorded step tells which of them produced it.
constexpr int32_t kKindPivot = 16;
constexpr int32_t kKindPivotAgg = 28;
constexpr int32_t kKindPivotAdv = 32;

// Distinct texts in first-appearance order, each with its position.
class FirstSeen {
public:
    // Looks the text up and adds it in one call, so a repeated text costs one lookup and gets its
    // earlier position back. texts_ grows exactly when the index does, which keeps
    // texts_[position] equal to the text; run_pivot uses these positions to address its grid.
    size_t position(const std::string& text) {
        const auto [at, added] = index_.find_or_add(text);
        if (added) texts_.push_back(text);
        return at;
    }
    // Not const, because run_pivot moves the attribute texts out into the headers. The strings are
    // spent after that, though the vector keeps its size.
    std::vector<std::string>& texts() { return texts_; }

private:
    FirstSeenIndex index_;
    std::vector<std::string> texts_;
};

// rows counts every cell fed in, numbers takes the numeric ones, so a count and a sum over the
// same cells can rest on different totals.
struct SumAccumulator {
    int32_t rows = 0;
    NumberSummary numbers;
};

enum class SimpleAggregate { Count, Sum, Avg, Min, Max };

// The common pass: checks, the key and attribute lists, one accumulator per output cell fed by
// `feed`, the output table from `result`, and the step.
template <class Accumulator, class Feed, class Result>
bool run_pivot(kstv_query& q, const char* name, int32_t kind, int32_t key, int32_t attribute, int32_t value,
               const std::string& aggregate, Feed feed, Result result) {
    const std::string prefix = name;
    FirstSeen keys, attributes;
    // The first pass stores one (key, attribute) pair per row, so the second pass needs no lookup.
    // Rows (a,x), (b,y), (a,y) give (0,0), (1,1), (0,1): a grid of two keys by two attributes.
    std::vector<std::pair<size_t, size_t>> positions;
    positions.reserve(q.rows.size());
    for (const Row& row : q.rows)
        positions.emplace_back(keys.position(cell_or_empty(row, key).text), attributes.position(cell_or_empty(row, attribute).text));
    const size_t width = attributes.texts().size();
    // The check comes before the grid is allocated, since many distinct keys times many distinct
    // attributes can far exceed the input. The added 1 is the key column in front of the attribute
    // columns.
    if (!step_result_fits(q, keys.texts().size(), width + 1)) return fail(q, prefix + ": table too large");
    // A key and attribute pair that no row has keeps its default-built accumulator, and result
    // must turn that into a cell too.
    std::vector<std::vector<Accumulator>> grid(keys.texts().size(), std::vector<Accumulator>(width));
    for (size_t r = 0; r < q.rows.size(); ++r)
        feed(grid[positions[r].first][positions[r].second], cell_or_empty(q.rows[r], value));

    std::vector<std::string> headers{q.headers[static_cast<size_t>(key)]};
    // The grid already holds its width, so the attribute texts can be moved instead of copied.
    // Column 0 keeps the key's header, and attribute i lands in column i + 1, the same order in
    // which the rows are filled below.
    for (std::string& a : attributes.texts()) headers.push_back(std::move(a));
    std::vector<Row> rows;
    rows.reserve(grid.size());
    for (size_t k = 0; k < grid.size(); ++k) {
        Row row;
        row.reserve(width + 1);
        row.push_back(make_cell(keys.texts()[k]));
        // result gets a mutable reference, which lets pivot move the cell out; each accumulator is
        // read once.
        for (Accumulator& acc : grid[k]) row.push_back(result(acc));
        rows.push_back(std::move(row));
    }
    // Up to here the old table is intact, so an exception while building leaves it as it was. The
    // key's header had to be copied earlier, because the old headers go away with this call.
    replace_table(q, std::move(headers), std::move(rows));
    QueryStep step;
    step.kind = kind;
    // The three indexes refer to the table as it was before the pivot. The aggregate is stored in
    // lower case, or empty for the plain pivot.
    step.int_a = key;
    step.int_b = attribute;
    step.int_c = value;
    step.text_a = aggregate;
    record_step(q, step);
    return true;
}

// Must pass before run_pivot, which uses key to index q.headers without a test of its own. The
// value column may be the same as the key or the attribute; only key and attribute must differ.
bool check_columns(kstv_query& q, const char* name, int32_t key, int32_t attribute, int32_t value) {
    const std::string prefix = name;
    if (!valid_column(q, key) || !valid_column(q, attribute) || !valid_column(q, value))
        return fail(q, prefix + ": bad column");
    if (key == attribute) return fail(q, prefix + ": attribute and key are the same column");
    return true;
}

}  // namespace

// Where several rows share a key and attribute, the last one wins, even if its text is empty:
// values 5, then 7, leave 7. The cell is rebuilt from the text alone.
bool pivot(kstv_query& q, int32_t key, int32_t attribute, int32_t value) {
    if (!check_columns(q, "pivot", key, attribute, value)) return false;
    return run_pivot<QueryCell>(
        q, "pivot", kKindPivot, key, attribute, value, "",
        [](QueryCell& acc, const QueryCell& cell) { acc = make_cell(cell.text); },
        [](QueryCell& acc) { return std::move(acc); });
}

bool pivot_agg(kstv_query& q, int32_t key, int32_t attribute, int32_t value, const char* aggregate) {
    if (!check_columns(q, "pivot_agg", key, attribute, value)) return false;
    if (!aggregate) return fail(q, "pivot_agg: bad args");
    // Matching ignores case, so "SUM" and "sum" are the same and are recorded alike. The failure
    // message quotes the caller's own spelling.
    const std::string lowered = to_lower(aggregate);
    static constexpr NamedValue<SimpleAggregate> names[] = {{"count", SimpleAggregate::Count}, {"sum", SimpleAggregate::Sum},
                                                            {"avg", SimpleAggregate::Avg},     {"min", SimpleAggregate::Min},
                                                            {"max", SimpleAggregate::Max}};
    const auto which = lookup_word(names, lowered);
    if (!which) return fail(q, std::string("pivot_agg: unknown agg '") + aggregate + "'");
    const SimpleAggregate agg = *which;
    return run_pivot<SumAccumulator>(
        q, "pivot_agg", kKindPivotAgg, key, attribute, value, lowered,
        [](SumAccumulator& acc, const QueryCell& cell) {
            ++acc.rows;
            if (cell.is_number) acc.numbers.add(cell.number);
        },
        [agg](SumAccumulator& acc) -> QueryCell {
            // The count includes cells that are not numbers: "5", "x", "7" count 3, while their
            // sum is 12 and their average 6. A combination with no rows gives an empty cell, not
            // 0.
            if (agg == SimpleAggregate::Count) return acc.rows > 0 ? number_cell(acc.rows) : QueryCell{};
            // With no numbers there is nothing to take a minimum or mean of, so the cell stays
            // empty, and a sum is left empty instead of 0.
            if (acc.numbers.count() == 0) return QueryCell{};
            switch (agg) {
                case SimpleAggregate::Sum: return number_cell(acc.numbers.sum());
                case SimpleAggregate::Avg: return number_cell(acc.numbers.mean());
                case SimpleAggregate::Min: return number_cell(acc.numbers.min());
                default: return number_cell(acc.numbers.max());
            }
        });
}

bool pivot_adv(kstv_query& q, int32_t key, int32_t attribute, int32_t value, const char* aggregate) {
    if (!check_columns(q, "pivot_adv", key, attribute, value)) return false;
    if (!aggregate) return fail(q, "pivot_adv: bad args");
    const std::string lowered = to_lower(aggregate);
    const auto which = lookup_pivot_aggregate(lowered);
    if (!which) return fail(q, std::string("pivot_adv: unknown agg '") + aggregate + "'");
    const PivotAggregate agg = *which;
    return run_pivot<PivotAccumulator>(
        q, "pivot_adv", kKindPivotAdv, key, attribute, value, lowered,
        [agg](PivotAccumulator& acc, const QueryCell& cell) {
            // Only the distinct count needs the texts kept.
            if (agg == PivotAggregate::DistinctCount) {
                pivot_accumulate(acc, cell);
                return;
            }
            // For the other aggregates the accumulator is filled by hand: the count takes every
            // cell, the number list the numeric ones, and the last text is kept for None alone,
            // which saves a string copy per row elsewhere.
            ++acc.count;
            acc.has_value = true;
            if (agg == PivotAggregate::None) acc.last = cell.text;
            if (cell.is_number) acc.numbers.push_back(cell.number);
        },
        [agg](PivotAccumulator& acc) { return reduce_pivot_aggregate(agg, &acc); });
}

}  // namespace kestova::query
