// TextEditor::paint on a generated 500-page document (5,000 paragraphs, Letter, print layout),
// each paint a whole 1280 x 900 frame rendered off screen:
//   keystroke  TextEditor::on_char into the paragraph shown in the middle of the window, then the
//              repaint with the line cache warm, against a quarter of a 60 Hz frame (4.17 ms,
//              target: at most 1), with the toolkit's empty frame and a repaint of the unchanged
//              document from the same run beside it, and its ratio to TextEditor::wrap_text alone
//              on that paragraph at the page's text width;
//   cold       the first paint of the document (the line cache emptied), against wrap_text over
//              every paragraph (target: at most 1.5).
// Everything runs with the allocator thresholds the program sets at its start-up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "program.hpp"
#include "support/load_average.hpp"
#include "support/median_ratios.hpp"
#include "support/writer_document.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;

constexpr int32_t kParagraphs = 5000;
constexpr int32_t kMiddle = kParagraphs / 2;
constexpr int32_t kWidth = 1280, kHeight = 900;
constexpr float kFontPx = 12.0f * 96 / 72;
constexpr float kTextWidth = 816 - 2 * 96;  // Letter at zoom 1 with normal margins
constexpr int kBatch = 32;                  // keystrokes between two restores of the paragraph


void paint_editor(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale, void* user) {
    static_cast<TextEditor*>(user)->paint(canvas, x, y, width, height, scale);
}

std::vector<uint32_t>& frame() {
    static std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    return pixels;
}

void repaint(TextEditor& e) { kstv_ui_render_to_pixels(paint_editor, kWidth, kHeight, 1, &e, frame().data()); }

TextEditor& document() {
    static TextEditor* editor = [] {
        auto* e = new TextEditor();
        e->init();
        e->insert_text(kstv::bench::generated_writer_text(kParagraphs, 28, 28));
        repaint(*e);
        // The middle paragraph in the middle of the window.
        for (const auto& box : e->line_boxes)
            if (box.paragraph == kMiddle) {
                e->scroll_y = box.top - e->doc_area_top - kHeight / 2.0f;
                break;
            }
        e->set_caret(kMiddle, e->paragraph_length(kMiddle) / 2);
        repaint(*e);
        return e;
    }();
    return *editor;
}

void BM_KeystrokeAndRepaint(benchmark::State& state) {
    TextEditor& e = document();
    const int32_t base = e.paragraph_length(kMiddle);
    const uint64_t wraps = e.paint_wraps;
    int typed = 0;
    for (auto _ : state) {
        e.on_char(static_cast<uint32_t>('a' + typed % 26));
        repaint(e);
        if (++typed == kBatch) {
            state.PauseTiming();
            e.do_erase(kMiddle, base / 2, kBatch);
            e.set_caret(kMiddle, base / 2);
            repaint(e);
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["wraps_per_paint"] =
        static_cast<double>(e.paint_wraps - wraps) / static_cast<double>(state.iterations() + state.iterations() / kBatch);
}

// What the frame alone costs: the toolkit's off-screen 1280 x 900 render with nothing drawn, and
// a repaint of the unchanged document.
void paint_nothing(kstv_canvas*, int32_t, int32_t, int32_t, int32_t, float, void*) {}

void BM_EmptyFrame(benchmark::State& state) {
    for (auto _ : state) kstv_ui_render_to_pixels(paint_nothing, kWidth, kHeight, 1, nullptr, frame().data());
}

void BM_RepaintUnchanged(benchmark::State& state) {
    TextEditor& e = document();
    for (auto _ : state) repaint(e);
}

void BM_WrapEditedParagraph(benchmark::State& state) {
    TextEditor& e = document();
    std::string text = e.read_paragraph(kMiddle);
    text.insert(text.size() / 2, std::string(kBatch / 2, 'a'));  // the typing's average length
    for (auto _ : state) benchmark::DoNotOptimize(e.wrap_text(nullptr, text, kTextWidth, kFontPx, 0, false));
}

void BM_ColdPaint(benchmark::State& state) {
    TextEditor& e = document();
    for (auto _ : state) {
        e.layout_cache.clear();
        repaint(e);
    }
}

void BM_WrapEveryParagraph(benchmark::State& state) {
    TextEditor& e = document();
    std::vector<std::string> texts;
    for (int32_t p = 0; p < kParagraphs; ++p) texts.push_back(e.read_paragraph(p));
    for (auto _ : state)
        for (const std::string& text : texts) benchmark::DoNotOptimize(e.wrap_text(nullptr, text, kTextWidth, kFontPx, 0, false));
}

BENCHMARK(BM_KeystrokeAndRepaint)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapEditedParagraph)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintUnchanged)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdPaint)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapEveryParagraph)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The allocator thresholds the program sets at its start-up, for every side.
    const bool thresholds = kestova::writer::set_allocator_thresholds();
    std::printf("allocator thresholds as the program sets them: %s; load average %.1f\n", thresholds ? "set" : "refused",
                kstv::bench::load_average());
    const kstv_init_options runtime{"writer", KSTV_RUNTIME_ABI_VERSION, 0};
    const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    if (kstv_init(&runtime, nullptr) != KSTV_OK || kstv_ui_init(&ui, nullptr) != KSTV_OK) {
        std::fprintf(stderr, "runtime or toolkit failed to start\n");
        return 1;
    }
    TextEditor& e = document();
    std::printf("document: %d paragraphs, %zu pages, %zu line boxes\n", e.paragraph_count(), e.page_tops.size(),
                e.line_boxes.size());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("painting a 500-page document", {
        {"cold first paint / wrap_text of every paragraph", "BM_ColdPaint", "BM_WrapEveryParagraph", 1.5},
    });
    // The keystroke against its budget: a quarter of a 60 Hz frame. Beside it, what the frame
    // alone costs in the same run (the floor the toolkit sets) and the paragraph's wrap.
    constexpr double kBudgetUs = 1e6 / 60 / 4;
    const double keystroke = reporter.median("BM_KeystrokeAndRepaint");
    if (keystroke > 0) {
        const double ratio = keystroke / kBudgetUs;
        std::printf("  %-55s %.3f (<= 1.00) %s\n", "keystroke + 1280x900 repaint (warm cache) / 4.17 ms", ratio,
                    ratio <= 1 ? "ok" : "OVER");
        std::printf("  beside it: %.0f us a keystroke; empty 1280x900 frame %.0f us, repaint of the unchanged document "
                    "%.0f us, wrap_text of the paragraph %.1f us\n",
                    keystroke, reporter.median("BM_EmptyFrame"), reporter.median("BM_RepaintUnchanged"),
                    reporter.median("BM_WrapEditedParagraph"));
    }
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
