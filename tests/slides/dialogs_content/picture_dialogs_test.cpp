// The grid rule and the slide proportions, Compress Pictures, Color / Contrast and Paste Special
// on the real window: sizes and pixels after a compress, the form's fields read whatever was
// typed, clipboard text pasted with or without its run's format, and pictures offered as
// "image/png" or "image/bmp" (hostile bitmaps refused whole).
#include <climits>
#include <cmath>

#include "content_support.hpp"
#include "grid_snap.hpp"
#include "kstv_fmt_pptx.h"
#include "slides/editing/png_fixture.hpp"

namespace kestova::slides::test {
namespace {

// Drives a real main window through picking, typing and dragging, then checks the slide, the
// selection, the messages and the undo stack. The fixture's add_picture puts a selected picture
// with known pixels on the slide, offer fills the clipboard, and run sends a command id with the
// answers its dialogs will get. Table-driven tests rebuild the slide content and clear the undo
// stack before a case's command, so a count of one entry belongs to that command. The last test
// saves the deck and reads the package back through C callbacks that fill a ReadBack.
TEST(GridSnap, TwentiethsOfTheSlideLimitedToIt) {
    struct Case {
        float in, snapped;
    };
    // The step is 0.05: 0.13 is 2.6 steps and goes to 3, giving 0.15, while 0.12 is 2.4 steps and
    // goes to 2. The half step 0.025 goes up. Results stay within 0 to 1, and NAN becomes 0 so
    // that it cannot reach a shape's position.
    for (const Case& c : std::vector<Case>{{0.12f, 0.1f}, {0.13f, 0.15f}, {0.98f, 1.0f}, {-0.03f, 0.0f},
                                           {1.04f, 1.0f}, {0.025f, 0.05f}, {-0.025f, 0.0f}, {0.5f, 0.5f},
                                           {NAN, 0.0f}}) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(snap_to_grid(c.in, true), c.snapped);
    }
    // With snapping off the value comes back bit for bit, without even the limit to the slide, as
    // 7.0 shows.
    for (float v : {-0.03f, 1.04f, 0.13f, 7.0f}) EXPECT_EQ(snap_to_grid(v, false), v);
    MainWindow w;
    // The ratio is height over width: 9/16, 3/4 and 10/16. Kind 7 is no known preset and falls
    // back to 9/16. These fractions are exact in binary, so plain equality works.
    const std::vector<std::pair<int32_t, float>> presets = {{0, 0.5625f}, {1, 0.75f}, {2, 0.625f}, {7, 0.5625f}};
    for (const auto& [preset, ratio] : presets) {
        w.slide_size_kind = preset;
        EXPECT_EQ(w.slide_aspect_ratio(), ratio) << preset;
    }
}

class Pictures : public ContentWindow {
protected:
    // A picture of width x height pixels numbered 0, 1, 2, ... row by row, selected.
    Picture& add_picture(int32_t width, int32_t height) {
        Picture p;
        p.x = 0.2f, p.y = 0.3f, p.w = 0.4f, p.h = 0.25f;
        p.px_width = width;
        p.px_height = height;
        p.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Each pixel's value is its own index, so after a resample the value tells which source
        // pixel was taken.
        for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint32_t>(i);
        slide().pictures.push_back(std::move(p));
        w.selected_picture = static_cast<int32_t>(slide().pictures.size() - 1);
        // The reference points into the slide's vector, so it holds only until pictures are added,
        // cleared or restored by undo.
        return slide().pictures.back();
    }
    Picture& picture() { return slide().pictures.back(); }
    void offer(const char* format, const void* data, size_t size) {
        const kstv_ui_clipboard_item item{format, data, size};
        // ASSERT in a helper returns from the helper alone; the calling test goes on after a
        // failure here.
        ASSERT_EQ(kstv_ui_clipboard_set_data(&item, 1), KSTV_OK);
    }
};

TEST_F(Pictures, DragsSnapToTheGridWhenSnappingIsOn) {
    Shape shape;
    shape.x = shape.y = 0.1f;
    shape.w = shape.h = 0.2f;
    struct Case {
        bool snapping;
        float to_x;        // the pointer's slide fraction after the move
        float expected_x;  // the shape's left edge
    };
    // The press lands at 0.2, which is 0.1 inside a shape whose left edge is 0.1. Moving to 0.23
    // puts the edge at 0.13, which snaps to 0.15; moving to 0.07 would put it at -0.03, which is
    // held at 0. It is the edge that snaps, not the pointer.
    for (const Case& c : std::vector<Case>{{true, 0.23f, 0.15f}, {true, 0.22f, 0.1f}, {true, 0.07f, 0.0f},
                                           {false, 0.23f, 0.13f}}) {
        SCOPED_TRACE(c.to_x);
        // The shape starts from the same place each time, since the previous case has moved it.
        slide().shapes = {shape};
        w.snap_to_grid = c.snapping;
        // The pointer positions are multiples of the slide's width on screen; at zero width they
        // would all coincide and the drag would move nothing.
        ASSERT_GT(w.slide_w, 0);
        const auto px = [&](float f) { return w.slide_x + w.slide_w * f; };
        const auto py = [&](float f) { return w.slide_y + w.slide_h * f; };
        w.on_mouse(KSTV_MOUSE_PRESS, px(0.2f), py(0.2f), 1);
        w.on_mouse(KSTV_MOUSE_MOVE, px(c.to_x), py(0.2f), 1);
        w.on_mouse(KSTV_MOUSE_RELEASE, px(c.to_x), py(0.2f), 0);
        EXPECT_NEAR(slide().shapes[0].x, c.expected_x, 1e-4);
    }
}

TEST_F(Pictures, CompressToEachTarget) {
    struct Case {
        int32_t width, height;
        int row;
        int32_t new_width, new_height;
        const char* message;
    };
    // The longer side is brought down to the target and the other follows. 4000x3000 at 1600 is a
    // scale of 0.4, giving 1200 rows; 1000x2000 at 1024 is limited by its height, giving 512
    // columns. 3000x1 at 320 would have about 0.1 rows and keeps 1. A picture at or under the
    // target is never enlarged.
    const std::vector<Case> cases = {
        {4000, 3000, 0, 1600, 1200, "Picture compressed: 12000000 -> 1920000 pixels (1600x1200)."},
        {3000, 1, 3, 320, 1, "Picture compressed: 3000 -> 320 pixels (320x1)."},
        {1000, 2000, 1, 512, 1024, "Picture compressed: 2000000 -> 524288 pixels (512x1024)."},
        {640, 100, 2, 640, 100, "The image is already at or below the chosen resolution."},
        {300, 200, 0, 300, 200, "The image is already at or below the chosen resolution."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        slide().pictures.clear();
        // A brightness other than 0 gives the picture an adjusted copy of its pixels, which must
        // follow the new size.
        add_picture(c.width, c.height).brightness = 0.5f;
        w.undo_stack.clear();
        const std::vector<Shown>& seen = run("image.compress", {pick(c.row)});
        // Two dialogs are expected: the list of targets, then the message with the outcome.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].title, "Compress Pictures");
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"High (1600 px)", "Medium (1024 px)", "Web (640 px)",
                                                          "Email (320 px)"}));
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("Compress Pictures: ") + c.message});
        const Picture& p = picture();
        EXPECT_EQ(p.px_width, c.new_width);
        EXPECT_EQ(p.px_height, c.new_height);
        EXPECT_TRUE(p.has_pixels());
        if (c.new_width != c.width) { EXPECT_EQ(p.adjusted.size(), p.pixels.size()); }  // rebuilt for the new size
        // Compressing changes the pixel count only; the frame on the slide keeps its place and
        // size.
        EXPECT_EQ(p.x, 0.2f);
        EXPECT_EQ(p.w, 0.4f);
    }
    // Nearest neighbour: 400 x 2 to 320 x 2 (s = 0.8) takes columns 0, 1, 3, ... 399.
    slide().pictures.clear();
    add_picture(400, 2);
    w.undo_stack.clear();
    run("pic.compress", {pick(3)});
    const Picture& p = picture();
    ASSERT_EQ(p.px_width, 320);
    EXPECT_EQ(p.pixels[0], 0u);
    EXPECT_EQ(p.pixels[1], 1u);
    // One output column spans 1.25 source columns. Truncating 2 / 0.8 = 2.5 would give column 2,
    // so the 3 here shows that the nearest column is taken. Likewise the last one, 319 / 0.8 =
    // 398.75, must give 399.
    EXPECT_EQ(p.pixels[2], 3u);
    EXPECT_EQ(p.pixels[319], 399u);
    // The second output row starts at index 320 and reads from source index 400, the start of the
    // second source row: 2 rows at 0.8 are 1.6, which rounds back to 2.
    EXPECT_EQ(p.pixels[320], 400u);
    EXPECT_EQ(p.pixels[639], 799u);
    EXPECT_EQ(w.undo_stack.size(), 1u);
    w.undo();
    // The picture is fetched again instead of through p, because undo may replace the vector that
    // p refers to.
    EXPECT_EQ(picture().px_width, 400);
}

