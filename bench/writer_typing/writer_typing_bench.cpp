// A keystroke in a 500-page document (about 5,000 paragraphs): TextEditor::on_char into a middle
// paragraph, then that paragraph measured line by line and wrapped again at the page's text width,
// and the status line's counts; against TextEditor::wrap_text alone on the same paragraph in the
// same run. Target: a keystroke costs at most twice the wrap.
#include <benchmark/benchmark.h>

#include <string>

#include "support/median_ratios.hpp"
#include "support/writer_document.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;

constexpr int32_t kParagraphs = 5000;
constexpr int32_t kMiddle = kParagraphs / 2;
constexpr float kFontPx = 12.0f * 96 / 72;
constexpr float kTextWidth = 816 - 2 * 96;  // Letter at zoom 1 with normal margins
constexpr int kBatch = 32;                  // keystrokes between two restores of the paragraph


TextEditor& document() {
    static TextEditor* editor = [] {
        auto* e = new TextEditor();
        e->init();
        e->insert_text(kstv::bench::generated_writer_text(kParagraphs, 40, 40));
        e->sync_char_fmts();
        e->status_text();  // counts the document once, as the first paint does
        return e;
    }();
    return *editor;
}

float relayout(TextEditor& e, const std::string& text) {
    float width = 0;
    for (const TextEditor::LineSpan& line : e.wrap_text(nullptr, text, kTextWidth, kFontPx, 0, false))
        width += e.measure_span(kMiddle, text, line.start, line.length, kFontPx);
    return width;
}

void BM_KeystrokeRelayoutAndStatus(benchmark::State& state) {
    TextEditor& e = document();
    const int32_t base = e.paragraph_length(kMiddle);
    int typed = 0;
    for (auto _ : state) {
        e.on_char(static_cast<uint32_t>('a' + typed % 26));
        const std::string text = e.read_paragraph(kMiddle);
        benchmark::DoNotOptimize(relayout(e, text));
        benchmark::DoNotOptimize(e.status_text());
        if (++typed == kBatch) {
            state.PauseTiming();
            e.do_erase(kMiddle, base / 2, kBatch);
            e.set_caret(kMiddle, base / 2);
            typed = 0;
            state.ResumeTiming();
        }
    }
}

void BM_WrapAlone(benchmark::State& state) {
    TextEditor& e = document();
    std::string text = e.read_paragraph(kMiddle);
    text.insert(text.size() / 2, std::string(kBatch / 2, 'a'));  // the typing's average length
    for (auto _ : state) benchmark::DoNotOptimize(e.wrap_text(nullptr, text, kTextWidth, kFontPx, 0, false));
}

BENCHMARK(BM_KeystrokeRelayoutAndStatus)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapAlone)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    TextEditor& e = document();
    e.set_caret(kMiddle, e.paragraph_length(kMiddle) / 2);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("a keystroke in a 500-page document against wrapping its paragraph", {
        {"on_char + measure + wrap + status / wrap_text alone", "BM_KeystrokeRelayoutAndStatus", "BM_WrapAlone", 2.0},
    });
    return 0;
}
