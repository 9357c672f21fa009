// Speed of the query core, each figure a ratio against a baseline measured in the same run:
//   1. loading 100 MB of CSV against a memchr splitter that makes the same fields;
//   2. loading 50 MB of JSON records against nlohmann-json building its document;
//   3. a computed column [Price]*[Qty] (expression and M-like language) and a number.round
//      function column over 1M rows, against a plain loop doing the same arithmetic and number
//      formatting.
#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "column_functions.hpp"
#include "computed_columns.hpp"
#include "loaders.hpp"
#include "support/median_ratios.hpp"

namespace kq = kestova::query;

namespace {

constexpr size_t kCsvBytes = size_t{100} << 20;
constexpr size_t kJsonBytes = size_t{50} << 20;
constexpr size_t kRows = 1000000;

const char* const kCities[] = {"Paris", "Lyon", "Madrid", "Sevilla", "Berlin", "Hamburg", "Roma", "Milano"};

const std::string& csv_text() {
    static const std::string text = [] {
        std::string s = "id,name,price,qty,city\n";
        s.reserve(kCsvBytes + 100);
        for (size_t i = 0; s.size() < kCsvBytes; ++i) {
            s += std::to_string(i) + ",item " + std::to_string(i % 9973) + "," + std::to_string(i % 1000) + "." +
                 std::to_string(i % 100) + "," + std::to_string(i % 17) + "," + kCities[i % 8] + "\n";
        }
        return s;
    }();
    return text;
}

const std::string& json_text() {
    static const std::string text = [] {
        std::string s = "[";
        s.reserve(kJsonBytes + 200);
        for (size_t i = 0; s.size() < kJsonBytes; ++i) {
            s += (i ? ",{" : "{");
            s += "\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i % 9973) +
                 "\",\"price\":" + std::to_string(i % 1000) + "." + std::to_string(i % 100) +
                 ",\"tags\":[\"a\",\"b\"],\"city\":\"" + kCities[i % 8] + "\"}";
        }
        return s + "]";
    }();
    return text;
}

// The memchr splitter: the same fields as std::strings, one vector per record.
std::vector<std::vector<std::string>> memchr_split(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t width = 0;
    while (p < end) {
        const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!line_end) line_end = end;
        std::vector<std::string> record;
        record.reserve(width);
        for (const char* f = p;;) {
            const char* comma = static_cast<const char*>(std::memchr(f, ',', static_cast<size_t>(line_end - f)));
            record.emplace_back(f, comma ? comma : line_end);
            if (!comma) break;
            f = comma + 1;
        }
        width = record.size();
        records.push_back(std::move(record));
        p = line_end + 1;
    }
    return records;
}

// Millions of small blocks freed by one side leave glibc's bins in a state that slows down
// whatever allocates next; the heap is handed back between runs, outside the timing, so each
// side pays for its own allocations from a settled heap.
void settle_heap(benchmark::State& state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void BM_LoadDelimited(benchmark::State& state) {
    const std::string& text = csv_text();
    for (auto _ : state) {
        kstv_query q;
        q.recording = false;  // the copy of the source text is not the loader's work
        if (!kq::load_delimited(q, text.c_str(), ',', 1)) state.SkipWithError(q.last_error.c_str());
        benchmark::DoNotOptimize(q.rows.data());
        q = kstv_query();
        settle_heap(state);
    }
}

void BM_MemchrSplit(benchmark::State& state) {
    const std::string& text = csv_text();
    for (auto _ : state) {
        auto records = memchr_split(text);
        benchmark::DoNotOptimize(records.data());
        records = {};
        settle_heap(state);
    }
}

void BM_LoadJson(benchmark::State& state) {
    const std::string& text = json_text();
    for (auto _ : state) {
        kstv_query q;
        q.recording = false;
        if (!kq::load_json(q, text.c_str())) state.SkipWithError(q.last_error.c_str());
        benchmark::DoNotOptimize(q.rows.data());
        q = kstv_query();
        settle_heap(state);
    }
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = json_text();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
        doc = nullptr;
        settle_heap(state);
    }
}

kstv_query& price_table() {
    static kstv_query* q = [] {
        auto* t = new kstv_query;
        t->headers = {"Price", "Qty"};
        t->rows.reserve(kRows);
        for (size_t i = 0; i < kRows; ++i)
            t->rows.push_back({kq::make_cell(std::to_string(i % 1000) + "." + std::to_string(i % 97)),
                               kq::make_cell(std::to_string(i % 17))});
        t->recording = false;
        return t;
    }();
    return *q;
}

