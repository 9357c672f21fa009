// push_undo on a 100-slide deck whose pictures hold 8 Mpx in all (the snapshot limit), against a
// plain copy of the same pixel bytes made in the same run: the snapshot's cost beyond the pixels
// themselves. The history is emptied between iterations so each push copies into fresh memory.
#include <cstring>
#include <vector>

#include "main_window.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::slides::MainWindow;

constexpr int kSlides = 100;
constexpr uint64_t kPixels = 8388608;  // the snapshot limit, spread over one picture a slide

MainWindow& deck_window() {
    static MainWindow* w = [] {
        auto* window = new MainWindow();
        for (int s = 0; s < kSlides; ++s) {
            const uint64_t at = window->deck.insert_slide(window->deck.slides.size(), 1);
            window->deck.slides[at].boxes[0].text = "Slide " + std::to_string(s);
            window->deck.slides[at].boxes[1].text = "First point\nSecond point\nThird point";
            const uint64_t count = kPixels / kSlides + (static_cast<uint64_t>(s) < kPixels % kSlides ? 1 : 0);
            kestova::slides::Picture picture;
            picture.px_width = static_cast<int32_t>(count);
            picture.px_height = 1;
            picture.pixels.assign(count, 0xFF000000u + static_cast<uint32_t>(s));
            window->deck.add_picture(at, picture);
        }
        return window;
    }();
    return *w;
}

void BM_PushUndo(benchmark::State& state) {
    MainWindow& w = deck_window();
    for (auto _ : state) {
        w.push_undo();
        state.PauseTiming();
        if (w.undo_stack.size() != 1) state.SkipWithError("the snapshot was refused");
        w.undo_stack.clear();
        state.ResumeTiming();
    }
    if (w.deck.picture_pixel_count() != kPixels) state.SkipWithError("the deck does not hold 8 Mpx");
}

void BM_CopyPixels(benchmark::State& state) {
    MainWindow& w = deck_window();
    for (auto _ : state) {
        std::vector<std::vector<uint32_t>> copies;
        copies.reserve(kSlides);
        for (const auto& slide : w.deck.slides)
            for (const auto& picture : slide.pictures) copies.emplace_back(picture.pixels);
        benchmark::DoNotOptimize(copies.data());
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PushUndo)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPixels)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    deck_window();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("undo snapshot against copying its pixels", {
        {"push_undo of 100 slides, 8 Mpx / plain pixel copy", "BM_PushUndo", "BM_CopyPixels", 1.5},
    });
    return 0;
}
