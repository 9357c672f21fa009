// Speed of the query steps, each figure a ratio against a baseline measured in the same run:
//   1. at 1M rows and 10k keys, merge, group by, pivot and dedupe against a plain C++ loop over an
//      unordered_map doing the same work (same output table);
//   2. sort against std::stable_sort of the same rows;
//   3. replaying 30 recorded steps against calling the same exports directly;
//   4. a fuzzy merge of 5k x 5k keys of about 20 bytes against the plain full edit-distance loop
//      (same matches), which the bounded distance should beat.
#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fuzzy.hpp"
#include "grouping.hpp"
#include "merges.hpp"
#include "numbers.hpp"
#include "pivots.hpp"
#include "replay.hpp"
#include "row_transforms.hpp"
#include "shaping.hpp"
#include "column_transforms.hpp"
#include "column_types.hpp"
#include "computed_columns.hpp"
#include "loaders.hpp"
#include "reshaping.hpp"
#include "support/median_ratios.hpp"

namespace kq = kestova::query;

namespace {

// Runs table operations and hand-written equivalents on identical inputs, then prints how their
// times compare. The large tables and key lists are built once, on first call, and kept in
// function-level statics, so the functions of a pair work from the same data. The operations
// change their table in place, which is why the loops give each iteration a new copy or a new load
// with the clock paused. main builds the shared inputs first, runs the registered functions
// through one reporter, and then asks that reporter for the ratios by benchmark name.
constexpr size_t kRows = 1000000;
constexpr size_t kKeys = 10000;

// key (text "K<n>"), attribute (one of 8 texts), value (a number), label (text)
const kstv_query& base_table() {
    // Built on the first call and held by a pointer that is not freed, so the program does not
    // spend time destroying a million rows at exit. Callers get a const reference and must copy
    // before changing anything.
    static const kstv_query* table = [] {
        auto* t = new kstv_query;
        t->recording = false;
        t->headers = {"key", "attr", "value", "label"};
        // The fixed seed gives the same rows in every run. Each row takes three draws, and the
        // braced list evaluates them left to right, so reordering the cells or adding a draw
        // changes all the data that follows.
        std::mt19937 rng(7);
        t->rows.reserve(kRows);
        for (size_t i = 0; i < kRows; ++i) {
            const size_t k = rng() % kKeys;
            t->rows.push_back({kq::make_cell("K" + std::to_string(k)), kq::make_cell("a" + std::to_string(rng() % 8)),
                               kq::make_cell(std::to_string(rng() % 1000)), kq::make_cell("row" + std::to_string(i % 97))});
        }
        return t;
    }();
    return *table;
}

// The right side of the merge, with exactly one row for each key that base_table can draw. A left
// join therefore finds one match per left row and keeps the count at 1,000,000. For k = 20 the row
// is K20, R7, 6, since 20 % 13 is 7 and 20 % 7 is 6.
const kstv_query& key_table() {
    static const kstv_query* table = [] {
        auto* t = new kstv_query;
        t->recording = false;
        t->headers = {"key", "region", "weight"};
        for (size_t k = 0; k < kKeys; ++k)
            t->rows.push_back({kq::make_cell("K" + std::to_string(k)), kq::make_cell("R" + std::to_string(k % 13)),
                               kq::make_cell(std::to_string(k % 7))});
        return t;
    }();
    return *table;
}

// A fresh copy of the base table for each run, made outside the timing.
kstv_query fresh_copy(benchmark::State& state) {
    state.PauseTiming();
    // Only headers and rows are copied from the shared table. Recording is switched off here again
    // because q is a new object that starts with its own defaults.
    kstv_query q;
    q.recording = false;
    q.headers = base_table().headers;
    q.rows = base_table().rows;
    state.ResumeTiming();
    return q;
}

// Frees the table's rows while the clock is stopped. The swap hands them to a temporary that dies
// at the end of that statement, before timing resumes; clear() would leave the vector's own buffer
// allocated.
void discard(benchmark::State& state, kstv_query& q) {
    state.PauseTiming();
    kstv_query().rows.swap(q.rows);
    state.ResumeTiming();
}

// Lowers a copy byte by byte with the library's own lower_byte, so the plain merge loop folds case
// by the same byte rule.
std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = kq::lower_byte(c);
    return out;
}

