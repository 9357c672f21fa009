// Writer's PDF:
//   export  the PDF export of a generated 300-page document with tables (its pages painted into
//           recordings and written into a file), against painting every page of the same
//           document off screen at the screen's scale (target: at most 2);
// and the print-paragraph renderer the mail merge uses, against the kstv_pdf calls it makes,
// recorded once and replayed directly:
//   pages   300 pages of body text, headings and numbered lists with bold and highlighted runs;
//   narrow  one paragraph of 3,000 characters whose indent leaves a 1-point line (one character
//           a line).
// What remains of those ratios is the renderer's own work: splitting characters, breaking lines,
// building line runs. Target for each: at most 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "paper_pages.hpp"
#include "pdf_renderer.hpp"
#include "print_output.hpp"
#include "support/median_ratios.hpp"
#include "support/pdf_recording.hpp"
#include "support/writer_document.hpp"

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

// ---- Export against painting ------------------------------------------------------------------

constexpr int32_t kParagraphs = 2700, kTableEvery = 24;

TextEditor& document() {
    static TextEditor* editor = [] {
        auto* e = new TextEditor();
        e->init();
        e->insert_text(kstv::bench::generated_writer_text(kParagraphs, 28, 28));
        // A 3 x 3 table after every 24th paragraph.
        for (int32_t p = 0; p < kParagraphs; p += kTableEvery) {
            records::Table t;
            t.anchor_para = p;
            t.rows = t.cols = 3;
            for (int32_t c = 0; c < 9; ++c) t.cells.push_back("cell " + std::to_string(p) + "." + std::to_string(c));
            t.col_widths.assign(3, 1.0f);
            e->tables.push_back(std::move(t));
        }
        return e;
    }();
    return *editor;
}

void paint_editor(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale, void* user) {
    static_cast<TextEditor*>(user)->paint(canvas, x, y, width, height, scale);
}

// Every page painted in a frame of one page (with the tab strip above), scrolled to it.
void paint_every_page(TextEditor& e) {
    const int32_t width = e.page_width() + 16, height = 30 + e.page_height();
    static std::vector<uint32_t> frame;
    frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    e.show_status_bar = false;
    e.scroll_y = 16;
    kstv_ui_render_to_pixels(paint_editor, width, height, 1, &e, frame.data());
    const std::vector<float> tops = e.page_tops;
    for (size_t k = 1; k < tops.size(); ++k) {
        e.scroll_y = tops[k];
        kstv_ui_render_to_pixels(paint_editor, width, height, 1, &e, frame.data());
    }
}

std::string export_path() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kstv-bench-writer-pdf-" + std::to_string(::getpid()) + ".pdf")).string();
    return path;
}

void BM_ExportPdf(benchmark::State& state) {
    TextEditor& e = document();
    const TextEditor::PdfDocInfo info = pdf_doc_info(e);
    size_t pages = 0;
    double recording = 0, writing = 0;  // seconds, summed over the iterations
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<kestova::paper::PageRecording> recorded = record_document_pages(e);
        const auto recorded_at = std::chrono::steady_clock::now();
        pages = recorded.size();
        kestova::paper::write_pages_file(export_path(), recorded, info.title, info.producer);
        recording += std::chrono::duration<double>(recorded_at - start).count();
        writing += std::chrono::duration<double>(std::chrono::steady_clock::now() - recorded_at).count();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(export_path())) / 1e6;
    // The share of the export spent painting the pages into recordings, the rest writing the file.
    state.counters["painting"] = recording / (recording + writing);
}

void BM_PaintEveryPage(benchmark::State& state) {
    TextEditor& e = document();
    for (auto _ : state) paint_every_page(e);
    state.counters["pages"] = static_cast<double>(e.page_tops.size());
}

BENCHMARK(BM_ExportPdf)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEveryPage)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// ---- Print paragraphs ----------------------------------------------------------------------------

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
    reporter.print_ratios("Writer's PDF export", {
        {"export, 300 pages / painting every page off screen", "BM_ExportPdf", "BM_PaintEveryPage", 2.0},
    });
    std::filesystem::remove(export_path());
    reporter.print_ratios("PDF of print paragraphs", {
        {"render_pdf_document, 300 pages / replayed kstv_pdf calls", "BM_RenderPages", "BM_ReplayPages", 2.0},
        {"render_pdf_document, 1-point line / replayed kstv_pdf calls", "BM_RenderNarrow", "BM_ReplayNarrow", 2.0},
    });
    return 0;
}