TEST_F(Pictures, CompressWithoutAPictureOrCancelled) {
    w.selected_picture = -1;
    run("CompressGraphic");
    EXPECT_EQ(messages(), std::vector<std::string>{"Compress Pictures: Select an image to compress it."});
    Picture& empty = add_picture(10, 10);
    // This leaves 99 pixels for a 10 x 10 size, so the buffer no longer matches the dimensions.
    empty.pixels.pop_back();  // no usable pixels: silent
    EXPECT_TRUE(run("image.compress").empty());
    slide().pictures.clear();
    // 2000 pixels is above even the largest target, so any choice would have shrunk it and the
    // unchanged width proves the cancel.
    add_picture(2000, 10);
    w.undo_stack.clear();
    run("image.compress", {escape()});
    EXPECT_EQ(picture().px_width, 2000);
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(Pictures, ColorAndContrastFields) {
    struct Case {
        const char* brightness;
        int mode;
        float stored_brightness;
        bool grayscale, washout;
    };
    // The field is a percentage, limited to -100..100 and stored as a fraction: "150" gives 1.0
    // and "-1" gives -0.01. Hexadecimal is read as a number, so "0x10" is 16 and gives 0.16. Text
    // that is no finite number ends as 0.
    const std::vector<Case> cases = {
        {"150", 1, 1.0f, true, false},   {"-150", 2, -1.0f, false, true}, {"abc", 0, 0.0f, false, false},
        {"nan", 0, 0.0f, false, false},  {"inf", 0, 0.0f, false, false},  {"1e999", 0, 0.0f, false, false},
        {"-1", 0, -0.01f, false, false}, {"0x10", 0, 0.16f, false, false},
        {"12345678901234567890", 0, 1.0f, false, false},  // cut to 7 bytes by the field, then clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        slide().pictures.clear();
        Picture& p = add_picture(4, 4);
        // Starting in grayscale makes the form open on choice 1, and makes choosing 0 a real
        // change that has to switch the flag off.
        p.grayscale = true;
        p.contrast = 0.25f;
        w.undo_stack.clear();
        // Only the first two rows are answered, so the contrast row is confirmed as shown and must
        // still store 0.25.
        const std::vector<Shown>& seen = run("image.color", {form({chosen(c.mode), typed(c.brightness)})});
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].title, "Color / Contrast");
        // A choice row is recorded as its options joined by semicolons, then # and the index it
        // opened on.
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"None;Grayscale;Washout#1", "0", "25"}));
        const Picture& q = picture();
        EXPECT_TRUE(std::isfinite(q.brightness));
        EXPECT_NEAR(q.brightness, c.stored_brightness, 1e-6);
        EXPECT_EQ(q.contrast, 0.25f);
        EXPECT_EQ(q.grayscale, c.grayscale);
        EXPECT_EQ(q.washout, c.washout);
        // The adjusted copy must exist exactly when there is something to adjust; a stale or
        // missing copy would show the wrong pixels.
        EXPECT_EQ(q.adjusted.empty(), !q.has_adjustments());
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    // Values shown rounded stay exact when confirmed unchanged; Cancel changes nothing.
    picture().brightness = 0.123f;
    picture().washout = true;
    picture().grayscale = false;
    // 0.123 is shown as "12". Reading that text back would store 0.12, so an untouched row must
    // leave the stored value alone.
    EXPECT_EQ(run("GrafMode", {enter()})[0].rows, (std::vector<std::string>{"None;Grayscale;Washout#2", "12", "25"}));
    EXPECT_EQ(picture().brightness, 0.123f);
    EXPECT_TRUE(picture().washout);
    // Counted after the confirm above, so the check covers the cancelled form alone.
    const size_t entries = w.undo_stack.size();
    run("pic.color", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
    w.selected_picture = -1;
    run("image.color");
    EXPECT_EQ(messages(), std::vector<std::string>{"Image Color: Select an image to adjust its color."});
}

