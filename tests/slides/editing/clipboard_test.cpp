// The clipboard on the real main window: text copied and pasted through the toolkit's clipboard
// (foreign bytes offered through the test seam), the internal clipboard's shapes, pictures and
// boxes and their offsets, and pictures read from "image/bmp" and "image/png" items, hostile
// headers refused whole.
#include <climits>

#include "clipboard.hpp"
#include "clipboard_bitmap.hpp"
#include "editing_support.hpp"
#include "png_fixture.hpp"
#include "slides/files/files_support.hpp"

namespace kestova::slides::test {
namespace {

// An uncompressed bitmap block: the 40-byte header and `pixel_bytes` bytes after it.
std::vector<uint8_t> bitmap_block(int32_t width, int32_t height, uint16_t bits, size_t pixel_bytes,
                                  uint32_t header_size = 40, uint32_t compression = 0) {
    std::vector<uint8_t> b(40 + pixel_bytes, 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, header_size);
    put(4, static_cast<uint32_t>(width));
    put(8, static_cast<uint32_t>(height));
    b[12] = 1;
    b[14] = static_cast<uint8_t>(bits);
    put(16, compression);
    return b;
}

kstv_result offer(const std::string& format, const void* data, size_t size) {
    const kstv_ui_clipboard_item item{format.c_str(), data, size};
    return kstv_ui_test_set_clipboard(&item, 1);
}

class Clipboard : public WindowTest {
protected:
    Slide& slide() { return *w.current(); }
    void offer_text(const std::string& text) { ASSERT_EQ(offer(KSTV_UI_CLIPBOARD_TEXT, text.data(), text.size()), KSTV_OK); }
    TextBox& edit(const std::string& text, uint64_t caret, int64_t anchor = -1) {
        TextBox box;
        box.x = 0.1f, box.y = 0.1f, box.w = 0.5f, box.h = 0.2f;
        box.text = text;
        slide().boxes.push_back(box);
        w.begin_text_edit(static_cast<int32_t>(slide().boxes.size() - 1), caret);
        w.selection_anchor = anchor;
        return slide().boxes.back();
    }
};

TEST_F(Clipboard, BitmapsRefusedWhole) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
    };
    const size_t row8 = 8 * 4;
    const std::vector<Case> refused = {
        {"10000 x 7000 pixels", bitmap_block(10000, 7000, 32, 0)},
        {"height -2147483648", bitmap_block(8, INT32_MIN, 32, row8)},
        {"a block shorter than header and rows", bitmap_block(8, 2, 32, row8 * 2 - 1)},
        {"a header size beyond the block", bitmap_block(8, 1, 32, row8, 41 + row8)},
        {"a header size of 4 GiB", bitmap_block(8, 1, 32, row8, 0xFFFFFFFFu)},
        {"a header of 39 bytes", bitmap_block(8, 1, 32, row8, 39)},
        {"16 bits", bitmap_block(8, 1, 16, row8)},
        {"compressed", bitmap_block(8, 1, 32, row8, 40, 1)},
        {"width 0", bitmap_block(0, 1, 32, row8)},
        {"negative width", bitmap_block(-8, 1, 32, row8)},
        {"height 0", bitmap_block(8, 0, 32, row8)},
        {"a block of 39 bytes", std::vector<uint8_t>(39, 0x28)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(offer("image/bmp", c.block.data(), c.block.size()), KSTV_OK);
        std::vector<uint32_t> pixels{1, 2, 3};
        int32_t width = 5, height = 5;
        EXPECT_FALSE(read_clipboard_image(pixels, width, height));
        EXPECT_TRUE(pixels.empty());
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

TEST_F(Clipboard, BitmapRowsAndPixels) {
    // 24 bits, 3 wide (rows padded to 12 bytes), stored bottom-up.
    std::vector<uint8_t> b = bitmap_block(3, 2, 24, 24);
    const uint8_t bottom[] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, top[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::copy(std::begin(bottom), std::end(bottom), b.begin() + 40);
    std::copy(std::begin(top), std::end(top), b.begin() + 52);
    ASSERT_EQ(offer("image/bmp", b.data(), b.size()), KSTV_OK);
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(read_clipboard_image(px, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110, 0xFF030201, 0xFF060504, 0xFF090807}));

    // 32 bits top-down: alpha 0 reads as opaque, other alphas stay.
    b = bitmap_block(2, -1, 32, 8);
    const uint8_t row[] = {1, 2, 3, 0, 4, 5, 6, 0x80};
    std::copy(std::begin(row), std::end(row), b.begin() + 40);
    ASSERT_EQ(offer("image/bmp", b.data(), b.size()), KSTV_OK);
    ASSERT_TRUE(read_clipboard_image(px, width, height));
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFF030201, 0x80060504}));
}