void BM_MergeJoin(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        // Column 0 is the key on both sides. A false return marks the benchmark as failed, so a
        // broken merge does not pass for a fast one.
        if (!kq::merge_join(q, key_table(), {0}, {0}, kq::JoinKind::Left)) state.SkipWithError("merge failed");
        discard(state, q);
    }
}

void BM_PlainMergeLoop(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        const kstv_query& right = key_table();
        std::unordered_map<std::string, std::vector<size_t>> index;
        std::string key;
        // Builds the lookup key in one shared buffer to avoid a new result string per call. The
        // returned reference is valid only until the next call overwrites it; the index copies the
        // text when it inserts, and find only reads it. "K12" becomes "t:k12".
        auto typed_key = [&key](const std::string& text) -> const std::string& {
            key.assign("t:");
            key += lowered(text);
            return key;
        };
        // Maps each key to a list of row numbers rather than to a single row, so repeated keys on
        // the right would each yield an output row, as a join requires.
        for (size_t r = 0; r < right.rows.size(); ++r) index[typed_key(right.rows[r][0].text)].push_back(r);
        std::vector<kq::Row> rows;
        rows.reserve(q.rows.size());
        for (const kq::Row& left : q.rows) {
            const auto found = index.find(typed_key(left[0].text));
            if (found == index.end()) {
                // A left join keeps rows without a match, padded with two empty cells so that each
                // output row has six. The current tables never come here, because every key drawn
                // for the left exists on the right.
                kq::Row row = left;
                row.resize(left.size() + 2);
                rows.push_back(std::move(row));
                continue;
            }
            for (size_t r : found->second) {
                kq::Row row = left;
                row.push_back(right.rows[r][1]);
                row.push_back(right.rows[r][2]);
                rows.push_back(std::move(row));
            }
        }
        q.rows.swap(rows);
        // The right table's key column is left out, as it would repeat the left one: four left
        // columns plus region and weight make six.
        q.headers = {"key", "attr", "value", "label", "region", "weight"};
        benchmark::DoNotOptimize(q.rows.data());
        discard(state, q);
    }
}

void BM_GroupBy(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        if (!kq::group_by(q, 0, 2, "sum")) state.SkipWithError("group_by failed");
        discard(state, q);
    }
}

void BM_PlainGroupLoop(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        struct Sum {
            size_t order;
            double sum = 0;
            int64_t n = 0;
        };
        std::unordered_map<std::string, Sum> groups;
        // Remembers the groups in order of first appearance, which the map's own iteration does
        // not give. Pointing at the map's keys is valid because unordered_map does not move its
        // elements when it rehashes.
        std::vector<const std::string*> order;
        for (const kq::Row& row : q.rows) {
            auto [it, added] = groups.try_emplace(row[0].text, Sum{order.size()});
            if (added) order.push_back(&it->first);
            // Cells that are not numbers add nothing to the sum or to n. A group whose n stays 0
            // gets an empty cell below, which keeps "no numbers" apart from a sum of 0.
            if (row[2].is_number) it->second.sum += row[2].number, ++it->second.n;
        }
        std::vector<kq::Row> rows;
        for (const std::string* key : order) {
            const Sum& s = groups[*key];
            rows.push_back({kq::make_cell(*key), s.n ? kq::number_cell(s.sum) : kq::QueryCell{}});
        }
        benchmark::DoNotOptimize(rows.data());
        discard(state, q);
    }
}

void BM_Pivot(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        if (!kq::pivot_agg(q, 0, 1, 2, "sum")) state.SkipWithError("pivot failed");
        discard(state, q);
    }
}

