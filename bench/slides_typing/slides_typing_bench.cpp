// Typing into a text box of 2,000 runs (100 KB) at its middle, through the character handler
// with autocorrect on (a space after every fourth letter), against inserting the same characters
// into a plain string of the same text; and bold toggled over a selection of all 2,000 runs
// (split, apply, merge) against copying the run list once.
#include <string>
#include <vector>

#include "main_window.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::slides::MainWindow;
using kestova::slides::TextBox;
using kestova::slides::TextRun;

// Two pairs of benchmarks start from the same generated box: typing is paired with plain string
// inserts, and the bold toggle with a copy of the run list. The two that edit share one window,
// which lives for the whole process, and each iteration puts a fresh box back into its first slide
// before timing resumes, so the random order of repetitions does not change what they measure.
// main builds the window first and prints both ratios from the medians.
constexpr int kRuns = 2000;
constexpr size_t kRunBytes = 50;
constexpr int kTyped = 1000;

// Runs of words alternating bold and colour, so no two neighbours merge.
TextBox long_box() {
    TextBox box;
    box.w = box.h = 0.5f;
    for (int i = 0; i < kRuns; ++i) {
        TextRun r;
        // The first 50 bytes end with the space after "adipiscing", so the middle of the whole
        // text, byte 50,000, falls exactly between two runs.
        r.text = std::string("lorem ipsum dolor sit amet consectetur adipiscing elit").substr(0, kRunBytes);
        r.bold = i % 2 == 0;
        r.has_color = true;
        r.color = 0xFF000000u + static_cast<uint32_t>(i);
        box.runs.push_back(std::move(r));
    }
    box.sync_text_from_runs();
    return box;
}

// Repeats k, l, m, n, space, so 1,000 characters hold 200 spaces.
char typed(int i) { return i % 5 == 4 ? ' ' : static_cast<char>('k' + i % 5); }

MainWindow& window() {
    static MainWindow* w = [] {
        auto* m = new MainWindow();
        m->deck.insert_slide(0, 2);
        m->deck.slides[0].boxes.push_back(long_box());
        return m;
    }();
    return *w;
}

void BM_TypeIntoRuns(benchmark::State& state) {
    MainWindow& w = window();
    const TextBox fresh = long_box();
    for (auto _ : state) {
        state.PauseTiming();
        // Restoring the box and emptying the history, both untimed, keeps each iteration from
        // typing into the text and undo entries left by the one before.
        w.deck.slides[0].boxes[0] = fresh;
        w.undo_stack.clear();
        w.begin_text_edit(0, fresh.text.size() / 2);
        w.undo_pending = false;
        state.ResumeTiming();
        for (int i = 0; i < kTyped; ++i) w.on_char(static_cast<unsigned char>(typed(i)));
    }
    // Checks the last iteration: 100,000 bytes must have become 101,000, so a correction that
    // changed the net length would also fail here.
    if (w.deck.slides[0].boxes[0].text.size() != fresh.text.size() + kTyped) state.SkipWithError("typing lost text");
}

void BM_StringInsert(benchmark::State& state) {
    const std::string fresh = long_box().text;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        text = fresh;
        state.ResumeTiming();
        size_t at = text.size() / 2;
        // The position moves on with each insert to keep the characters in typing order; each one
        // shifts the 50,000 bytes behind it.
        for (int i = 0; i < kTyped; ++i) text.insert(at++, 1, typed(i));
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_BoldAcrossRuns(benchmark::State& state) {
    MainWindow& w = window();
    const TextBox fresh = long_box();
    for (auto _ : state) {
        state.PauseTiming();
        w.deck.slides[0].boxes[0] = fresh;
        w.selected_box = 0;
        // Ten bytes in from either end, the selection cuts the first run into 10 + 40 bytes and
        // the last into 40 + 10, which is where the two extra runs in the check below come from.
        w.caret = fresh.text.size() - 10;
        w.selection_anchor = 10;
        state.ResumeTiming();
        w.apply_run_format([](TextRun& r) { r.bold = !r.bold; });
    }
    if (w.deck.slides[0].boxes[0].runs.size() != kRuns + 2) state.SkipWithError("the runs were not split at the ends");
}

void BM_CopyRuns(benchmark::State& state) {
    const TextBox fresh = long_box();
    for (auto _ : state) {
        std::vector<TextRun> copy = fresh.runs;
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_TypeIntoRuns)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringInsert)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoldAcrossRuns)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRuns)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    window();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("editing a 2,000-run box against plain strings", {
        {"1,000 typed characters / plain string inserts", "BM_TypeIntoRuns", "BM_StringInsert", 4.0},
        {"bold over 2,000 runs / one copy of the run list", "BM_BoldAcrossRuns", "BM_CopyRuns", 4.0},
    });
    return 0;
}
