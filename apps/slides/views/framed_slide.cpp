// A slide in a box of its own (handout cells, the notes page, the presenter console): a frame
// around the box, the slide's background and the slide clipped to the box, the window's slide
// rectangle put back afterwards.
#include "main_window.hpp"

namespace kestova::slides {

void MainWindow::paint_framed_slide(kstv_canvas* c, const Slide* slide, float x, float y, float w, float h, float d,
                                    uint32_t frame, float s) {
    if (!(w > 0) || !(h > 0)) return;
    kstv_canvas_fill_rect(c, x - d, y - d, w + 2 * d, h + 2 * d, frame);
    kstv_canvas_fill_rect(c, x, y, w, h, slide_background_color(slide));
    if (slide == nullptr) return;
    const float keep_x = slide_x, keep_y = slide_y, keep_w = slide_w, keep_h = slide_h;
    slide_x = x, slide_y = y, slide_w = w, slide_h = h;
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, x, y, w, h);
    paint_slide(c, *slide, s, 1, false);
    kstv_canvas_restore(c);
    slide_x = keep_x, slide_y = keep_y, slide_w = keep_w, slide_h = keep_h;
}

}  // namespace kestova::slides