void BM_PlainPivotLoop(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        std::unordered_map<std::string, size_t> keys, attrs;
        std::vector<std::string> key_texts, attr_texts;
        // Holds each row's position in the result grid as (key index, attribute index). The grid's
        // size is known only after all rows are seen, so the first pass stores positions and the
        // second adds values without hashing again.
        std::vector<std::pair<size_t, size_t>> at;
        at.reserve(q.rows.size());
        for (const kq::Row& row : q.rows) {
            // An index is the order of first appearance. If the first rows are (K5, a3), (K9, a3)
            // and (K5, a1), their positions are (0, 0), (1, 0) and (0, 1).
            auto [k, kn] = keys.try_emplace(row[0].text, key_texts.size());
            if (kn) key_texts.push_back(row[0].text);
            auto [a, an] = attrs.try_emplace(row[1].text, attr_texts.size());
            if (an) attr_texts.push_back(row[1].text);
            at.emplace_back(k->second, a->second);
        }
        std::vector<std::vector<double>> sums(key_texts.size(), std::vector<double>(attr_texts.size()));
        // Counts sit beside the sums so that a pair with no numeric value becomes an empty cell,
        // while values that add up to 0 still give 0.
        std::vector<std::vector<int32_t>> counts(key_texts.size(), std::vector<int32_t>(attr_texts.size()));
        for (size_t r = 0; r < q.rows.size(); ++r)
            if (q.rows[r][2].is_number) sums[at[r].first][at[r].second] += q.rows[r][2].number, ++counts[at[r].first][at[r].second];
        std::vector<kq::Row> rows;
        for (size_t k = 0; k < key_texts.size(); ++k) {
            kq::Row row{kq::make_cell(key_texts[k])};
            for (size_t a = 0; a < attr_texts.size(); ++a)
                row.push_back(counts[k][a] ? kq::number_cell(sums[k][a]) : kq::QueryCell{});
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
        discard(state, q);
    }
}

void BM_Dedupe(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        const int32_t keys[] = {0, 1};
        if (!kq::dedupe_by(q, keys, 2)) state.SkipWithError("dedupe failed");
        discard(state, q);
    }
}

void BM_PlainDedupeLoop(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        std::unordered_set<std::string> seen;
        std::vector<kq::Row> kept;
        for (kq::Row& row : q.rows) {
            std::string key = row[0].text;
            // A separator follows each text so that different pairs cannot run together: without
            // it, "ab" with "c" and "a" with "bc" would give the same key.
            key += '\x1F';
            key += row[1].text;
            key += '\x1F';
            // The insert reports whether the key is new, so the first row of each pair is kept and
            // later ones are dropped. With 10,000 keys and 8 attributes, at most 80,000 rows
            // remain. The row is moved only after its key has been built from it.
            if (seen.insert(std::move(key)).second) kept.push_back(std::move(row));
        }
        q.rows.swap(kept);
        benchmark::DoNotOptimize(q.rows.data());
        discard(state, q);
    }
}

void BM_Sort(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        if (!kq::sort_rows(q, 2, 0)) state.SkipWithError("sort failed");
        discard(state, q);
    }
}

void BM_StdStableSort(benchmark::State& state) {
    for (auto _ : state) {
        kstv_query q = fresh_copy(state);
        // Values run from 0 to 999, so about a thousand rows share each one and stability decides
        // much of the final order. The comparison reads number without checking is_number, so it
        // relies on column 2 holding numbers throughout.
        std::stable_sort(q.rows.begin(), q.rows.end(),
                         [](const kq::Row& a, const kq::Row& b) { return a[2].number < b[2].number; });
        benchmark::DoNotOptimize(q.rows.data());
        discard(state, q);
    }
}

// Thirty steps of the kinds a query editor records, on a 100k-row table.
const std::string& steps_source() {
    // Row 4 reads "4,item 4,4.5,4,Paris". Every third city is " lyon " with blanks around it,
    // which gives the trim and proper-case steps something to change, and qty is 0 on every ninth
    // row, so the filter has rows to tell apart.
    static const std::string text = [] {
        std::string s = "id,name,price,qty,city\n";
        for (int i = 0; i < 100000; ++i)
            s += std::to_string(i) + ",item " + std::to_string(i % 991) + "," + std::to_string(i % 500) + ".5," +
                 std::to_string(i % 9) + "," + (i % 3 ? "Paris" : " lyon ") + "\n";
        return s;
    }();
    return text;
}

