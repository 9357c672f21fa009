/*
 * Renders small frames without a window through kstv_ui_render_to_pixels and kstv_ui_render_to_png
 * and checks the resulting pixels, result codes and callback arguments. Drawing is done by paint
 * callbacks, which get a canvas and an untyped user pointer; the tests use that pointer to pass in
 * a drawing sequence or to get the arguments back. Output buffers often start with a marker value,
 * so that pixels left unwritten, or written when they should not be, can be told apart. The
 * largest test paints each sequence twice, with and without an early call that forces the black
 * background, and requires identical frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "render_support.hpp"
#include "support/temp_dir.hpp"

namespace {

using kstv::test::kBlack;

void no_op(kstv_canvas*, int32_t, int32_t, int32_t, int32_t, float, void*) {}

// Covers columns and rows 10 to 14, which is 25 pixels. Being opaque and on whole pixels, it
// leaves exactly 0xFFFF0000 in the frame, with no blended edge.
void red_square(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void*) {
    kstv_canvas_fill_rect(canvas, 10, 10, 5, 5, 0xFFFF0000);
}

// The one restore closes the inner save, so the callback returns with the outer save open and the
// translation by (5, 5) still in force.
void unbalanced(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void*) {
    kstv_canvas_save(canvas);
    kstv_canvas_translate(canvas, 5, 5);
    kstv_canvas_save(canvas);
    kstv_canvas_restore(canvas);
}

// user must point to a std::vector<float>, whose contents are replaced. The integers are stored as
// floats so that a single vector comparison covers all five arguments.
void record_args(kstv_canvas*, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    auto* seen = static_cast<std::vector<float>*>(user);
    *seen = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), scale};
}

TEST(RenderToPixels, ArgumentChecks) {
    struct Case {
        bool out;
        kstv_paint_fn fn;
        int32_t width, height;
        kstv_result expected;
    } cases[] = {
        {false, nullptr, 64, 32, KSTV_ERR_INVALID_ARG},   // out checked before fn
        {false, no_op, 64, 32, KSTV_ERR_INVALID_ARG},
        {true, nullptr, 64, 32, KSTV_ERR_INVALID_ARG},
        {true, no_op, 0, 32, KSTV_ERR_INVALID_ARG},
        {true, no_op, 64, -1, KSTV_ERR_INVALID_ARG},
        {true, no_op, 40000, 10, KSTV_ERR_CREATE_FAILED},  // Cairo refuses sides above 32767
        {true, no_op, 10, 32768, KSTV_ERR_CREATE_FAILED},
    };
    for (const Case& c : cases) {
        // Big enough for the cases that get as far as rendering; marked to see what is written.
        std::vector<uint32_t> out(64 * 32, 0x12345678u);
        const kstv_result r = kstv_ui_render_to_pixels(c.fn, c.width, c.height, 1.0f, nullptr, c.out ? out.data() : nullptr);
        EXPECT_EQ(r, c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(out[0], 0x12345678u) << "out must stay untouched on failure";
    }
}

TEST(RenderToPixels, NoOpCallbackGivesOpaqueBlack) {
    // The frame is drawn in the caller's memory: what it held before never shows, and nothing
    // past the frame is written.
    for (const uint32_t before : {0u, 0x12345678u, 0xFFFFFFFFu}) {
        // One element more than the 64 * 32 = 2048 pixels of the frame; it is left out of the
        // count below and must still hold its old value afterwards.
        std::vector<uint32_t> out(64 * 32 + 1, before);
        ASSERT_EQ(kstv_ui_render_to_pixels(no_op, 64, 32, 1.0f, nullptr, out.data()), KSTV_OK);
        EXPECT_EQ(std::count(out.begin(), out.end() - 1, kBlack), 2048) << std::hex << before;
        EXPECT_EQ(out.back(), before);
    }
}

TEST(RenderToPixels, FillRectChangesExactlyItsPixels) {
    std::vector<uint32_t> out(64 * 32, 0);
    ASSERT_EQ(kstv_ui_render_to_pixels(red_square, 64, 32, 1.0f, nullptr, out.data()), KSTV_OK);
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows follow each other without padding, so pixel (x, y) is at y * width + x.
            const uint32_t p = out[y * 64 + x];
            const bool inside = x >= 10 && x < 15 && y >= 10 && y < 15;
            EXPECT_EQ(p, inside ? 0xFFFF0000u : kBlack) << x << "," << y;
            changed += p != kBlack;
        }
    EXPECT_EQ(changed, 25);
}

// The frame's black is painted only where no opaque whole-pixel rectangle covers it first: every
// sequence must give the frame it gives when the black is painted before anything (a call that
// draws nothing visible forces it), over a buffer whose old contents would show through a gap.
TEST(RenderToPixels, RectanglesOverTheStartingBlackGiveTheSameFrame) {
    using Paint = std::function<void(kstv_canvas*)>;
    const auto text = [](kstv_canvas* c) { kstv_canvas_draw_text(c, "Ag", 2, 3, 20, 14, 0xFFFFFFFF); };
    const struct Case {
        const char* what;
        Paint paint;
    } cases[] = {
        {"rectangles only, with gaps", [](kstv_canvas* c) {
             // Rows 10 and 11, and everything beside and below the second rectangle, are covered
             // by nothing and have to come out black.
             kstv_canvas_fill_rect(c, 0, 0, 64, 10, 0xFF202020);
             kstv_canvas_fill_rect(c, 5, 12, 20, 8, 0xFF00FF00);
         }},
        {"covered frame, then text", [&](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, 0, 0, 64, 32, 0xFF333333);
             text(c);
         }},
        {"a fraction of a pixel", [](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, 0, 0, 30, 32, 0xFF333333);
             // Spans x 20.5 to 41 and y 3.25 to 14. Its edge pixels blend with the grey up to x 30
             // and with the starting black beyond, so that black must be in place before this
             // rectangle is drawn.
             kstv_canvas_fill_rect(c, 20.5f, 3.25f, 20.5f, 10.75f, 0xFFFFFFFF);
             kstv_canvas_fill_rect(c, 40, 20, 10, 10, 0xFF0000FF);
         }},
        {"half a pixel at the frame's edge", [](kstv_canvas* c) { kstv_canvas_fill_rect(c, 0, 0, 63.5f, 31.5f, 0xFF808080); }},
        {"translated by whole and by half pixels", [](kstv_canvas* c) {
             kstv_canvas_translate(c, 3, 2);
             kstv_canvas_fill_rect(c, 0, 0, 10, 10, 0xFFFF0000);
             // Translations add up: the next rectangle starts at x = 3 + 0.5 + 12 = 15.5 and ends
             // at 25.5, so both its side edges fall in the middle of a pixel, while the first one
             // covers whole pixels from (3, 2).
             kstv_canvas_translate(c, 0.5f, 0);
             kstv_canvas_fill_rect(c, 12, 0, 10, 10, 0xFF00FF00);
         }},
        {"scaled", [](kstv_canvas* c) {
             kstv_canvas_scale(c, 1.5f, 1.5f);
             // Scaled by 1.5, the span 1 to 10 becomes 1.5 to 15: the left and top edges fall on
             // half pixels, the right and bottom ones on whole pixels.
             kstv_canvas_fill_rect(c, 1, 1, 9, 9, 0xFFFF0000);
         }},
        {"rotated", [](kstv_canvas* c) {
             kstv_canvas_rotate(c, 90, 16, 16);
             kstv_canvas_fill_rect(c, 4, 4, 20, 10, 0xFFFF0000);
         }},
        {"under whole-pixel and fractional clips", [](kstv_canvas* c) {
             kstv_canvas_save(c);
             kstv_canvas_clip_rect(c, 4, 4, 20, 20);
             // The rectangle spans the whole frame, but the clip lets through only x and y from 4
             // to 24. Counting the unclipped size as covered would leave the rest without its
             // black.
             kstv_canvas_fill_rect(c, 0, 0, 64, 32, 0xFF00FFFF);
             kstv_canvas_restore(c);
             kstv_canvas_save(c);
             // This clip runs from x 30.5 to 50.5, so columns 30 and 50 are half covered and need
             // black beneath, although the rectangle itself lies on whole pixels.
             kstv_canvas_clip_rect(c, 30.5f, 4, 20, 20);
             kstv_canvas_fill_rect(c, 28, 0, 30, 32, 0xFFFFFF00);
             kstv_canvas_restore(c);
             kstv_canvas_fill_rect(c, 60, 0, 4, 32, 0xFF0000FF);
         }},
        {"translucent over the black", [](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, 0, 0, 64, 16, 0xFF102030);
             // Rows 8 to 15 blend with the opaque band above, rows 16 to 27 with the starting
             // black.
             kstv_canvas_fill_rect(c, 8, 8, 30, 20, 0x80FFFFFF);
         }},
        {"past the frame, negative sizes, huge and empty", [](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, -10, -10, 30, 30, 0xFFFF0000);
             // Only equality of the two frames is checked, so this case does not settle what a
             // negative size draws.
             kstv_canvas_fill_rect(c, 60, 30, -20, -10, 0xFF00FF00);
             kstv_canvas_fill_rect(c, 50, 0, 0, 32, 0xFFFFFFFF);
             kstv_canvas_fill_rect(c, 1e12f, 0, 4, 4, 0xFFFFFFFF);
             kstv_canvas_fill_rect(c, 40, 0, 1e12f, 3, 0xFF0000FF);
         }},
        {"text across the edge of what rectangles covered", [](kstv_canvas* c) {
             // Covers the left half only, so the text that follows lies partly over grey and
             // partly over black that no rectangle has replaced.
             kstv_canvas_fill_rect(c, 0, 0, 32, 32, 0xFF404040);
             kstv_canvas_draw_text(c, "Ag\xC3\x89", -1, 20, 18, 16, 0xFFFFFFFF);
             kstv_canvas_draw_text_styled(c, "x", 1, 28, 30, 12, 0xFFFFFF00, KSTV_TEXT_UNDERLINE | KSTV_TEXT_ITALIC);
             // Marks stacked far above their letter, and text far outside the frame.
             kstv_canvas_draw_text(c, "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81", -1, 40, 30, 10, 0xFF00FF00);
             kstv_canvas_draw_text(c, "far", 3, 1e9f, 1e9f, 12, 0xFFFFFFFF);
         }},
        {"a sheet on half pixels under an integral clip, as a page under a scrolled view", [](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, 0, 0, 64, 6, 0xFF252526);
             kstv_canvas_save(c);
             kstv_canvas_clip_rect(c, 0, 6, 64, 22);
             kstv_canvas_fill_rect(c, 0, 6, 10, 22, 0xFF323237);
             // Spans x 10.5 to 50.5 and y 3.25 to 21.75. The clip cuts the top at row 6, a whole
             // pixel, while the other three edges stay fractional; column 10 is half covered and
             // needs black beneath.
             kstv_canvas_fill_rect(c, 10.5f, 3.25f, 40, 18.5f, 0xFFFFFFFF);
             kstv_canvas_draw_text(c, "Hi", 2, 12, 16, 12, 0xFF1A1A1A);
             kstv_canvas_restore(c);
         }},
        {"shapes and paths after rectangles", [](kstv_canvas* c) {
             kstv_canvas_fill_rect(c, 0, 0, 64, 32, 0xFF202020);
             kstv_canvas_draw_ellipse(c, 4, 4, 24, 20, 0xFFFF0000, 0xFFFFFFFF, 2, 1);
             // The callback runs once for each of the two frames, so it creates and destroys its
             // own path every time.
             kstv_path* path = kstv_path_create();
             kstv_path_move_to(path, 34, 4);
             kstv_path_line_to(path, 60, 16);
             kstv_path_line_to(path, 34, 28);
             kstv_canvas_fill_path(c, path, 0xFF00FF00, 1);
             kstv_path_destroy(path);
             kstv_canvas_fill_rect(c, 0, 0, 8, 8, 0xFF0000FF);
         }},
    };
    const auto frame = [](const Paint& paint, bool black_first) {
        // The callback has to be a plain function pointer and cannot capture, so the paint
        // function and the flag travel through user. run is a local and is valid only until frame
        // returns.
        struct Run {
            const Paint* paint;
            bool black_first;
        } run{&paint, black_first};
        std::vector<uint32_t> out(64 * 32, 0x12345678u);
        const auto fn = [](kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
            const auto* r = static_cast<const Run*>(user);
            // The colour has zero alpha, so the line changes no pixel itself, and the frame still
            // shows only what paint draws.
            if (r->black_first) kstv_canvas_draw_line(c, 0, 0, 1, 1, 0x00000000, 1, 0);
            (*r->paint)(c);
        };
        EXPECT_EQ(kstv_ui_render_to_pixels(fn, 64, 32, 1.0f, &run, out.data()), KSTV_OK);
        return out;
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> lazy = frame(c.paint, false), eager = frame(c.paint, true);
        // Both buffers start with the same marker, so a gap left in both frames would compare as
        // equal. Requiring that the eager frame holds no marker makes it a sound reference.
        EXPECT_EQ(std::count(eager.begin(), eager.end(), 0x12345678u), 0) << c.what;
        int differing = 0;
        for (std::size_t i = 0; i < lazy.size(); ++i) differing += lazy[i] != eager[i];
        EXPECT_EQ(differing, 0) << c.what;
    }
}

TEST(RenderToPixels, CallbackGetsTheWholeFrameAndScale) {
    std::vector<float> seen;
    std::vector<uint32_t> out(30 * 20);
    ASSERT_EQ(kstv_ui_render_to_pixels(record_args, 30, 20, 1.5f, &seen, out.data()), KSTV_OK);
    // Width and height arrive as given, not multiplied by the scale. All five values are exact as
    // floats, so plain equality is enough.
    EXPECT_EQ(seen, (std::vector<float>{0, 0, 30, 20, 1.5f}));
}

TEST(RenderToPixels, UnbalancedSavesAreUndoneSilently) {
    std::vector<uint32_t> out(16 * 16);
    // Capturing starts before the render and ends with GetCapturedStderr, so any message about the
    // open save would show up as a non-empty string.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kstv_ui_render_to_pixels(unbalanced, 16, 16, 1.0f, nullptr, out.data()), KSTV_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A second render is not shifted by the translate left open by the first.
    ASSERT_EQ(kstv_ui_render_to_pixels(red_square, 64, 32, 1.0f, nullptr,
                                       (out = std::vector<uint32_t>(64 * 32)).data()), KSTV_OK);
    // Shifted by (5, 5), the square would begin at (15, 15) and this pixel would be black.
    EXPECT_EQ(out[10 * 64 + 10], 0xFFFF0000u);
}

TEST(RenderToPng, WritesTheFrameAndChecksArguments) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "frame.png").string();
    EXPECT_EQ(kstv_ui_render_to_png(nullptr, 8, 8, 1.0f, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_render_to_png(nullptr, 8, 8, 1.0f, nullptr, path.c_str()), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_render_to_png(no_op, 40000, 8, 1.0f, nullptr, path.c_str()), KSTV_ERR_CREATE_FAILED);
    // The directory "missing" is never created, so the file cannot be opened. The temporary string
    // lives until the call has returned, which keeps the path pointer valid.
    EXPECT_EQ(kstv_ui_render_to_png(no_op, 8, 8, 1.0f, nullptr, (dir / "missing/x.png").string().c_str()),
              KSTV_ERR_IO);
    ASSERT_EQ(kstv_ui_render_to_png(red_square, 64, 32, 1.0f, nullptr, path.c_str()), KSTV_OK);
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    // Has to be an ASSERT, because pixels stays null if decoding fails and is read below. On
    // success the test owns the buffer and hands it back with kstv_ui_image_free.
    ASSERT_EQ(kstv_ui_image_decode_file(path.c_str(), &pixels, &w, &h), KSTV_OK);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // Pixel (12, 12) is inside the red square and pixel 0 outside it, so both colours are checked
    // after the trip through the file.
    EXPECT_EQ(pixels[12 * 64 + 12], 0xFFFF0000u);
    EXPECT_EQ(pixels[0], kBlack);
    kstv_ui_image_free(pixels);
}

}  // namespace
