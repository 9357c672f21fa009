// Fixture of the page-painting tests: an editor without a window, measured with the real fonts,
// painted off screen into a pixel buffer whose pixels the tests probe.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "paint_state.hpp"

namespace kestova::writer::test {

class PaintFixture : public UiEditorTest {
protected:
    void SetUp() override {
        UiEditorTest::SetUp();
        editor.measure_text_font = &kstv_canvas_measure_text_font;
        editor.measure_text_styled = &kstv_canvas_measure_text_styled;
    }
    static void paint_editor(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                             void* user) {
        static_cast<PaintFixture*>(user)->editor.paint(canvas, x, y, width, height, scale);
    }
    // One paint of a w x h client area at the UI scale; the frame is kept for the probes.
    void render(int32_t w = 1280, int32_t h = 900, float scale = 1) {
        frame_w = w;
        frame_h = h;
        frame.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(paint_editor, w, h, scale, this, frame.data()), KSTV_OK);
    }
    uint32_t pixel(float x, float y) const {
        const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
        if (ix < 0 || iy < 0 || ix >= frame_w || iy >= frame_h) return 0;
        return frame[static_cast<size_t>(iy) * static_cast<size_t>(frame_w) + static_cast<size_t>(ix)] | 0xff000000u;
    }
    // Pixels of the rectangle whose colour is within `tolerance` of `argb` on each channel.
    int32_t count_color(float x, float y, float w, float h, uint32_t argb, int32_t tolerance = 0) const {
        int32_t n = 0;
        for (auto py = static_cast<int32_t>(y); py < static_cast<int32_t>(y + h); ++py)
            for (auto px = static_cast<int32_t>(x); px < static_cast<int32_t>(x + w); ++px) {
                const uint32_t c = pixel(static_cast<float>(px), static_cast<float>(py));
                bool near = true;
                for (int shift = 0; shift < 24; shift += 8)
                    near = near && std::abs(static_cast<int32_t>((c >> shift) & 0xff) -
                                            static_cast<int32_t>((argb >> shift) & 0xff)) <= tolerance;
                n += near ? 1 : 0;
            }
        return n;
    }
    // Pixels of the rectangle that are clearly darker than the page (text ink).
    int32_t count_ink(float x, float y, float w, float h) const {
        int32_t n = 0;
        for (auto py = static_cast<int32_t>(y); py < static_cast<int32_t>(y + h); ++py)
            for (auto px = static_cast<int32_t>(x); px < static_cast<int32_t>(x + w); ++px) {
                const uint32_t c = pixel(static_cast<float>(px), static_cast<float>(py));
                n += ((c >> 16) & 0xff) + ((c >> 8) & 0xff) + (c & 0xff) < 3 * 128 ? 1 : 0;
            }
        return n;
    }
    std::vector<const TextEditor::LineBox*> boxes_of(int32_t paragraph) const {
        std::vector<const TextEditor::LineBox*> out;
        for (const auto& b : editor.line_boxes)
            if (b.paragraph == paragraph) out.push_back(&b);
        return out;
    }
    // A picture of w x h pixels of one colour, as the toolkit decodes one.
    static uint32_t* picture(int32_t w, int32_t h, uint32_t argb) {
        auto* p = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
        std::fill(p, p + static_cast<size_t>(w) * static_cast<size_t>(h), argb);
        return p;
    }
    void add_image(int32_t para, float inches, uint8_t wrap = 0, uint8_t align = 0) {
        TextEditor::ImageObject image;
        image.anchor_para = para;
        image.px_width = 40;
        image.px_height = 30;
        image.pixels = picture(40, 30, 0xff2e7d32);
        image.width_in = inches;
        image.wrap = wrap;
        image.h_align = align;
        editor.images.push_back(image);
    }
    TextEditor::ParaFmt& para(int32_t p) {
        editor.sync_para_fmts();
        return editor.para_fmts[static_cast<size_t>(p)];
    }
    std::vector<uint32_t> frame;
    int32_t frame_w = 0, frame_h = 0;
};

}  // namespace kestova::writer::test
