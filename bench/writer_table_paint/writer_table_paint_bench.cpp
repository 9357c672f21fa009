// TextEditor::paint_table on a 100 x 30 table (the largest "ins.table" makes) in which every cell
// below a chain start reads the cell above it plus one, so each column holds chains 31 formulas
// deep; against the same table with the numbers those formulas show typed in as text, painted on
// the same canvas in the same run. Target: the formulas at most double the paint.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/median_ratios.hpp"
#include "table_formula.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;

constexpr int32_t kRows = 100, kCols = 30;
constexpr int32_t kChain = 32;  // a number, then 31 formulas, each one level deeper
constexpr int32_t kWidth = 1400, kHeight = 3600;

std::string column_name(int32_t c) { return c < 26 ? std::string(1, static_cast<char>('A' + c)) : "A" + std::string(1, static_cast<char>('A' + c - 26)); }

TextEditor::Table formula_table() {
    TextEditor::Table t;
    t.rows = kRows;
    t.cols = kCols;
    t.cells.assign(static_cast<size_t>(kRows * kCols), "");
    t.formulas.assign(t.cells.size(), "");
    t.col_widths.assign(kCols, 1.0f / kCols);
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kCols; ++c) {
            if (r % kChain == 0) t.text(r, c) = std::to_string(c + r);
            else t.formulas[t.index(r, c)] = "=" + column_name(c) + std::to_string(r) + "+1";
        }
    return t;
}

// The same cells with what the formulas show.
TextEditor::Table number_table(const TextEditor::Table& formulas) {
    TextEditor::Table t = formulas;
    kestova::writer::tables::FormulaEvaluator evaluator(formulas);
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kCols; ++c)
            if (!formulas.formula_at(r, c).empty()) t.text(r, c) = evaluator.evaluate(formulas.formula_at(r, c));
    t.formulas.clear();
    return t;
}

struct PaintLoop {
    TextEditor* editor;
    benchmark::State* state;
};

void paint_loop(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    auto* loop = static_cast<PaintLoop*>(user);
    for (auto _ : *loop->state) {
        loop->editor->cell_boxes.clear();
        float page_top = 0, y = 20;
        loop->editor->paint_table(canvas, 0, 20, kWidth - 40, &page_top, kHeight, 20, false, {}, &y, 1);
        benchmark::DoNotOptimize(y);
    }
}

void paint(benchmark::State& state, const TextEditor::Table& table) {
    TextEditor editor;
    editor.init();
    editor.tables = {table};
    PaintLoop loop{&editor, &state};
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    if (kstv_ui_render_to_pixels(&paint_loop, kWidth, kHeight, 1, &loop, pixels.data()) != KSTV_OK)
        state.SkipWithError("render");
}

void BM_PaintFormulaChains(benchmark::State& state) {
    static const TextEditor::Table table = formula_table();
    paint(state, table);
}

void BM_PaintNumbers(benchmark::State& state) {
    static const TextEditor::Table table = number_table(formula_table());
    paint(state, table);
}

BENCHMARK(BM_PaintFormulaChains)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNumbers)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("a 100 x 30 table of formula chains against the numbers they show", {
        {"paint_table, formula chains / typed numbers", "BM_PaintFormulaChains", "BM_PaintNumbers", 2.0},
    });
    return 0;
}