// Makes ten calls in each of three rounds, and BM_ReplaySteps checks for that total of 30, so
// adding or removing a call means changing the check too. Each round takes off as many columns as
// it adds, which keeps the fixed column indexes valid for the next round.
void thirty_steps(kstv_query& q) {
    for (int round = 0; round < 3; ++round) {
        kq::trim_column(q, -1);
        kq::transform_text(q, 4, "proper");
        kq::add_computed(q, "total", "[price] * [qty]");
        kq::filter_rows(q, 3, ">", "0");
        kq::add_column(q, "u", 1, "upper", nullptr);
        kq::round_column(q, 2, 0, "floor");
        kq::sort_rows(q, 2, round % 2);
        kq::rename_column(q, 5, round % 2 ? "t" : "x");
        kq::remove_column(q, static_cast<int32_t>(q.headers.size()) - 1);
        // The header count is read again because the call before has just shortened the table:
        // with seven columns, the first call removes index 6 and this one index 5.
        kq::remove_column(q, static_cast<int32_t>(q.headers.size()) - 1);
    }
}

// Leaves recording at its default, unlike the other table builders, because BM_ReplaySteps needs
// the steps noted as they run.
kstv_query loaded_steps_table() {
    kstv_query q;
    kq::load_delimited(q, steps_source().c_str(), 0, 1);
    return q;
}

void BM_ReplaySteps(benchmark::State& state) {
    // The steps are recorded once, outside the loop. Each iteration then gives a newly loaded
    // table a copy of that list while paused, so only the replay itself is timed.
    kstv_query recorded = loaded_steps_table();
    thirty_steps(recorded);
    if (recorded.steps.size() != 30) state.SkipWithError("expected 30 steps");
    for (auto _ : state) {
        state.PauseTiming();
        kstv_query q = loaded_steps_table();
        q.steps = recorded.steps;
        state.ResumeTiming();
        if (!kq::replay_steps(q)) state.SkipWithError(q.last_error.c_str());
    }
}

void BM_DirectSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kstv_query q = loaded_steps_table();
        // Switched off after loading and before the clock starts, so the timed calls are not also
        // recording.
        q.recording = false;
        state.ResumeTiming();
        thirty_steps(q);
    }
}

const std::vector<std::string>& fuzzy_keys(uint32_t seed) {
    static std::unordered_map<uint32_t, std::vector<std::string>> cache;
    // This reference stays valid when the nested fuzzy_keys(1) call below adds another entry,
    // because unordered_map keeps its elements in place on a rehash.
    auto& keys = cache[seed];
    if (keys.empty()) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 5000; ++i) {
            std::string k;
            // Lengths run from 17 to 23, and the letters are the twelve from 'a' to 'l'.
            const size_t len = 17 + rng() % 7;
            for (size_t j = 0; j < len; ++j) k.push_back(static_cast<char>('a' + rng() % 12));
            keys.push_back(k);
        }
        // Some near-duplicates across the two sides, so that there is something to find.
        if (seed == 2)
            for (int i = 0; i < 5000; i += 10) {
                keys[i] = fuzzy_keys(1)[i];
                // 'z' is outside the letters drawn, so each of these 500 keys differs from its
                // source by exactly one substitution. At the shortest length, 17, that still gives
                // a similarity of 1 - 1/17, about 0.94, well above the threshold.
                keys[i][3] = 'z';
            }
    }
    return keys;
}

kstv_query fuzzy_table(uint32_t seed, const char* column) {
    kstv_query q;
    q.recording = false;
    q.headers = {column, "v"};
    for (const std::string& k : fuzzy_keys(seed)) q.rows.push_back({kq::text_cell(k), kq::make_cell("1")});
    return q;
}

// Shared by both fuzzy benchmarks so that they accept the same pairs. For keys of 20 characters it
// allows four edits (1 - 4/20 = 0.8) but not five (0.75).
constexpr double kFuzzyThreshold = 0.8;

