// The paint of a window: the rectangle the callback gets, the band, frames that start clean
// whatever the last callback left, and the unbalanced-save warning.
#include "window_support.hpp"

namespace kstv::test {
namespace {

using WindowPaint = WindowTest;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kDarkBackground = 0xFF1E1E1E;

TEST_F(WindowPaint, CallbackGetsTheContentAreaBelowTheBand) {
    kstv_ui_window* w = make_window("p", 400, 300);
    Recorder rec;
    kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec);
    kstv_ui_show_window(w);
    ASSERT_EQ(rec.paints.size(), 1u);
    const Recorder::Paint& p = rec.paints[0];
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 118);
    EXPECT_EQ(p.w, 400);
    EXPECT_EQ(p.h, 300 - 118);
    EXPECT_FLOAT_EQ(p.scale, 1.0f);

    ASSERT_EQ(kstv_ui_set_chrome_visible(w, 0), 0);
    kstv_ui_test_pump(0);
    ASSERT_EQ(rec.paints.size(), 2u);
    EXPECT_EQ(rec.paints[1].y, 0);
    EXPECT_EQ(rec.paints[1].h, 300);
}

TEST_F(WindowPaint, NoCallbackWhenTheBandFillsTheWindow) {
    kstv_ui_window* w = make_window("p", 400, 100);
    Recorder rec;
    kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec);
    kstv_ui_show_window(w);
    EXPECT_TRUE(rec.paints.empty());
    int32_t width = 0;
    const std::vector<uint32_t> px = frame(w, &width);
    EXPECT_EQ(px[static_cast<size_t>(50) * width + 5], 0xFF2D2D30u);  // the band is still drawn (ribbon body)
}

struct Messy {
    bool mess = true;
};

// The first paint translates and clips without any save and fills its area red; later paints
// draw nothing themselves.
void messy_paint(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float, void* user) {
    auto* m = static_cast<Messy*>(user);
    if (!m->mess) return;
    kstv_canvas_fill_rect(c, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h), kRed);
    kstv_canvas_translate(c, 0, 150);
    kstv_canvas_clip_rect(c, 0, 0, 4, 4);
}

TEST_F(WindowPaint, EveryFrameStartsUnshiftedAndUnclipped) {
    kstv_ui_window* w = make_window("p", 300, 300);
    Messy messy;
    kstv_ui_set_paint_callback(w, messy_paint, &messy);
    kstv_ui_show_window(w);
    int32_t width = 0;
    EXPECT_EQ(frame(w, &width)[static_cast<size_t>(200) * width + 100], kRed);
    messy.mess = false;
    kstv_ui_invalidate(w);
    kstv_ui_test_pump(0);
    const std::vector<uint32_t> px = frame(w, &width);
    // A carried-over translate or clip would leave the red content or shift the band down.
    EXPECT_EQ(px[static_cast<size_t>(200) * width + 100], kDarkBackground);
    EXPECT_EQ(px[static_cast<size_t>(10) * width + 100], 0xFF252526u);
    EXPECT_EQ(px[static_cast<size_t>(130) * width + 100], kDarkBackground);
}

void two_saves_one_restore(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    if (*static_cast<bool*>(user)) {
        kstv_canvas_save(c);
        kstv_canvas_save(c);
        kstv_canvas_translate(c, 30, 30);
        kstv_canvas_restore(c);
    } else {
        kstv_canvas_save(c);
        kstv_canvas_restore(c);
    }
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(WindowPaint, UnbalancedSavesWarnOncePerPaintOnStderr) {
    kstv_ui_window* w = make_window("p", 300, 300);
    bool unbalanced = true;
    kstv_ui_set_paint_callback(w, two_saves_one_restore, &unbalanced);
    testing::internal::CaptureStderr();
    kstv_ui_show_window(w);
    unbalanced = false;
    kstv_ui_invalidate(w);
    kstv_ui_test_pump(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "kstv_ui: paint callback left 1 unbalanced canvas save(s)"), 1) << err;
    EXPECT_EQ(count(err, "unbalanced"), 1) << err;
}

}  // namespace
}  // namespace kstv::test
