// Typefaces are resolved and cached process-wide; measuring and off-screen rendering may run on
// any thread at once and must give the same answers as one thread alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kstv_ui.h"

namespace {

// Mixes ordinary names, names meant to be unknown and a null, so that lookups and fallbacks run
// side by side. kFamiliesCount below must match the number of entries.
const char* const kFamilies[] = {"Arial", "Calibri", "Cambria", "DejaVu Sans", "Unknown Family One",
                                 "Liberation Mono", nullptr, "Unknown Family Two"};

float width_of(int family, int style) {
    return kstv_canvas_measure_text_font(nullptr, "Concurrent caf\xC3\xA9 text", -1, 17, style, kFamilies[family]);
}

// user points to an int index into kFamilies, which must stay alive until the render returns.
void paint(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    const int family = *static_cast<int*>(user);
    kstv_canvas_draw_text_font(canvas, "Rendered on a worker", -1, 4, 24, 18, 0xFFFFFFFF, 1, kFamilies[family]);
}

TEST(TypefaceConcurrency, ThreadsResolveMeasureAndRenderConsistently) {
    constexpr int kThreads = 8, kFamiliesCount = 8;
    // Both outer vectors get their full size before any thread starts, and each thread touches
    // only its own element, so no lock is needed.
    std::vector<std::vector<float>> widths(kThreads);
    std::vector<std::vector<uint32_t>> frames(kThreads, std::vector<uint32_t>(200 * 32));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int f = 0; f < kFamiliesCount; ++f) {
                    // Each thread starts at a different family: thread 3 goes 3 to 7, then 0 to 2.
                    const int family = (f + t) % kFamiliesCount;
                    const float w = width_of(family, round % 4);
                    // Styles repeat every four rounds, so the first four cover them all and record
                    // 32 widths per thread. Later rounds only add load.
                    if (round < 4) widths[t].push_back(w);
                }
            int family = t % kFamiliesCount;
            kstv_ui_render_to_pixels(paint, 200, 32, 1.0f, &family, frames[t].data());
        });
    // Joining first makes the workers' results visible and complete before they are read here.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        int i = 0;
        for (int round = 0; round < 4; ++round)
            for (int f = 0; f < kFamiliesCount; ++f) {
                const int family = (f + t) % kFamiliesCount;
                // Walks the same order as the worker, so i stays in step: round 2, f 6 is entry
                // 22. Widths must match exactly, with no tolerance.
                EXPECT_EQ(widths[t][i++], width_of(family, round % 4)) << "thread " << t << " family " << family;
            }
        std::vector<uint32_t> alone(200 * 32);
        int family = t % kFamiliesCount;
        ASSERT_EQ(kstv_ui_render_to_pixels(paint, 200, 32, 1.0f, &family, alone.data()), KSTV_OK);
        EXPECT_EQ(frames[t], alone) << "thread " << t;
    }
}

}  // namespace