TEST_F(Clipboard, TheLargestBitmapIsAccepted) {
    std::vector<uint8_t> b = bitmap_block(8192, 8192, 32, size_t{8192} * 8192 * 4);
    b[40] = 0x11;  // the first stored row is the bottom one
    b[40 + 3] = 0xFF;
    ASSERT_EQ(offer("image/bmp", b.data(), b.size()), KSTV_OK);
    b = {};
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(read_clipboard_image(px, width, height));
    EXPECT_EQ(width, 8192);
    EXPECT_EQ(height, 8192);
    EXPECT_EQ(px[size_t{8191} * 8192], 0xFF000011u);
    EXPECT_EQ(px[0], 0xFF000000u);
}

TEST_F(Clipboard, PngItemsProbedFirst) {
    const std::string small = solid_png(3, 2, 0x102030FF);
    ASSERT_EQ(offer("image/png", small.data(), small.size()), KSTV_OK);
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(read_clipboard_image(px, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(px.size(), 6u);
    EXPECT_EQ(px[5], 0xFF102030u);
    // A complete PNG above the pixel limit is refused from its header.
    const std::string large = solid_png(10000, 7000, 0xFF);
    ASSERT_EQ(offer("image/png", large.data(), large.size()), KSTV_OK);
    EXPECT_FALSE(read_clipboard_image(px, width, height));
    EXPECT_TRUE(px.empty());
    const std::string cut = small.substr(0, 30);
    ASSERT_EQ(offer("image/png", cut.data(), cut.size()), KSTV_OK);
    EXPECT_FALSE(read_clipboard_image(px, width, height));
    // Plain text holds no picture.
    offer_text("just text");
    EXPECT_FALSE(read_clipboard_image(px, width, height));
}

TEST_F(Clipboard, TextCopyAndPaste) {
    edit("hello world", 5, 0);
    w.copy_selection();
    EXPECT_EQ(clipboard_text(), "hello");
    EXPECT_EQ(w.clipboard_kind, 0);
    // Foreign text: CR LF pairs go in as they are, invalid bytes arrive as U+FFFD.
    offer_text("a\r\nb\xFF");
    w.caret = 11;
    w.selection_anchor = -1;
    w.paste();
    EXPECT_EQ(slide().boxes.back().text, "hello worlda\r\nb\xEF\xBF\xBD");
    EXPECT_EQ(w.caret, slide().boxes.back().text.size());
    // Plain paste makes a run of the default format between two bold runs.
    TextBox& b = edit("", 0);
    TextRun r1, r2;
    r1.text = "ab", r1.bold = true;
    r2.text = "cd", r2.bold = true;
    b.runs = {r1, r2};
    b.sync_text_from_runs();
    w.caret = 2;
    offer_text("XY");
    w.on_command("edit.pasteplain");
    ASSERT_EQ(run_texts(slide().boxes.back()), (std::vector<std::string>{"ab", "XY", "cd"}));
    EXPECT_FALSE(slide().boxes.back().runs[1].bold);
    // An empty clipboard pastes nothing and takes no undo entry.
    const size_t entries = w.undo_stack.size();
    kstv_ui_test_set_clipboard(nullptr, 0);
    w.paste();
    EXPECT_EQ(w.undo_stack.size(), entries);
    // Cut without a selection empties the box and keeps it; the copy is the whole box.
    edit("cut me", 3);
    w.cut_selection();
    EXPECT_EQ(clipboard_text(), "cut me");
    EXPECT_EQ(w.clipboard_kind, 3);
    EXPECT_EQ(slide().boxes.back().text, "");
    EXPECT_EQ(w.caret, 0u);
}

TEST_F(Clipboard, KeysCopyTheWholeBoxOnlyWithoutASelection) {
    constexpr int32_t kEscape = 0x1B;
    // Without a selection Ctrl+C takes the box; after Escape, Ctrl+V adds it 0.03 right and down.
    TextBox& original = edit("whole box", 3);
    original.x = 0.2f, original.y = 0.3f;
    w.on_key('C', true, false);
    EXPECT_EQ(clipboard_text(), "whole box");
    w.on_key(kEscape, false, false);
    ASSERT_EQ(w.selected_box, -1);
    const size_t entries = w.undo_stack.size(), count = slide().boxes.size();
    w.on_key('V', true, false);
    ASSERT_EQ(slide().boxes.size(), count + 1);
    const TextBox& copy = slide().boxes.back();
    EXPECT_EQ(copy.text, "whole box");
    EXPECT_NEAR(copy.x, 0.23f, 1e-6);
    EXPECT_NEAR(copy.y, 0.33f, 1e-6);
    EXPECT_EQ(w.selected_box, static_cast<int32_t>(count));
    EXPECT_EQ(w.caret, 0u);
    EXPECT_EQ(w.undo_stack.size(), entries + 1);

    // With a selection only the text is copied: Escape, Ctrl+V pastes nothing.
    edit("some text", 4, 0);
    w.on_key('C', true, false);
    EXPECT_EQ(clipboard_text(), "some");
    w.on_key(kEscape, false, false);
    const size_t before = w.undo_stack.size();
    const size_t boxes = slide().boxes.size();
    w.on_key('V', true, false);
    EXPECT_EQ(slide().boxes.size(), boxes);
    EXPECT_EQ(w.undo_stack.size(), before);
}

TEST_F(Clipboard, ObjectsPastedOffsetFromTheStoredCopy) {
    Shape s;
    s.x = 0.5f, s.y = 0.5f, s.w = 0.2f, s.h = 0.2f;
    slide().shapes = {s, s};
    slide().shapes[1].x = 0.79f;
    w.selected_box = -1;
    w.set_selection(0);
    w.add_to_selection(1);
    w.copy_selection();
    EXPECT_EQ(w.clipboard_kind, 1);
    w.paste();
    w.paste();
    ASSERT_EQ(slide().shapes.size(), 6u);
    EXPECT_NEAR(slide().shapes[2].x, 0.53f, 1e-6);
    EXPECT_NEAR(slide().shapes[3].x, 0.8f, 1e-6);  // clamped at the right edge
    EXPECT_NEAR(slide().shapes[4].x, 0.53f, 1e-6);  // again from the stored copy
    EXPECT_EQ(w.selected_shapes, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(w.selected_shape, 4);

    // Cut of a picture removes it; paste brings it back offset, clamped at the bottom.
    Picture p;
    p.x = 0.1f, p.y = 0.88f, p.w = 0.1f, p.h = 0.1f;
    p.px_width = p.px_height = 1;
    p.pixels = {0xFF000000};
    slide().pictures = {p};
    w.set_selection(-1);
    w.selected_picture = 0;
    w.cut_selection();
    EXPECT_TRUE(slide().pictures.empty());
    w.paste();
    ASSERT_EQ(slide().pictures.size(), 1u);
    EXPECT_NEAR(slide().pictures[0].x, 0.13f, 1e-6);
    EXPECT_NEAR(slide().pictures[0].y, 0.9f, 1e-6);
    // A stored picture whose pixel list does not match its size is not pasted.
    w.clipboard_picture.pixels.clear();
    const size_t count = slide().pictures.size();
    w.selected_picture = -1;
    w.paste();
    EXPECT_EQ(slide().pictures.size(), count);
}

TEST_F(Clipboard, PicturesOfOtherProgramsPasteAndCopiedPicturesAreOffered) {
    // A copied picture goes on the clipboard as a PNG of its pixels.
    Picture p;
    p.x = 0.1f, p.y = 0.1f, p.w = 0.2f, p.h = 0.2f;
    p.px_width = 2, p.px_height = 1;
    p.pixels = {0xFF112233u, 0x80445566u};
    slide().pictures = {p};
    w.set_selection(-1);
    w.selected_picture = 0;
    w.copy_selection();
    size_t length = 0;
    ASSERT_EQ(kstv_ui_clipboard_get_data("image/png", nullptr, 0, &length), KSTV_OK);
    std::string png(length, '\0');
    ASSERT_EQ(kstv_ui_clipboard_get_data("image/png", png.data(), png.size(), &length), KSTV_OK);
    uint32_t* decoded = nullptr;
    int32_t width = 0, height = 0;
    ASSERT_EQ(kstv_ui_image_decode_memory(png.data(), static_cast<int32_t>(png.size()), &decoded, &width, &height), KSTV_OK);
    EXPECT_EQ(std::vector<uint32_t>(decoded, decoded + 2), p.pixels);
    kstv_ui_image_free(decoded);
    EXPECT_EQ(kstv_ui_clipboard_is_own(), 1);

    // Another program copies a picture: Paste brings it, centred and selected, not the stored copy.
    const std::string foreign = solid_png(4, 2, 0x102030FF);
    ASSERT_EQ(offer("image/png", foreign.data(), foreign.size()), KSTV_OK);
    EXPECT_EQ(kstv_ui_clipboard_is_own(), 0);
    w.selected_picture = -1;
    w.paste();
    ASSERT_EQ(slide().pictures.size(), 2u);
    const Picture& pasted = slide().pictures[1];
    EXPECT_EQ(pasted.px_width, 4);
    EXPECT_EQ(pasted.pixels, std::vector<uint32_t>(8, 0xFF102030u));
    EXPECT_NEAR(pasted.x + pasted.w / 2, 0.5f, 1e-5);
    EXPECT_EQ(w.selected_picture, 1);

    // Copying shapes takes the clipboard back: Paste brings the shapes, not the picture.
    Shape s;
    s.x = 0.5f, s.y = 0.5f, s.w = 0.2f, s.h = 0.2f;
    slide().shapes = {s};
    w.selected_picture = -1;
    w.set_selection(0);
    w.copy_selection();
    EXPECT_EQ(kstv_ui_clipboard_is_own(), 1);
    w.paste();
    EXPECT_EQ(slide().shapes.size(), 2u);
    EXPECT_EQ(slide().pictures.size(), 2u);
    // Foreign text holds no picture: the stored shapes paste.
    offer_text("words");
    w.set_selection(0);
    w.paste();
    EXPECT_EQ(slide().shapes.size(), 3u);
    EXPECT_EQ(slide().pictures.size(), 2u);
}

}  // namespace
}  // namespace kestova::slides::test
