// Window creation: defaults, DPI, the work-area limit and centring, the UI scale sources, theme
// backgrounds, DPI changes and resizing.
#include <fstream>

#include "window_support.hpp"

namespace kstv::test {
namespace {

// Gives bounds and work area the same rectangle, as if no panel took any space. A test that needs
// them to differ fills the struct by hand.
kstv_ui_test_monitor monitor(int32_t x, int32_t y, int32_t w, int32_t h, int32_t primary) {
    return {x, y, w, h, x, y, w, h, primary};
}

using WindowCreate = WindowTest;

TEST_F(WindowCreate, DefaultsGiveKestovaAt1280By800) {
    const kstv_ui_test_monitor big = monitor(0, 0, 2560, 1440, 1);
    kstv_ui_test_set_monitors(&big, 1);
    // A null title, a zero width and a negative height all count as not given, so each one falls
    // back to its default.
    const kstv_ui_window_options o{nullptr, 0, -5, 1, 0};
    kstv_ui_window* w = nullptr;
    ASSERT_EQ(kstv_ui_create_window(&o, &w, nullptr), 0);
    const kstv_ui_test_window_state s = info(w);
    EXPECT_STREQ(s.title, "Kestova");
    EXPECT_EQ(s.client_width, 1280);
    EXPECT_EQ(s.client_height, 800);
    EXPECT_EQ(s.width, 1280);  // outer size = client size
    EXPECT_EQ(s.dpi, 96);
    EXPECT_FLOAT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.visible, 0);
}

TEST_F(WindowCreate, TitlesFromUtf8) {
    struct Case {
        const char* title;
        const char* shown;
    } cases[] = {{"Libro 1 \xE2\x80\x94 Kestova", "Libro 1 \xE2\x80\x94 Kestova"}, {"", ""}, {"bad \xC3", ""}};
    for (const Case& c : cases) {
        kstv_ui_window* w = make_window(c.title, 100, 100);
        EXPECT_STREQ(info(w).title, c.shown) << c.title;
    }
}

TEST_F(WindowCreate, SystemDpiScalesThenWorkAreaCapsAndCentres) {
    // 1280 x 800 at 144 DPI is 1920 x 1200, more than the 1600 x 1000 work area: 95 % of it.
    const kstv_ui_test_monitor m{0, 0, 1600, 1080, 0, 40, 1600, 1000, 1};
    kstv_ui_test_set_monitors(&m, 1);
    kstv_ui_test_set_system_dpi(144);
    const kstv_ui_window_options o{"Big", 1280, 800, 0, 1};
    kstv_ui_window* w = nullptr;
    ASSERT_EQ(kstv_ui_create_window(&o, &w, nullptr), 0);
    const kstv_ui_test_window_state s = info(w);
    // Both sides pass the limit: 1600 x 0.95 = 1520 and 1000 x 0.95 = 950. Centring gives x =
    // (1600 - 1520) / 2 = 40 and y = (1000 - 950) / 2 = 25, to which the work area's own top of 40
    // is added.
    EXPECT_EQ(s.width, 1520);
    EXPECT_EQ(s.height, 950);
    EXPECT_EQ(s.x, 40);
    EXPECT_EQ(s.y, 40 + 25);
    EXPECT_EQ(s.dpi, 144);
    EXPECT_FLOAT_EQ(s.scale, 1.5f);

    // Within the work area nothing is cut: 600 x 400 at 144 DPI.
    const kstv_ui_window_options small{"Small", 600, 400, 0, 1};
    // The scale is 144 / 96 = 1.5, so the window is 900 x 600. The free space left, 700 x 400, is
    // halved into the offsets 350 and 200.
    ASSERT_EQ(kstv_ui_create_window(&small, &w, nullptr), 0);
    EXPECT_EQ(info(w).width, 900);
    EXPECT_EQ(info(w).height, 600);
    EXPECT_EQ(info(w).x, 350);
    EXPECT_EQ(info(w).y, 40 + 200);
}

// The variable wins over the file and the file over 1. A positive number outside 0.6 to 2 is
// clamped, as 3 becomes 2, but text, zero, a negative value or the 40-digit number is rejected and
// the next source is tried.
TEST_F(WindowCreate, UiScaleFromVariableThenFileThenOne) {
    const std::string file = home().str() + "/.kestova/ui_scale.txt";
    struct Case {
        const char* variable;  // nullptr: unset
        const char* file;      // nullptr: no file
        float scale;
    } cases[] = {
        {"3", "1.5", 2.0f},
        {"0.5", "1.5", 0.6f},
        {"1.25", "1.5", 1.25f},
        {"abc", "1.5", 1.5f},
        {"0", "1.5", 1.5f},
        {"-2", "1.5", 1.5f},
        {"1234567890123456789012345678901234567890", "1.5", 1.5f},
        {nullptr, "1.5", 1.5f},
        {nullptr, "  1.75\n", 1.75f},
        {nullptr, "0.1", 0.6f},
        {nullptr, "word", 1.0f},
        {nullptr, nullptr, 1.0f},
        {"abc", nullptr, 1.0f},
    };
    for (const Case& c : cases) {
        if (c.variable != nullptr) setenv("KESTOVA_UI_SCALE", c.variable, 1);
        else unsetenv("KESTOVA_UI_SCALE");
        // Drops the file of the case before; otherwise a case without a file would still read it.
        std::remove(file.c_str());
        kstv_ui_window* w = make_window("s", 100, 100);  // makes the folder on its first run
        if (c.file != nullptr) {
            // The stream is a temporary, closed at the end of this statement, so the text is
            // written out before the second window reads it. That window is needed because the
            // first took its scale before the file existed.
            std::ofstream(file) << c.file;
            kstv_ui_destroy_window(w);
            w = make_window("s", 100, 100);
        }
        EXPECT_FLOAT_EQ(info(w).ui_scale, c.scale) << (c.variable ? c.variable : "(unset)") << " / "
                                                   << (c.file ? c.file : "(no file)");
        kstv_ui_destroy_window(w);
    }
    // The environment belongs to the whole process, so a value left here could scale the windows
    // of later tests.
    unsetenv("KESTOVA_UI_SCALE");
}

TEST_F(WindowCreate, ThemeBackgroundAndBand) {
    struct Case {
        int32_t dark;
        uint32_t background, strip;
    } cases[] = {{1, 0xFF1E1E1E, 0xFF252526}, {0, 0xFFFAFAFA, 0xFFF3F3F3}};
    for (const Case& c : cases) {
        kstv_ui_window* w = make_window("t", 300, 200, c.dark);
        kstv_ui_show_window(w);
        int32_t width = 0;
        const std::vector<uint32_t> px = frame(w, &width);
        // Pixels lie row by row, so the index is y x width + x. Row 150 is below the band, which
        // is 118 high at scale 1, and row 10 is inside it.
        EXPECT_EQ(px[static_cast<size_t>(150) * width + 10], c.background);
        EXPECT_EQ(px[static_cast<size_t>(10) * width + 10], c.strip);
    }
}

TEST_F(WindowCreate, DpiChangeAndResizeReachTheNextPaint) {
    kstv_ui_window* w = make_window("d", 400, 300);
    Recorder rec;
    kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec);
    kstv_ui_show_window(w);
    kstv_ui_test_set_dpi(w, 144);
    kstv_ui_test_pump(0);
    ASSERT_FALSE(rec.paints.empty());
    EXPECT_FLOAT_EQ(rec.paints.back().scale, 1.5f);
    EXPECT_EQ(rec.paints.back().y, 177);  // 118 x 1.5

    kstv_ui_test_resize(w, 500, 350);
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.paints.back().w, 500);
    // The resize is in real pixels and is not scaled; the band keeps its 177, which leaves 173
    // rows for the callback.
    EXPECT_EQ(rec.paints.back().h, 350 - 177);
    int32_t fw = 0, fh = 0;
    frame(w, &fw, &fh);
    EXPECT_EQ(fw, 500);
    EXPECT_EQ(fh, 350);

    // Minimising sends 0 x 0: the size stays, nothing is repainted.
    const size_t paints = rec.paints.size();
    kstv_ui_test_resize(w, 0, 0);
    kstv_ui_test_pump(0);
    EXPECT_EQ(info(w).client_width, 500);
    EXPECT_EQ(info(w).client_height, 350);
    EXPECT_EQ(rec.paints.size(), paints);
}

}  // namespace
}  // namespace kstv::test
