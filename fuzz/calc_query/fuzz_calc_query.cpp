// Kestova-Calc's Get Data, External Data and analysis tools on a grid without a window. The first
// byte picks the entry; the rest is either a source file or NUL-separated form texts:
//   0  a CSV source: read, loaded as a query, shaped by one step, written at A1, then refreshed
//      from the same file through the kept connection
//   1  a CSV or TSV streamed into the sheet (the second byte picks the delimiter)
//   2..9  form texts for Descriptive Statistics, Regression, Goal Seek, Solver, Random Number
//      Generation, Sampling and the two formula builders, over a small block of data
// Nothing may crash, and a refused setting leaves the sheet and the undo stack as they were.
#include <cstring>
#include <string>
#include <vector>

#include "analysis_tools.hpp"
#include "cell_grid.hpp"
#include "fuzz_support.hpp"
#include "kstv_query.h"
#include "query_editor.hpp"
#include "query_source.hpp"
#include "text_helpers.hpp"

namespace {

using namespace kestova::calc;

constexpr size_t kMaxInput = 16 << 10;

std::vector<std::string> split_fields(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) out.emplace_back();
        else out.back() += static_cast<char>(data[i]);
    }
    while (out.size() < 8) out.emplace_back();
    return out;
}

int32_t small(const std::string& s, size_t i, int32_t modulo) {
    return i < s.size() ? static_cast<int32_t>(static_cast<uint8_t>(s[i]) % modulo) : 0;
}

struct SheetCount {
    int32_t cells = 0;
    size_t undo = 0;
    bool operator==(const SheetCount&) const = default;
};

SheetCount count(const CellGrid& g) {
    SheetCount c;
    int32_t col = 0, row = 0;
    kstv_sheet_used_bounds(g.sheet, &col, &row, &c.cells);
    c.undo = g.undo_stack.size();
    return c;
}

// The messages that refuse a setting before anything is written.
bool is_refusal(const std::string& status) {
    if (!status.empty() && status[0] == '=') return false;  // a builder shows the formula it wrote
    static const char* const kRefusals[] = {
        "Invalid input range", "Invalid output range", "No numeric data in the range",
        "Not enough data for a regression", "Not enough numeric data", "Collinear predictors: no unique fit",
        "Invalid cell reference", "Invalid objective cell", "Provide at least one adjustable cell",
        "Invalid variable or observation count", "Invalid period / count", "Period exceeds the data size",
        "Missing arguments (database, field, criteria)"};
    for (const char* r : kRefusals)
        if (status == r) return true;
    return status.find(" needs ") != std::string::npos;
}

void fill_block(CellGrid& g) {
    const char* cells[] = {"Qty", "Price", "Note", "3", "1.5", "x", "7", "=A2*2", "", "-2", "4", "=1/0", "10", "8", "y"};
    for (int32_t i = 0; i < 15; ++i) kstv_sheet_set_cell(g.sheet, i % 3, i / 3, cells[i], nullptr);
}

void query_source(CellGrid& g, const std::string& source, const std::string& step_bytes) {
    const std::string& path = kstv::fuzz::input_file(source.data(), source.size());
    std::string text;
    if (!read_source_file(path, kQuerySourceLimit, text)) return;
    if (text.size() != source.size()) KSTV_FUZZ_FAIL("the source is read whole");
    kstv_query* q = kstv_query_create();
    if (q == nullptr) return;
    if (kstv_query_load_delimited(q, text.c_str(), 0, 1) == 1) {
        QueryStepChoice step;
        step.kind = small(step_bytes, 0, kStepKinds);
        step.column = small(step_bytes, 1, 4);
        step.second_column = small(step_bytes, 2, 4);
        step.option = small(step_bytes, 3, 10);
        step.text1 = step_bytes.size() > 4 ? step_bytes.substr(4) : "";
        step.text2 = "[Column1]";
        const int32_t steps = kstv_query_step_count(q);
        if (apply_query_step(q, step, false) == 0 && kstv_query_step_count(q) != steps)
            KSTV_FUZZ_FAIL("a refused step records nothing");
        if (kstv_query_cols(q) > 0) {
            g.record_undo();
            g.write_query_result(q, 0, 0);
            const char* spec = kstv_query_steps_serialize(q);
            g.query_spec = spec != nullptr ? spec : "";
            g.query_source = path;
            if (g.query_cols != std::min(kstv_query_cols(q), 16384)) KSTV_FUZZ_FAIL("the block is as wide as the query");
            g.refresh_query();
        }
    }
    kstv_query_destroy(q);
}