void BM_FuzzyMerge(benchmark::State& state) {
    // The right side is only read, so one copy serves all iterations; the left is rebuilt each
    // time because the merge writes its result into it.
    const kstv_query right = fuzzy_table(2, "rk");
    for (auto _ : state) {
        state.PauseTiming();
        kstv_query left = fuzzy_table(1, "lk");
        state.ResumeTiming();
        if (!kq::merge_fuzzy(left, &right, 0, 0, "inner", kFuzzyThreshold, nullptr)) state.SkipWithError("fuzzy failed");
        benchmark::DoNotOptimize(left.rows.data());
    }
}

void BM_PlainFuzzyLoop(benchmark::State& state) {
    const kstv_query right = fuzzy_table(2, "rk");
    for (auto _ : state) {
        state.PauseTiming();
        kstv_query left = fuzzy_table(1, "lk");
        state.ResumeTiming();
        // The keys decoded once, as the merge does; every pair's distance in full.
        std::vector<kq::FuzzyKey> lk, rk;
        for (const auto& row : left.rows) lk.push_back(kq::fuzzy_key(row[0].text));
        for (const auto& row : right.rows) rk.push_back(kq::fuzzy_key(row[0].text));
        const auto similar = [](const kq::FuzzyKey& a, const kq::FuzzyKey& b) {
            const double longer = static_cast<double>(std::max(a.points.size(), b.points.size()));
            // Two empty keys count as equal, and testing for that first avoids dividing by zero.
            return longer == 0 || 1.0 - kq::text_edit_distance(a.points, b.points) / longer >= kFuzzyThreshold;
        };
        std::vector<kq::Row> rows;
        // Visits all 25,000,000 pairs with no early exit. An output row holds the left key and
        // both value cells, leaving out the right key.
        for (size_t l = 0; l < lk.size(); ++l)
            for (size_t r = 0; r < rk.size(); ++r)
                if (similar(lk[l], rk[r])) rows.push_back({left.rows[l][0], left.rows[l][1], right.rows[r][1]});
        benchmark::DoNotOptimize(rows.data());
    }
}

// Iterations are fixed at two, so the library does not search for a count, which would repeat the
// costly table copies. The five repetitions supply the values for the aggregates.
#define KSTV_STEPS_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(2)
KSTV_STEPS_BENCH(BM_MergeJoin);
KSTV_STEPS_BENCH(BM_PlainMergeLoop);
KSTV_STEPS_BENCH(BM_GroupBy);
KSTV_STEPS_BENCH(BM_PlainGroupLoop);
KSTV_STEPS_BENCH(BM_Pivot);
KSTV_STEPS_BENCH(BM_PlainPivotLoop);
KSTV_STEPS_BENCH(BM_Dedupe);
KSTV_STEPS_BENCH(BM_PlainDedupeLoop);
KSTV_STEPS_BENCH(BM_Sort);
KSTV_STEPS_BENCH(BM_StdStableSort);
KSTV_STEPS_BENCH(BM_ReplaySteps);
KSTV_STEPS_BENCH(BM_DirectSteps);
BENCHMARK(BM_FuzzyMerge)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainFuzzyLoop)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    base_table();  // the inputs are made before any timing starts
    key_table();
    steps_source();
    fuzzy_keys(1);
    fuzzy_keys(2);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The second and third strings must match the registered function names, the measured one
    // first and its baseline after it, so renaming a benchmark means changing them here too.
    reporter.print_ratios("query steps against plain work", {
        {"merge_join 1M x 10k keys / unordered_map loop", "BM_MergeJoin", "BM_PlainMergeLoop", 3},
        {"group_by 1M rows, 10k keys / unordered_map loop", "BM_GroupBy", "BM_PlainGroupLoop", 3},
        {"pivot_agg 1M rows, 10k keys / unordered_map loop", "BM_Pivot", "BM_PlainPivotLoop", 3},
        {"dedupe_by 1M rows / unordered_set loop", "BM_Dedupe", "BM_PlainDedupeLoop", 3},
        {"sort 1M rows / std::stable_sort", "BM_Sort", "BM_StdStableSort", 3},
        {"replay of 30 steps / the same exports called", "BM_ReplaySteps", "BM_DirectSteps", 3},
        {"fuzzy merge 5k x 5k / full edit-distance loop", "BM_FuzzyMerge", "BM_PlainFuzzyLoop", 1},
    });
    return 0;
}
