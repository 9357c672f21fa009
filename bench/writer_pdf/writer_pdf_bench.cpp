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

namespace {

using namespace kestova::writer;

// One recorded call with its arguments.
struct Op {
    enum Kind { kCreate, kInfo, kBegin, kEnd, kText, kWidth, kRect, kFinish, kDestroy } kind;
    double a = 0, b = 0, c = 0, d = 0;
    int flags = 0;
    uint32_t rgb = 0;
    std::string text, text2;
    bool sized = false;  // finish into a buffer (the second call)
};
std::vector<Op> g_ops;
kstv_pdf* g_real = nullptr;

kstv_pdf* rec_create(double w, double h) {
    g_ops.push_back({Op::kCreate, w, h});
    return g_real = kstv_pdf_create(w, h);
}
void rec_destroy(kstv_pdf* pdf) {
    g_ops.push_back({Op::kDestroy});
    kstv_pdf_destroy(pdf);
}
void rec_begin(kstv_pdf* pdf) {
    g_ops.push_back({Op::kBegin});
    kstv_pdf_begin_page(pdf);
}
void rec_end(kstv_pdf* pdf) {
    g_ops.push_back({Op::kEnd});
    kstv_pdf_end_page(pdf);
}
void rec_info(kstv_pdf* pdf, const char* title, const char* producer) {
    Op op{Op::kInfo};
    op.text = title;
    op.text2 = producer;
    g_ops.push_back(op);
    kstv_pdf_set_info(pdf, title, producer);
}
int rec_finish(kstv_pdf* pdf, void* destination, size_t* length) {
    Op op{Op::kFinish};
    op.sized = destination != nullptr;
    g_ops.push_back(op);
    return kstv_pdf_finish(pdf, destination, length);
}
void rec_text(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb, const char* text) {
    Op op{Op::kText, x, y, size};
    op.flags = flags;
    op.rgb = rgb;
    op.text = text;
    g_ops.push_back(op);
    kstv_pdf_text(pdf, x, y, size, flags, rgb, text);
}
double rec_width(double size, int flags, const char* text) {
    Op op{Op::kWidth, size};
    op.flags = flags;
    op.text = text;
    g_ops.push_back(op);
    return kstv_pdf_text_width(size, flags, text);
}
void rec_rect(kstv_pdf* pdf, double x, double y, double w, double h, int fill, uint32_t fill_rgb, int stroke,
              uint32_t stroke_rgb, double stroke_width) {
    Op op{Op::kRect, x, y, w, h};
    op.rgb = fill_rgb;
    g_ops.push_back(op);
    kstv_pdf_rect(pdf, x, y, w, h, fill, fill_rgb, stroke, stroke_rgb, stroke_width);
}

std::vector<Op> record(const std::vector<PrintPara>& paras, const PdfPageSetup& setup) {
    g_ops.clear();
    PdfCalls calls{&rec_create, &rec_destroy, &rec_begin, &rec_end, &rec_info, &rec_finish, &rec_text, &rec_width, &rec_rect};
    render_pdf_document(paras, setup, {"Bench", "Kestova Writer"}, calls);
    return g_ops;
}

size_t replay(const std::vector<Op>& ops) {
    kstv_pdf* pdf = nullptr;
    size_t size = 0;
    std::vector<uint8_t> bytes;
    double sink = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
            case Op::kCreate: pdf = kstv_pdf_create(op.a, op.b); break;
            case Op::kInfo: kstv_pdf_set_info(pdf, op.text.c_str(), op.text2.c_str()); break;
            case Op::kBegin: kstv_pdf_begin_page(pdf); break;
            case Op::kEnd: kstv_pdf_end_page(pdf); break;
            case Op::kText: kstv_pdf_text(pdf, op.a, op.b, op.c, op.flags, op.rgb, op.text.c_str()); break;
            case Op::kWidth: sink += kstv_pdf_text_width(op.a, op.flags, op.text.c_str()); break;
            case Op::kRect: kstv_pdf_rect(pdf, op.a, op.b, op.c, op.d, 1, op.rgb, 0, 0, 0); break;
            case Op::kFinish:
                if (op.sized) {
                    bytes.assign(size, 0);
                    kstv_pdf_finish(pdf, bytes.data(), &size);
                } else {
                    kstv_pdf_finish(pdf, nullptr, &size);
                }
                break;
            case Op::kDestroy: kstv_pdf_destroy(pdf); break;
        }
    }
    benchmark::DoNotOptimize(sink);
    return bytes.size();
}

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
const std::vector<Op>& pages_ops() {
    static const auto ops = record(pages(), {});
    return ops;
}
const std::vector<Op>& narrow_ops() {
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
    const auto page_count = [](const std::vector<Op>& ops) {
        size_t n = 0;
        for (const Op& op : ops) n += op.kind == Op::kBegin;
        return n;
    };
    std::printf("pages: %zu of text, %zu of the 1-point line\n", page_count(pages_ops()), page_count(narrow_ops()));
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("PDF of print paragraphs", {
        {"render_pdf_document, 300 pages / replayed kstv_pdf calls", "BM_RenderPages", "BM_ReplayPages", 2.0},
        {"render_pdf_document, 1-point line / replayed kstv_pdf calls", "BM_RenderNarrow", "BM_ReplayNarrow", 2.0},
    });
    return 0;
}
