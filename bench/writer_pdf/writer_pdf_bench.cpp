// render_pdf_document against the kstv_pdf calls it makes, recorded once and replayed directly:
//   pages   300 pages of body text, headings and numbered lists with bold and highlighted runs;
//   narrow  one paragraph of 3,000 characters whose indent leaves a 1-point line (one character
//           a line).
// What remains of the ratio is the renderer's own work: splitting characters, breaking lines,
// building line runs. Target for each: at most 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf_renderer.hpp"
#include "support/median_ratios.hpp"
#include "support/pdf_recording.hpp"

namespace {

using namespace kestova::writer;
using kstv::bench::Recording;
using kstv::bench::record;
using kstv::bench::replay;

std::vector<PrintPara> pages_document() {
    static const char* kWords[] = {"report", "quarterly", "margin", "growth", "the", "of", "and", "customers", "región",
                                   "análisis", "delivery", "costs", "2026", "—", "forecast"};
    std::vector<PrintPara> paras;
    uint32_t seed = 7;
    for (int i = 0; i < 2700; ++i) {
        PrintPara para;
        para.style = i % 40 == 0 ? 1 : i % 13 == 0 ? 2 : 0;
        para.list = i % 9 < 3 ? 2 : 0;
        para.align = i % 17 == 0 ? 1 : 0;
        const int words = para.style != 0 ? 5 : 60;
        PrintRun run;
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            run.text += kWords[(seed >> 16) % 15];
            run.text += ' ';
            if (w % 12 == 11) {
                para.runs.push_back(run);
                run = PrintRun{};
                run.bold = (w / 12) % 2;
                run.highlight = (w / 12) % 5 == 3 ? 0xFFFFFF00 : 0;
            }
        }
        para.runs.push_back(run);
        paras.push_back(std::move(para));
    }
    return paras;
}

std::vector<PrintPara> narrow_document() {
    PrintPara para;
    para.level = 40;  // 720 points of indent: the line is 1 point wide
    para.runs.push_back(PrintRun{std::string(3000, 'w')});
    return {para};
}

const std::vector<PrintPara>& pages() {
    static const auto paras = pages_document();
    return paras;
}
const std::vector<PrintPara>& narrow() {
    static const auto paras = narrow_document();
    return paras;
}
const Recording& pages_ops() {
    static const auto ops = record(pages(), {});
    return ops;
}
const Recording& narrow_ops() {
    static const auto ops = record(narrow(), {});
    return ops;
}

void BM_RenderPages(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(render_pdf_document(pages(), {}, {"Bench", "Kestova Writer"}));
}
void BM_ReplayPages(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(replay(pages_ops()));
}
void BM_RenderNarrow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(render_pdf_document(narrow(), {}, {"Bench", "Kestova Writer"}));
}
void BM_ReplayNarrow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(replay(narrow_ops()));
}

BENCHMARK(BM_RenderPages)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayPages)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNarrow)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayNarrow)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf("pages: %zu of text, %zu of the 1-point line\n", pages_ops().pages(), narrow_ops().pages());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("PDF of print paragraphs", {
        {"render_pdf_document, 300 pages / replayed kstv_pdf calls", "BM_RenderPages", "BM_ReplayPages", 2.0},
        {"render_pdf_document, 1-point line / replayed kstv_pdf calls", "BM_RenderNarrow", "BM_ReplayNarrow", 2.0},
    });
    return 0;
}
