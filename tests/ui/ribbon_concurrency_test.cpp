// Icon drawing from several threads: off-screen renders of the icon sheet beside a window-like
// paint of a ribbon while the icon folder changes, and beside a real window repainting its ribbon
// on the UI thread. The folder and the cache are shared by all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "kstv_ui_test.h"
#include "ribbon/icons.hpp"
#include "ribbon_support.hpp"
#include "support/temp_dir.hpp"
#include "window_support.hpp"

// Cairo hands buffers between threads through lock-free pools built on atomics of its own. It is
// not instrumented, so ThreadSanitizer sees the hand-over only through the memcpy and malloc it
// intercepts, and reports it as a race inside Cairo. Reports with a Cairo frame are suppressed:
// Cairo's own loads and stores are never checked anyway, while races between accesses made by our
// code (the icon folder, the cache, the decoded images) have no Cairo frame and are still reported.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libcairo.so.2\n";
}

namespace {

using namespace kstv::test;

TEST(RibbonIconConcurrency, SheetsAndRibbonPaintsShareTheCache) {
    TempDir dir;
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    ASSERT_EQ(kstv_ui_image_save_png((dir / "bold.png").c_str(), red.data(), 16, 16, 0), KSTV_OK);
    ASSERT_EQ(kstv_ui_image_save_png((dir / "paste.png").c_str(), red.data(), 16, 16, 0), KSTV_OK);
    kstv_ui_ribbon_set_icon_dir(dir.str().c_str());

    std::atomic<int> failures{0};
    auto sheets = [&] {
        std::vector<uint32_t> pixels(760 * 540);
        for (int i = 0; i < 4; ++i) {
            if (kstv_ui_render_to_pixels(kstv_ui_icon_sheet_draw, 760, 540, 1.0f, nullptr, pixels.data()) != KSTV_OK ||
                pixels[25 * 760 + 342] != 0xFFFF0000u)
                ++failures;
        }
    };
    // Stands in for a window's paint on the UI thread: its own ribbon, the same icon cache.
    auto window_paint = [&] {
        for (int i = 0; i < 4; ++i) {
            ui::Ribbon r = sample(i % 2 == 0 ? ui::SampleVariant::spreadsheet : ui::SampleVariant::word_processor);
            paint_ribbon(r, ui::dark_theme(), 1200, 130);
        }
    };
    auto folder_changes = [&] {
        for (int i = 0; i < 50; ++i) {
            kstv_ui_ribbon_set_icon_dir(dir.str().c_str());
            if (ui::icon_folder() != dir.str()) ++failures;
        }
    };
    // Named icons, found and missing, counted while another thread reads and resets the counts.
    auto named_sheets = [&] {
        const char* names[] = {"bold", "missing", nullptr};
        std::vector<uint32_t> pixels(336 * 72);
        for (int i = 0; i < 4; ++i)
            if (kstv_ui_render_to_pixels(kstv_ui_test_named_icon_sheet_draw, 336, 72, 1.0f, names, pixels.data()) !=
                KSTV_OK)
                ++failures;
    };
    auto count_reads = [&] {
        for (int i = 0; i < 50; ++i) {
            kstv_ui_test_ribbon_icons counts{};
            kstv_ui_test_ribbon_icon_counts(&counts, i % 5 == 0);
            if (counts.fallback_marks < 0 || counts.named_files < 0) ++failures;
        }
    };
    std::thread a(sheets), b(sheets), c(window_paint), d(folder_changes), e(named_sheets), f(count_reads);
    a.join();
    b.join();
    c.join();
    d.join();
    e.join();
    f.join();
    EXPECT_EQ(failures.load(), 0);
}

using RibbonWindowConcurrency = WindowTest;

TEST_F(RibbonWindowConcurrency, IconSheetsBesideAWindowPaintingItsRibbon) {
    TempDir dir;
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    ASSERT_EQ(kstv_ui_image_save_png((dir / "bold.png").c_str(), red.data(), 16, 16, 0), KSTV_OK);
    kstv_ui_ribbon_set_icon_dir(dir.str().c_str());

    kstv_ui_window* w = make_window("icons", 900, 300);
    const char* tabs[] = {"Archivo", "Inicio"};
    ASSERT_EQ(kstv_ui_attach_ribbon(w, tabs, 2, 1, nullptr), KSTV_OK);
    for (int32_t tab = 0; tab < 2; ++tab) {
        const int32_t g = kstv_ui_ribbon_add_group(w, tab, "Fuente");
        for (int32_t icon = 1; icon <= 20; ++icon)
            ASSERT_EQ(kstv_ui_ribbon_add_icon_button(w, tab, g, "x", icon, icon % 2, 0), KSTV_OK);
        ASSERT_EQ(kstv_ui_ribbon_add_big_button_named(w, tab, g, "font.bold", "bold", "Negrita", 0, 0), KSTV_OK);
    }
    ASSERT_EQ(kstv_ui_show_window(w), KSTV_OK);

    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    auto sheets = [&] {
        std::vector<uint32_t> pixels(760 * 540);
        for (int i = 0; i < 3; ++i)
            if (kstv_ui_render_to_pixels(kstv_ui_icon_sheet_draw, 760, 540, 1.0f, nullptr, pixels.data()) != KSTV_OK ||
                pixels[25 * 760 + 342] != 0xFFFF0000u)
                ++failures;
    };
    std::thread a(sheets), b(sheets);
    std::thread joiner([&] {
        a.join();
        b.join();
        done.store(true);
    });
    // The UI thread keeps switching tabs, each switch repainting the band with its icons.
    int32_t paints = 0;
    while (!done.load() || paints < 4) {
        kstv_ui_set_active_tab(w, paints % 2);
        kstv_ui_test_pump(0);
        ++paints;
    }
    joiner.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(info(w).paint_count, 4);
}

}  // namespace