TEST_F(Pictures, PasteSpecialText) {
    TextBox bold_box;
    TextRun plain, bold;
    plain.text = "ab";
    bold.text = "cdef";
    bold.bold = true;
    bold_box.runs = {plain, bold};
    bold_box.sync_text_from_runs();
    const std::string clip = "XY";
    offer(KSTV_UI_CLIPBOARD_TEXT, clip.data(), clip.size());
    struct Case {
        int row;
        uint64_t caret;
        int64_t anchor;
        const char* text;
        bool inserted_bold;
    };
    // Row 0 pastes without the surrounding format and row 1 with it. The caret at 4 is inside the
    // bold run, so the two rows must differ. In the last case the selection from 3 to 5 covers
    // "de", which the paste replaces, leaving "abcXYf".
    for (const Case& c : std::vector<Case>{{0, 4, -1, "abcdXYef", false}, {1, 4, -1, "abcdXYef", true},
                                           {1, 5, 3, "abcXYf", true}}) {
        SCOPED_TRACE(c.row);
        slide().boxes = {bold_box};
        edit(0, c.caret, c.anchor);
        w.undo_stack.clear();
        run("edit.pastespecial", {pick(c.row)});
        EXPECT_EQ(box().text, c.text);
        // Pasted text starts at the selection's anchor when there is one, because the anchor here
        // is the lower end, and otherwise at the caret. The caret then ends two bytes further on.
        const uint64_t at = c.anchor >= 0 ? static_cast<uint64_t>(c.anchor) : c.caret;
        EXPECT_EQ(w.caret, at + 2);
        EXPECT_EQ(w.selection_anchor, -1);
        EXPECT_EQ(w.caret_goal_x, -1);
        // Adds up run lengths until a run reaches the end of the pasted text; that run holds its
        // last byte. For row 0 the text ends at 6, past "ab" and "cd", so the run found must not
        // be bold. It works whether or not the paste was merged into its neighbour.
        uint64_t end = 0;
        for (const TextRun& r : box().runs) {
            end += r.text.size();
            if (end >= at + 2) {
                EXPECT_EQ(r.bold, c.inserted_bold);
                break;
            }
        }
        EXPECT_EQ(w.undo_stack.size(), 1u);
        w.undo();
        EXPECT_EQ(box().text, "abcdef");
    }
    // Without an edited box, or with nothing on the clipboard, nothing happens.
    w.selected_box = -1;
    w.undo_stack.clear();
    // The clipboard still offers "XY", so the missing edited box is what stops the paste.
    run("edit.pastespecial", {pick(0)});
    EXPECT_TRUE(w.undo_stack.empty());
    edit(0, 1);
    kstv_ui_test_set_clipboard(nullptr, 0);
    run("edit.pastespecial", {pick(1)});
    EXPECT_EQ(box().text, "abcdef");
    EXPECT_TRUE(w.undo_stack.empty());
    run("edit.pastespecial", {escape()});
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(Pictures, PasteSpecialPictureCentred) {
    struct Case {
        uint32_t width, height;
        int32_t preset;
        float w, h;
    };
    // The width starts at 0.5 and the height is width x pixel ratio / slide ratio: 0.5 x 0.5 /
    // 0.5625 = 0.444444. For 100x400 that would be 3.56, so the height is held at 0.9 and the
    // width becomes 0.9 x 0.5625 / 4 = 0.1265625. The 1000x1 strip would be under 0.001 high; it
    // is raised to 0.02 without widening.
    const std::vector<Case> cases = {
        {200, 100, 0, 0.5f, 0.444444f},   // 2:1 on 16:9
        {100, 400, 0, 0.1265625f, 0.9f},  // 1:4 on 16:9
        {400, 300, 1, 0.5f, 0.5f},        // 4:3 on 4:3
        {1000, 1, 0, 0.5f, 0.02f},        // a strip keeps the smallest height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string png = solid_png(c.width, c.height, 0x112233FF);
        offer("image/png", png.data(), png.size());
        w.slide_size_kind = c.preset;
        slide().pictures.clear();
        // A shape and a box are selected beforehand so that the checks below prove the paste
        // clears them and selects the picture alone.
        w.selected_shape = 0;
        w.selected_shapes = {0};
        edit(add_box("x"));
        w.undo_stack.clear();
        run("edit.pastespecial", {pick(2)});
        ASSERT_EQ(slide().pictures.size(), 1u);
        const Picture& p = picture();
        EXPECT_NEAR(p.w, c.w, 1e-5);
        EXPECT_NEAR(p.h, c.h, 1e-5);
        EXPECT_NEAR(p.x, 0.5f - c.w / 2, 1e-5);
        EXPECT_NEAR(p.y, 0.5f - c.h / 2, 1e-5);
        EXPECT_EQ(p.px_width, static_cast<int32_t>(c.width));
        EXPECT_EQ(p.px_height, static_cast<int32_t>(c.height));
        // The fixture's colour has alpha in its last byte, the stored pixel in its first:
        // 0x112233FF becomes 0xFF112233.
        EXPECT_EQ(p.pixels.front(), 0xFF112233u);
        EXPECT_EQ(p.crop_w, 1.0f);
        EXPECT_FALSE(p.has_adjustments());
        EXPECT_EQ(w.selected_picture, 0);
        EXPECT_EQ(w.selected_shape, -1);
        EXPECT_TRUE(w.selected_shapes.empty());
        EXPECT_EQ(w.selected_box, -1);
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
}

// The 40-byte bitmap header and `pixel_bytes` bytes after it.
std::vector<uint8_t> bitmap(int32_t width, int32_t height, size_t pixel_bytes) {
    // Fields not set below stay zero, which for the compression field means plain uncompressed
    // pixels.
    std::vector<uint8_t> b(40 + pixel_bytes, 0);
    const auto put = [&](size_t at, uint32_t v) {
        // Bitmap headers are little-endian; writing byte by byte gives that order on every host.
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<uint32_t>(width));
    put(8, static_cast<uint32_t>(height));
    b[12] = 1;
    b[14] = 32;
    return b;
}

TEST_F(Pictures, PasteSpecialRefusesHostileBitmaps) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
    };
    // INT_MIN has no positive counterpart in 32 bits, so it cannot simply be negated as a top-down
    // height. 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic. A 4x4 picture at 4
    // bytes a pixel needs 64 bytes, and the block holds 63. The last block ends before the 40-byte
    // header does.
    const std::vector<Case> cases = {
        {"height INT_MIN", bitmap(4, INT_MIN, 16)},
        {"width x height past 32 bits", bitmap(65536, 65536, 64)},
        {"width x height past the limit", bitmap(INT_MAX, 3, 64)},
        {"rows longer than the data", bitmap(4, 4, 16 * 4 - 1)},
        {"nothing but a short header", std::vector<uint8_t>(12, 0x28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offer("image/bmp", c.block.data(), c.block.size());
        w.undo_stack.clear();
        const std::vector<Shown>& seen = run("edit.pastespecial", {pick(2)});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].title, "Paste Special");
        EXPECT_EQ(seen[1].rows, std::vector<std::string>{"No image on the clipboard"});
        EXPECT_TRUE(slide().pictures.empty());
        EXPECT_TRUE(w.undo_stack.empty());
    }
    // A sound bitmap through Ctrl+Shift+V.
    std::vector<uint8_t> good = bitmap(2, -1, 8);
    // Pixels are stored blue, green, red, then a fourth byte, so offset 2 is the first pixel's
    // red. The height of -1 means one row stored top-down. The fourth byte is 0 in both pixels,
    // yet they must come out opaque.
    good[40 + 2] = 0xFF;
    offer("image/bmp", good.data(), good.size());
    // The answer has to be waiting before the key is sent, since the key opens the list.
    dialogs.queue(pick(2));
    w.on_key('V', true, true);
    ASSERT_EQ(slide().pictures.size(), 1u);
    EXPECT_EQ(picture().pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF000000u}));
}

