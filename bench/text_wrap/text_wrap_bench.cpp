// kstv_text_wrap over 1 MB of text against HarfBuzz shaping the same text with the same font
// file at the same size. The two alternate within each iteration, so load from other work on the
// machine hits both alike; the ratio of their median times, wrap / shape, is printed (target <= 1.2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <hb-ft.h>
#include <hb.h>

#include "kstv_text.h"

namespace {

// A single benchmark builds its text, opens the font once for HarfBuzz and once for
// kstv_text_wrap, and gathers one timing of each per iteration. The medians become counters and a
// ratio, which reaches main through last_ratio because it is printed after the run has ended. When
// the font does not load, or a filter leaves the benchmark out, that ratio stays 0.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSizePt = 12;
// FreeType is given whole pixels here: 12 * 96 / 72 = 16. A new kSizePt needs a new value.
constexpr unsigned kPixels = 16;  // 12 pt at 96 dpi

std::string generated_text() {
    std::mt19937 rng(7);
    const std::string letters = "etaoinshrdlucmfwypvbgkjqxz";
    std::string s;
    while (s.size() < (1u << 20)) {
        const int len = 1 + static_cast<int>(rng() % 10);
        // Later letters come from the first 13 entries, 'e' to 'c'. The first letter adds a second
        // draw, so its index runs from 0 to 24 and 'x' is the last one it can reach.
        for (int i = 0; i < len; ++i) s += letters[rng() % 13 + (i == 0 ? rng() % 13 : 0)];
        s += rng() % 12 == 0 ? ". " : " ";
    }
    // The last word may overshoot, so the text is cut to exactly 1048576 bytes; it is all ASCII,
    // so no character is split.
    s.resize(1u << 20);
    return s;
}

// The baseline: HarfBuzz alone, with its own FreeType face of the same file and a reused buffer.
class PlainShaper {
public:
    PlainShaper() {
        // After a failure font_ and buffer_ stay null, so shape() may be called only when ok() is
        // true.
        ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, kFont, 0, &face_) == 0;
        if (!ok_) return;
        // The size has to be set first: hb-ft takes the font's scale from the face when the font
        // is created.
        FT_Set_Pixel_Sizes(face_, 0, kPixels);
        font_ = hb_ft_font_create_referenced(face_);
        buffer_ = hb_buffer_create();
    }
    ~PlainShaper() {
        if (buffer_ != nullptr) hb_buffer_destroy(buffer_);
        if (font_ != nullptr) hb_font_destroy(font_);
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    bool ok() const { return ok_; }
    unsigned shape(const std::string& t) {
        // Clearing keeps the buffer's memory but resets direction, script and language, so they
        // are set again on each call.
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf8(buffer_, t.data(), static_cast<int>(t.size()), 0, static_cast<int>(t.size()));
        hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer_, HB_SCRIPT_COMMON);
        hb_buffer_set_language(buffer_, hb_language_from_string("en", -1));
        hb_shape(font_, buffer_, nullptr, 0);
        return hb_buffer_get_length(buffer_);
    }

private:
    bool ok_ = false;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this is the upper of the two middle values: with 40 samples, index 20.
    return v.empty() ? 0 : v[v.size() / 2];
}

double last_ratio = 0;

void BM_WrapAgainstShape(benchmark::State& state) {
    PlainShaper plain;
    kstv_font_face* face = nullptr;
    if (!plain.ok() || kstv_font_load_file(kFont, 0, &face, nullptr) != KSTV_OK) {
        state.SkipWithError("cannot load the font");
        return;
    }
    const std::string text = generated_text();
    std::vector<int32_t> breaks(1 << 16);
    std::vector<double> shape_ms, wrap_ms;
    int32_t lines = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(plain.shape(text));
        // t1 both ends the shaping sample and starts the wrapping one.
        const auto t1 = clock::now();
        lines = kstv_text_wrap(face, kSizePt, text.data(), static_cast<int32_t>(text.size()), 600.0f, breaks.data(),
                               static_cast<int32_t>(breaks.size()));
        benchmark::DoNotOptimize(lines);
        const auto t2 = clock::now();
        shape_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        wrap_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    kstv_font_face_release(face);
    const double base = median(shape_ms), wrap = median(wrap_ms);
    last_ratio = base > 0 ? wrap / base : 0;
    state.counters["hb_shape_ms"] = base;
    state.counters["wrap_ms"] = wrap;
    state.counters["ratio"] = last_ratio;
    state.counters["lines"] = lines;
}

// With a fixed count the library makes no trial runs to find one, so each median rests on 40
// samples.
BENCHMARK(BM_WrapAgainstShape)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("kstv_text_wrap / hb_shape over 1 MB at 12 pt: %.3f (target <= 1.2)\n", last_ratio);
    benchmark::Shutdown();
    return 0;
}
