/*
 * Reduces a group of cells to one cell, for the pivot and for the fuzzy merge. The pivot feeds
 * cells one by one into an accumulator that keeps enough for whichever aggregate is asked for at
 * the end, while the fuzzy side gets its matches as one list. In both, results that need no
 * numbers are settled first; the rest use only cells marked as numbers and give the empty cell,
 * not 0, when there are none.
 */
#include "aggregates.hpp"

#include <algorithm>
#include <unordered_set>

#include "number_summary.hpp"
#include "numbers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

// Entries have to be lower case, because callers lower-case a name before the lookup.
constexpr NamedValue<PivotAggregate> kPivotNames[] = {
    {"none", PivotAggregate::None},       {"dontaggregate", PivotAggregate::None},
    {"dont_aggregate", PivotAggregate::None}, {"sum", PivotAggregate::Sum},
    {"count", PivotAggregate::Count},     {"avg", PivotAggregate::Average},
    {"average", PivotAggregate::Average}, {"mean", PivotAggregate::Average},
    {"min", PivotAggregate::Min},         {"max", PivotAggregate::Max},
    {"median", PivotAggregate::Median},   {"distinctcount", PivotAggregate::DistinctCount},
    {"countdistinct", PivotAggregate::DistinctCount},
};

// Kept apart from the pivot's names: median and distinct counts are unknown here, while first,
// last and concat are unknown there.
constexpr NamedValue<FuzzyAggregate> kFuzzyNames[] = {
    {"first", FuzzyAggregate::First}, {"last", FuzzyAggregate::Last},      {"count", FuzzyAggregate::Count},
    {"sum", FuzzyAggregate::Sum},     {"avg", FuzzyAggregate::Average},    {"average", FuzzyAggregate::Average},
    {"mean", FuzzyAggregate::Average}, {"min", FuzzyAggregate::Min},       {"max", FuzzyAggregate::Max},
    {"concat", FuzzyAggregate::Concat}, {"join", FuzzyAggregate::Concat},
};

}  // namespace

std::optional<PivotAggregate> lookup_pivot_aggregate(std::string_view name) { return lookup_word(kPivotNames, name); }
std::optional<FuzzyAggregate> lookup_fuzzy_aggregate(std::string_view name) { return lookup_word(kFuzzyNames, name); }

// The vector must not be empty, and the caller's order is lost. 4, 1, 3, 2 gives (2 + 3) / 2 =
// 2.5.
double median_of(std::vector<double>& numbers) {
    std::sort(numbers.begin(), numbers.end());
    const size_t n = numbers.size();
    return n % 2 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) / 2;
}

void pivot_accumulate(PivotAccumulator& acc, const QueryCell& cell) {
    ++acc.count;
    acc.has_value = true;
    acc.last = cell.text;
    // A cell without a number still counts for the other fields: "3", "x" and "5" give a count of
    // 3 but a mean of 4.
    if (cell.is_number) acc.numbers.push_back(cell.number);
    // Distinct goes by text, so equal numbers written differently count separately.
    acc.distinct.insert(cell.text);
}

QueryCell reduce_pivot_aggregate(PivotAggregate aggregate, const PivotAccumulator* acc) {
    if (!acc || !acc->has_value) return QueryCell{};
    const std::vector<double>& n = acc->numbers;
    switch (aggregate) {
        // Without an aggregate the last cell fed wins.
        case PivotAggregate::None: return make_cell(acc->last);
        case PivotAggregate::Count: return number_cell(acc->count);
        case PivotAggregate::DistinctCount: return number_cell(static_cast<double>(acc->distinct.size()));
        default: break;
    }
    if (n.empty()) return QueryCell{};
    NumberSummary summary;
    for (double x : n) summary.add(x);
    switch (aggregate) {
        case PivotAggregate::Sum: return number_cell(summary.sum());
        case PivotAggregate::Average: return number_cell(summary.mean());
        case PivotAggregate::Min: return number_cell(summary.min());
        case PivotAggregate::Max: return number_cell(summary.max());
        case PivotAggregate::Median: {
            // median_of sorts in place and the accumulator is const, so it gets a copy.
            std::vector<double> copy = n;
            return number_cell(median_of(copy));
        }
        default: return QueryCell{};
    }
}

QueryCell reduce_fuzzy_aggregate(FuzzyAggregate aggregate, const std::vector<const QueryCell*>& cells) {
    switch (aggregate) {
        case FuzzyAggregate::First: return cells.empty() ? QueryCell{} : *cells.front();
        case FuzzyAggregate::Last: return cells.empty() ? QueryCell{} : *cells.back();
        // No matches give the number 0 here, unlike First and Last, which give the empty cell.
        case FuzzyAggregate::Count: return number_cell(static_cast<double>(cells.size()));
        case FuzzyAggregate::Concat: {
            std::string joined;
            for (size_t i = 0; i < cells.size(); ++i) {
                // Empty texts keep their place: "a", "" and "b" give "a, , b".
                if (i) joined += ", ";
                joined += cells[i]->text;
            }
            return make_cell(std::move(joined));
        }
        default: break;
    }
    NumberSummary summary;
    for (const QueryCell* c : cells)
        if (c->is_number) summary.add(c->number);
    if (summary.count() == 0) return QueryCell{};
    switch (aggregate) {
        case FuzzyAggregate::Sum: return number_cell(summary.sum());
        case FuzzyAggregate::Average: return number_cell(summary.mean());
        case FuzzyAggregate::Min: return number_cell(summary.min());
        case FuzzyAggregate::Max: return number_cell(summary.max());
        default: return QueryCell{};
    }
}

}  // namespace kestova::query
