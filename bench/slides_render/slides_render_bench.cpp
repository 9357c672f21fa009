// The slide canvas at full-screen size: paint_slide of a busy slide (40 text boxes with mixed
// runs and character spacing, 60 shapes of every kind with dashes and arrow ends, four 1024 x 1024
// pictures with crop, a 6 x 6 table, WordArt) into a 1920 x 1080 frame through
// kstv_ui_render_to_pixels, beside the same call with a paint that fills the whole surface once.
// The repetitions are interleaved and the medians compared (target: at most 40 x the fill). The
// same slide without its pictures and a frame of the slideshow halfway through a fade are printed
// beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "support/median_ratios.hpp"
#include "support/slides_show_deck.hpp"

namespace {

using kestova::slides::MainWindow;
using namespace kestova::slides;

// Scene's slide rectangle, the pixel buffers and the render calls share this size, so a change
// here moves them together: 1920 * 1080 is 2,073,600 pixels a frame.
constexpr int32_t kWidth = 1920, kHeight = 1080;

// Each position depends only on the loop index, so two calls return equal slides. Scene relies on
// this when it strips the pictures from one of them.
Slide busy_slide() {
    Slide s;
    s.has_background = true;
    s.background = 0xFFF4F6FA;
    for (int i = 0; i < 4; ++i) {
        Picture p;
        p.x = 0.02f + 0.245f * static_cast<float>(i);
        p.y = 0.62f;
        p.w = 0.22f;
        p.h = 0.3f;
        p.px_width = p.px_height = 1024;
        p.pixels.resize(1024 * 1024);
        // The shift binds tighter than the mask, so bits 8 to 31 of the product become the colour
        // under a full top byte. For k = 1 the product is 0x9E3779B1 and the pixel 0xFF9E3779;
        // neighbouring pixels therefore differ widely.
        for (size_t k = 0; k < p.pixels.size(); ++k)
            p.pixels[k] = 0xFF000000u | static_cast<uint32_t>((k * 2654435761u) >> 8 & 0xFFFFFF);
        // The left edge moves through 0, 0.1, 0.2 and 0.3; with the width of 0.6 the crop ends at
        // 0.9 at the furthest, inside the picture.
        p.crop_x = 0.1f * static_cast<float>(i);
        p.crop_w = 0.6f;
        p.crop_y = 0.05f;
        p.crop_h = 0.8f;
        s.pictures.push_back(std::move(p));
    }
    for (int i = 0; i < 60; ++i) {
        Shape sh;
        // Sixty shapes over 32 kinds: 0 to 27 come twice, 28 to 31 once.
        sh.kind = i % 32;
        // Two rows of 30. The step of 0.016 is far below the width of 0.12, so neighbours overlap
        // heavily.
        sh.x = 0.02f + 0.016f * static_cast<float>(i % 30);
        sh.y = 0.05f + 0.25f * static_cast<float>(i / 30);
        sh.w = 0.12f;
        sh.h = 0.15f;
        sh.dash = i % 5;
        sh.arrow_start = i % 5;
        // The shift by two keeps the two ends of a shape different: i = 4 gives start 4 and end 1.
        sh.arrow_end = (i + 2) % 5;
        sh.rotation = static_cast<float>(i % 4) * 15;
        sh.flip_h = i % 7 == 0;
        sh.fill = 0x804F81BD;
        s.shapes.push_back(sh);
    }
    for (int i = 0; i < 40; ++i) {
        // Four columns by ten rows, the row coming from integer division: i = 39 lands at x =
        // 0.86, y = 0.535. The row step of 0.055 leaves a small gap under the height of 0.05.
        TextBox b = make_text_box(0.5f + 0.12f * static_cast<float>(i % 4), 0.04f + 0.055f * static_cast<float>(i / 4),
                                  0.12f, 0.05f, "", 12, false, i % 4, 0xFF203040);
        const std::vector<std::string> pieces = {"Quarterly ", "results ", "and ", "next steps"};
        for (size_t k = 0; k < pieces.size(); ++k) {
            TextRun r;
            r.text = pieces[k];
            r.bold = k == 1;
            r.italic = k == 2;
            r.spacing = k == 3 ? 1.5f : 0;
            r.baseline = k == 2 && i % 3 == 0 ? 0.3f : 0;
            r.has_color = k == 1;
            r.color = 0xFFC0392B;
            // The box holds its text both whole and as runs, and the two must agree. The append
            // has to come before the move below, which empties the run.
            b.text += r.text;
            b.runs.push_back(std::move(r));
        }
        b.list_style = i % 3;
        s.boxes.push_back(std::move(b));
    }
    Table t;
    t.x = 0.5f;
    t.y = 0.6f;
    t.w = 0.45f;
    t.h = 0.32f;
    t.rows = t.cols = 6;
    // The cell count must equal rows * cols, here 6 * 6.
    t.cells.resize(36);
    for (size_t k = 0; k < t.cells.size(); ++k) {
        t.cells[k].text = "Cell " + std::to_string(k);
        t.cells[k].has_fill = k % 2 == 0;
        t.cells[k].fill_color = 0xFFDDE5F2;
        t.cells[k].bold = k < 6;
    }
    s.tables.push_back(std::move(t));
    WordArt art;
    art.text = "Kestova Slides";
    art.x = 0.05f;
    art.y = 0.42f;
    art.w = 0.4f;
    art.h = 0.16f;
    s.word_arts.push_back(art);
    return s;
}

// Slide 0 is the full slide and slide 1 the same without pictures; the index given to paint_busy
// selects between them.
struct Scene {
    MainWindow window;
    Scene() {
        window.deck.slides.push_back(busy_slide());
        window.deck.slides.push_back(busy_slide());
        window.deck.slides[1].pictures.clear();
        window.slide_x = window.slide_y = 0;
        window.slide_w = kWidth;
        window.slide_h = kHeight;
    }
};

Scene& scene() {
    // Allocated and kept until the process ends, so no window destructor runs after main has shut
    // the UI library down.
    static Scene* s = new Scene;
    return *s;
}

// The user pointer carries only the window, so the slide index is a template argument, giving each
// slide its own plain function pointer. Inside, the name Slide means that index and hides the
// type.
template <size_t Slide>
void paint_busy(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float scale, void* user) {
    auto& w = *static_cast<MainWindow*>(user);
    // This covers the same area as paint_fill, so the measured ratio includes one fill of its own.
    kstv_canvas_fill_rect(c, 0, 0, kWidth, kHeight, w.slide_background_color(&w.deck.slides[Slide]));
    w.paint_slide(c, w.deck.slides[Slide], scale, 1, false);
}

void paint_fill(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void*) {
    kstv_canvas_fill_rect(c, 0, 0, kWidth, kHeight, 0xFFF4F6FA);
}

// A frame of the slideshow halfway through a fade between two slides of bench/slides_show's deck.
struct ShowScene {
    MainWindow window;
    ShowScene() {
        kstv::bench::build_show_deck(window.deck, 2, 1 << 30);
        window.show_running = true;
        window.current_slide = 1;
        // The fade runs from slide 0 to slide 1, the current one.
        window.transition_playing = true;
        window.transition_kind = 1;
        window.transition_from_slide = 0;
    }
};

ShowScene& show_scene() {
    static ShowScene* s = new ShowScene;
    return *s;
}

void paint_show_frame(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    auto& win = *static_cast<MainWindow*>(user);
    // Set again for each frame, so every frame shows the same point of the fade however long the
    // benchmark runs. 1 << 29 is half of the 1 << 30 passed to build_show_deck, and a few
    // milliseconds between here and the painting do not matter at that length.
    win.transition_start_ms = now_ms() - (1 << 29);  // halfway

    win.paint_show(c, x, y, w, h, scale);
}

void BM_ShowFadeFrame(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_show_frame, kWidth, kHeight, 1, &show_scene().window, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_PaintSlide(benchmark::State& state) {
    // Allocated outside the loop, so that only the rendering is timed. The cast makes the product
    // a size_t before it is multiplied.
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_busy<0>, kWidth, kHeight, 1, &scene().window, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// The same slide without its four pictures: what the slide painter costs beside the picture
// resampling of kstv_canvas_draw_image.
void BM_PaintSlideWithoutPictures(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_busy<1>, kWidth, kHeight, 1, &scene().window, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_OneFill(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_fill, kWidth, kHeight, 1, nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// Nine repetitions, an odd number, make the median one measured value, the fifth in order. All
// four use the same settings, so their medians compare evenly.
BENCHMARK(BM_PaintSlide)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2);
BENCHMARK(BM_PaintSlideWithoutPictures)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2);
BENCHMARK(BM_ShowFadeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2);
BENCHMARK(BM_OneFill)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
    const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
    kstv_init(&rt, nullptr);
    const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    kstv_ui_init(&ui, nullptr);
    // Built after both libraries are initialised and before the timing, so that filling the four
    // million-pixel pictures is not counted in a frame.
    scene();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The names must match the registered functions, since they pair the medians. The 1e9 stands
    // for no target, a ratio no frame will reach.
    reporter.print_ratios("slides_render", {{"paint_slide of a busy slide / one fill, 1920 x 1080", "BM_PaintSlide",
                                             "BM_OneFill", 40.0},
                                            {"the same slide without its pictures / one fill (no target)",
                                             "BM_PaintSlideWithoutPictures", "BM_OneFill", 1e9},
                                            {"a show frame halfway through a fade / one fill (no target)",
                                             "BM_ShowFadeFrame", "BM_OneFill", 1e9}});
    // Shut down in the reverse order of initialisation, the UI before the runtime.
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
