// Canvases that hand their drawing on: each drawing call reaches the sink as a path, text or image
// with the transform in force, saves and clips in their order, and nothing is drawn without a
// function for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_ui.h"

namespace {

// What the sink heard, one line a call.
struct Heard {
    std::vector<std::string> calls;
    std::vector<std::vector<double>> matrices;
    std::vector<std::vector<uint8_t>> verbs;
    std::vector<std::vector<double>> points;
};

void keep_path(Heard& h, const char* what, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np,
               uint32_t color) {
    h.calls.push_back(std::string(what) + " " + std::to_string(nv) + " " + std::to_string(np) + " " + std::to_string(color));
    h.matrices.emplace_back(m, m + 6);
    h.verbs.emplace_back(v, v + nv);
    h.points.emplace_back(p, p + 2 * np);
}

kstv_canvas_sink sink_for(Heard& h) {
    kstv_canvas_sink s{};
    s.user = &h;
    s.save = [](void* u) { static_cast<Heard*>(u)->calls.push_back("save"); };
    s.restore = [](void* u) { static_cast<Heard*>(u)->calls.push_back("restore"); };
    s.clip = [](void* u, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np, int32_t) {
        keep_path(*static_cast<Heard*>(u), "clip", m, v, nv, p, np, 0);
    };
    s.fill = [](void* u, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np, uint32_t c, int32_t) {
        keep_path(*static_cast<Heard*>(u), "fill", m, v, nv, p, np, c);
    };
    s.stroke = [](void* u, const double* m, const uint8_t* v, int32_t nv, const double* p, int32_t np, uint32_t c, float w,
                  int32_t, int32_t) {
        keep_path(*static_cast<Heard*>(u), w > 0 ? "stroke" : "hairline", m, v, nv, p, np, c);
    };
    s.text = [](void* u, const double* m, const char* t, int32_t n, float x, float y, float size, uint32_t, int32_t style,
                const char* family) {
        auto& h = *static_cast<Heard*>(u);
        h.calls.push_back("text " + std::string(t, static_cast<size_t>(n)) + " " + std::to_string(static_cast<int>(x)) + " " +
                          std::to_string(static_cast<int>(y)) + " " + std::to_string(static_cast<int>(size)) + " " +
                          std::to_string(style) + " " + (family != nullptr ? family : "ui"));
        h.matrices.emplace_back(m, m + 6);
    };
    s.image = [](void* u, const double* m, const void*, int32_t w, int32_t ht, int32_t row_bytes, float, float, float bw,
                 float bh) {
        auto& h = *static_cast<Heard*>(u);
        h.calls.push_back("image " + std::to_string(w) + "x" + std::to_string(ht) + " " + std::to_string(row_bytes) + " " +
                          std::to_string(static_cast<int>(bw)) + "x" + std::to_string(static_cast<int>(bh)));
        h.matrices.emplace_back(m, m + 6);
    };
    return s;
}

TEST(CanvasSink, EveryCallArrivesWithItsTransform) {
    Heard h;
    const kstv_canvas_sink sink = sink_for(h);
    kstv_canvas* c = kstv_canvas_create_sink(&sink);
    ASSERT_NE(c, nullptr);
    kstv_canvas_fill_rect(c, 1, 2, 3, 4, 0xFF112233);
    kstv_canvas_save(c);
    kstv_canvas_translate(c, 10, 20);
    kstv_canvas_clip_rect(c, 0, 0, 50, 50);
    kstv_canvas_draw_ellipse(c, 0, 0, 20, 10, 0xFF00FF00, 0xFF0000FF, 2, 1);
    kstv_canvas_draw_line(c, 0, 0, 5, 5, 0xFF000000, 0, 1);
    kstv_canvas_draw_text_font(c, "Hi", -1, 3, 4, 12, 0xFF000000, 1 | 4, "DejaVu Sans");
    const uint32_t pixels[6] = {};
    kstv_canvas_draw_image(c, pixels, 3, 2, 0, 0, 0, 30, 20);
    kstv_canvas_restore(c);
    kstv_canvas_draw_text(c, "ui", -1, 0, 0, 9, 0xFF000000);

    const std::vector<std::string> expected = {
        "fill 5 4 4279312947",
        "save",
        "clip 5 4 0",
        "fill 6 13 4278255360",  // the oval: a move, four cubics and a close, then its outline
        "stroke 6 13 4278190335",
        "hairline 2 2 4278190080",
        "text Hi 3 4 12 1 DejaVu Sans",
        "fill 5 4 4278190080",  // the underline, a bar of its own
        "image 3x2 12 30x20",
        "restore",
        "text ui 0 0 9 0 ui",
    };
    EXPECT_EQ(h.calls, expected);
    // Calls after the translation carry it; the first and the last do not.
    EXPECT_EQ(h.matrices.front(), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(h.matrices[1], (std::vector<double>{1, 0, 0, 1, 10, 20}));
    EXPECT_EQ(h.matrices.back(), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    // Paths come in the canvas's own coordinates.
    EXPECT_EQ(h.points.front(), (std::vector<double>{1, 2, 4, 2, 4, 6, 1, 6}));
    EXPECT_EQ(h.verbs[2], (std::vector<uint8_t>{0, 2, 2, 2, 2, 3}));
    // Measuring works as on any canvas.
    EXPECT_GT(kstv_canvas_measure_text(c, "wide text", -1, 12), kstv_canvas_measure_text(c, "w", -1, 12));
    kstv_canvas_destroy_sink(c);
}

TEST(CanvasSink, MissingFunctionsAndBadHandles) {
    EXPECT_EQ(kstv_canvas_create_sink(nullptr), nullptr);
    kstv_canvas_sink empty{};
    kstv_canvas* c = kstv_canvas_create_sink(&empty);
    ASSERT_NE(c, nullptr);
    kstv_canvas_fill_rect(c, 0, 0, 5, 5, 0xFF000000);
    kstv_canvas_draw_text(c, "nothing hears this", -1, 0, 0, 12, 0xFF000000);
    kstv_canvas_save(c);
    kstv_canvas_restore(c);
    kstv_canvas_destroy_sink(c);
    kstv_canvas_destroy_sink(nullptr);
    // A canvas of a paint is not a sink canvas: destroying it as one does nothing.
    std::vector<uint32_t> frame(4 * 4);
    kstv_ui_render_to_pixels(
        [](kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void*) { kstv_canvas_destroy_sink(canvas); }, 4,
        4, 1, nullptr, frame.data());
}

}  // namespace