// Takes the added column off again, outside the timing.
void drop_last_column(benchmark::State& state, kstv_query& q) {
    state.PauseTiming();
    q.headers.pop_back();
    for (auto& row : q.rows) row.pop_back();
    state.ResumeTiming();
}

void BM_AddComputed(benchmark::State& state) {
    kstv_query& q = price_table();
    for (auto _ : state) {
        if (!kq::add_computed(q, "Total", "[Price]*[Qty]")) state.SkipWithError(q.last_error.c_str());
        drop_last_column(state, q);
    }
}

void BM_AddMlang(benchmark::State& state) {
    kstv_query& q = price_table();
    for (auto _ : state) {
        if (!kq::add_mlang(q, "Total", "[Price]*[Qty]")) state.SkipWithError(q.last_error.c_str());
        drop_last_column(state, q);
    }
}

void BM_FunctionRound(benchmark::State& state) {
    kstv_query& q = price_table();
    const int32_t flags[] = {1, 0}, columns[] = {0, 0};
    const char* literals[] = {nullptr, "1"};
    for (auto _ : state) {
        if (!kq::add_function_column(q, "Rounded", "number.round", flags, columns, literals, 2))
            state.SkipWithError(q.last_error.c_str());
        drop_last_column(state, q);
    }
}

// The plain loop: read the numbers, compute, write the shortest round-trip text (or the integer)
// into a new cell.
template <class Compute>
void plain_column(benchmark::State& state, Compute compute) {
    kstv_query& q = price_table();
    for (auto _ : state) {
        std::vector<kq::QueryCell> cells;
        cells.reserve(q.rows.size());
        for (const auto& row : q.rows) {
            const double x = compute(row[0].number, row[1].number);
            kq::QueryCell cell;
            char buf[32];
            const auto [ptr, ec] = std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.2e18
                                       ? std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x))
                                       : std::to_chars(buf, buf + sizeof buf, x);
            cell.text.assign(buf, ptr);
            cell.is_number = true;
            std::from_chars(buf, ptr, cell.number);
            cells.push_back(std::move(cell));
        }
        for (size_t r = 0; r < q.rows.size(); ++r) q.rows[r].push_back(std::move(cells[r]));
        q.headers.push_back("Total");
        drop_last_column(state, q);
    }
}

void BM_PlainProduct(benchmark::State& state) {
    plain_column(state, [](double p, double n) { return p * n; });
}

void BM_PlainRound(benchmark::State& state) {
    plain_column(state, [](double p, double) { return std::floor(std::fabs(p * 10) + 0.5) * (p < 0 ? -1 : 1) / 10; });
}

#define KSTV_QUERY_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
KSTV_QUERY_BENCH(BM_LoadDelimited)->Iterations(1);
KSTV_QUERY_BENCH(BM_MemchrSplit)->Iterations(1);
KSTV_QUERY_BENCH(BM_LoadJson)->Iterations(1);
KSTV_QUERY_BENCH(BM_NlohmannParse)->Iterations(1);
KSTV_QUERY_BENCH(BM_AddComputed)->Iterations(3);
KSTV_QUERY_BENCH(BM_AddMlang)->Iterations(3);
KSTV_QUERY_BENCH(BM_FunctionRound)->Iterations(3);
KSTV_QUERY_BENCH(BM_PlainProduct)->Iterations(3);
KSTV_QUERY_BENCH(BM_PlainRound)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    csv_text();  // the inputs are made before any timing starts
    json_text();
    price_table();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("query core against plain work", {
        {"load_delimited 100 MB / memchr splitter", "BM_LoadDelimited", "BM_MemchrSplit", 3},
        {"load_json 50 MB / nlohmann-json parse", "BM_LoadJson", "BM_NlohmannParse", 3},
        {"add_computed [Price]*[Qty] 1M rows / plain loop", "BM_AddComputed", "BM_PlainProduct", 3},
        {"add_mlang [Price]*[Qty] 1M rows / plain loop", "BM_AddMlang", "BM_PlainProduct", 3},
        {"number.round column 1M rows / plain loop", "BM_FunctionRound", "BM_PlainRound", 3},
    });
    return 0;
}