void analysis_form(CellGrid& g, int32_t tool, const std::vector<std::string>& f) {
    fill_block(g);
    g.set_status("");
    const SheetCount before = count(g);
    const CellRect selection{0, 0, 2, 4};
    switch (tool) {
        case 0: run_descriptive_statistics(g, {f[0], small(f[1], 0, 2), !f[2].empty(), f[3]}); break;
        case 1: run_regression(g, {f[0], f[1], !f[2].empty(), f[3]}); break;
        case 2: run_goal_seek(g, {f[0], f[1], f[2]}); break;
        case 3: run_solver(g, {f[0], small(f[1], 0, 3), f[2], {f[3], f[4], f[5]}}); break;
        case 4: {
            // The form allows 4096 x 100000 draws; the harness keeps to blocks it can fill quickly.
            RandomNumberSettings s{f[0], f[1], small(f[2], 0, 4), f[3], f[4], f[5], f[6]};
            if (int64_t{leading_int32(s.variables)} * leading_int32(s.count) > 20000) s.count = "1";
            run_random_numbers(g, s);
            break;
        }
        case 5: {
            SamplingSettings s{f[0], !f[1].empty(), small(f[2], 0, 2), f[3], f[4]};
            if (s.method == 1 && leading_int32(s.period) > 20000) s.period = "20000";
            run_sampling(g, s);
            break;
        }
        case 6: run_database_function(g, selection, {small(f[0], 0, 12), f[1], f[2], f[3]}); break;
        default: run_dynamic_array(g, selection, {small(f[0], 0, 6), f[1], f[2]}); break;
    }
    if (is_refusal(g.status_text) && !(count(g) == before)) KSTV_FUZZ_FAIL("a refused setting changes nothing");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const auto form = [](char tool, std::vector<std::string> fields) {
        std::string bytes(1, tool);
        for (size_t i = 0; i < fields.size(); ++i) bytes += (i > 0 ? std::string(1, '\0') : "") + fields[i];
        return bytes;
    };
    seeds.push_back({"query.csv", std::string("\x00", 1) + "Name,Qty\nada,3\nbo,=1+1\n" + std::string("\x00\x01\x01\x01", 4)});
    seeds.push_back({"ragged.csv", std::string("\x00", 1) + "a;b;c\r1\r2;3;4;5\r\"open"});
    seeds.push_back({"cut_header.csv", std::string("\x00", 1) + "na\xC3,\xE2\x82\n1,2\n" + std::string("\x00\x03\x00", 3)});
    seeds.push_back({"stream.csv", std::string("\x01,", 2) + "x,y\n1,2,3\n\n=SUM(1),\"q\"\"\"\n"});
    static const char kWithNul[] = "\x01,a\x00" "b,c\r1,2\r\r";  // CR-only lines and a NUL byte
    seeds.push_back({"stream_nul.csv", std::string(kWithNul, sizeof kWithNul - 1)});
    seeds.push_back({"stream.tsv", std::string("\x01\t", 2) + "x\ty\r\n1\t2"});
    seeds.push_back({"descstats", form(2, {"A1:C5", "\x01", "1", ""})});
    seeds.push_back({"descstats_dollar", form(2, {"A1:C5", "", "", "$E$1"})});
    seeds.push_back({"regression", form(3, {"A2:A5", "B2:B5", "", "E1:E5"})});
    seeds.push_back({"goalseek", form(4, {"B2", "1,5", "A2"})});
    seeds.push_back({"solver", form(5, {"B3", "\x02", "99999999999999999999", "A2", "E1:E5", "$E$1"})});
    seeds.push_back({"rng", form(6, {"2", "10", "\x03", "-1e12", "1e12", "42", "A1048570"})});
    seeds.push_back({"sampling", form(7, {"A1:C5", "", "\x01", "99999999999", "E1"})});
    seeds.push_back({"dsum", form(8, {"", "A1:C5", "-1", "E1:E2"})});
    seeds.push_back({"dynarray", form(9, {"\x04", "", "5"})});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return -1;
    CellGrid grid;
    if (!grid.init(false)) return 0;
    grid.spanish = false;
    const uint8_t entry = data[0];
    if (entry == 0) {
        // The source is everything up to the last NUL; what follows it chooses the step.
        const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
        const size_t nul = rest.rfind('\0');
        query_source(grid, nul == std::string::npos ? rest : rest.substr(0, nul),
                     nul == std::string::npos ? std::string() : rest.substr(nul + 1));
    } else if (entry == 1) {
        const char delimiter = size > 1 && data[1] == '\t' ? '\t' : ',';
        const std::string& path = kstv::fuzz::input_file(data + 2 * (size > 1), size - (size > 1 ? 2 : 1));
        grid.import_csv(path, delimiter);
    } else {
        analysis_form(grid, (entry - 2) % 8, split_fields(data + 1, size - 1));
    }
    return 0;
}
