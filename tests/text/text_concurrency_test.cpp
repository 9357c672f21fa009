#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "text_fixture.hpp"

// HarfBuzz publishes its lazily made language and script tables with atomics inside its own
// library, which is not built for ThreadSanitizer, so their first use from several threads reads
// as a race. Races between our own accesses are still reported.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    return "race:libharfbuzz.so.0\n";
}

using namespace kstv::test;

// Eight threads load faces (by file and by family), shape, read, wrap and release, and hand runs
// to each other for release, all at once.
TEST(TextConcurrency, LoadShapeReleaseFromEightThreads) {
    constexpr int kThreads = 8, kRounds = 25;
    std::vector<std::atomic<kstv_shaped_run*>> mailbox(kThreads);
    for (auto& m : mailbox) m = nullptr;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                kstv_font_face* face = nullptr;
                const kstv_result code = t % 2 == 0
                                             ? kstv_font_load_file(kDejaVuSans.c_str(), 0, &face, nullptr)
                                             : kstv_font_load_family("DejaVu Sans", 0, 0, &face, nullptr);
                if (code != KSTV_OK) {
                    ++failures;
                    continue;
                }
                const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
                kstv_shaped_run* run = nullptr;
                if (kstv_text_shape(face, 10.0f + t, text.c_str(), -1, &run, nullptr) != KSTV_OK) ++failures;
                std::vector<kstv_glyph> g(64);
                if (kstv_shaped_run_get_glyphs(run, g.data(), 64) != static_cast<int32_t>(text.size())) ++failures;
                int32_t breaks[16];
                kstv_text_wrap(face, 12, text.c_str(), -1, 30, breaks, 16);
                // Leave the run for the next thread and release whatever the previous one left.
                kstv_shaped_run* left = mailbox[(t + 1) % kThreads].exchange(run);
                kstv_shaped_run_advance(left);
                kstv_shaped_run_release(left);
                kstv_font_face_release(face);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (auto& m : mailbox) kstv_shaped_run_release(m.exchange(nullptr));
    EXPECT_EQ(failures.load(), 0);
}