// What a saved package holds after Replace, the Font form and a pasted picture, read back by the
// format library's own reader.
struct ReadBack {
    std::vector<std::string> texts;
    std::vector<double> sizes;
    std::vector<uint32_t> colors;
    std::vector<std::vector<double>> pictures;
};

TEST_F(Pictures, TheSavedPackageKeepsWhatTheDialogsSet) {
    TextBox b;
    b.x = b.y = 0.1f;
    b.w = 0.5f;
    b.h = 0.2f;
    b.text = "banana";
    slide().boxes = {b};
    // Each of the three letters is replaced once, giving "baanaanaa"; the inserted text is not
    // searched again, or the replacing would never end.
    run("edit.replace", {type_and_enter("a"), type_and_enter("aa")});
    edit(0);
    run("font.dialog", {form({typed("10.5"), keep(), keep(), keep(), keep(), keep(), typed("ff0000")})});
    const std::string png = solid_png(200, 100, 0x336699FF);
    offer("image/png", png.data(), png.size());
    run("edit.pastespecial", {pick(2)});
    const std::string path = at("saved.pptx");
    // Export runs in the background; without the wait the reader could open an unfinished file.
    w.export_pptx(path)->wait();

    ReadBack back;
    kstv_error error{};
    int slides = 0;
    int64_t cx = 0, cy = 0;
    // The reader takes plain C callbacks, so the lambdas capture nothing and reach the result
    // through the user pointer, which is &back.
    const kstv_result rc = kstv_fmt_import_pptx_geom(
        path.c_str(),
        [](const kstv_pptx_box* box, void* user) {
            auto& r = *static_cast<ReadBack*>(user);
            r.texts.emplace_back(box->text != nullptr ? box->text : "");
            r.sizes.push_back(box->font_size);
            r.colors.push_back(box->has_color ? box->color : 0);
        },
        [](const kstv_pptx_shape*, const kstv_pptx_shape_geom*, void*) {},
        [](const kstv_pptx_picture* p, const kstv_pptx_picture_crop*, void* user) {
            static_cast<ReadBack*>(user)->pictures.push_back({p->x, p->y, p->cx, p->cy});
        },
        [](const kstv_pptx_slide*, void*) {}, &back, &slides, &cx, &cy, nullptr, &error);
    ASSERT_EQ(rc, KSTV_OK) << error.message;
    EXPECT_EQ(back.texts, std::vector<std::string>{"baanaanaa"});
    EXPECT_EQ(back.sizes, std::vector<double>{10.5});
    // The typed six digits carry no alpha; the colour is stored as fully opaque.
    EXPECT_EQ(back.colors, std::vector<uint32_t>{0xFFFF0000u});
    ASSERT_EQ(back.pictures.size(), 1u);
    EXPECT_NEAR(back.pictures[0][0], 0.25, 1e-3);
    // The picture is 0.444444 high and centred, so its top is at about 0.2778. The tolerance
    // allows for the package storing positions in whole units.
    EXPECT_NEAR(back.pictures[0][1], 0.5 - 0.444444 / 2, 1e-3);
    EXPECT_NEAR(back.pictures[0][2], 0.5, 1e-3);
    EXPECT_NEAR(back.pictures[0][3], 0.444444, 1e-3);
}

}  // namespace
}  // namespace kestova::slides::test
