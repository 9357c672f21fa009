// The find bar's geometry and hit areas, the status line's text, and a whole paint off screen that
// records line boxes and pages for hit testing.
#include <algorithm>
#include <set>

#include "editor_support.hpp"
#include "paint_helpers.hpp"

namespace kestova::writer::test {
namespace {

// Renders the editor into an off-screen pixel buffer, then checks what the paint left behind in
// it: control rectangles, line boxes, page tops and the bar's bottom edge. A test passes one of
// the static callbacks to render, which hands over the fixture as the user pointer so that the
// callback can reach the editor. Hit testing reads the recorded boxes, so a paint has to come
// first. The status line and the paint helpers are called directly, without a render.
class PaintTest : public UiEditorTest {
protected:
    static void paint_find_bar_only(kstv_canvas* canvas, int32_t, int32_t, int32_t width, int32_t, float scale,
                                    void* user) {
        auto* self = static_cast<PaintTest*>(user);
        self->bar_bottom = self->editor.paint_find_bar(canvas, 0, 0, static_cast<float>(width), scale);
    }
    static void paint_all(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                          void* user) {
        static_cast<PaintTest*>(user)->editor.paint(canvas, x, y, width, height, scale);
    }
    // The pixels are thrown away, as the tests look only at the state left in the editor. A failed
    // ASSERT here returns from render alone, so the calling test still goes on.
    void render(kstv_paint_fn fn, int32_t w, int32_t h, float scale) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        ASSERT_EQ(kstv_ui_render_to_pixels(fn, w, h, scale, this, pixels.data()), KSTV_OK);
    }
    float bar_bottom = 0;
};

TEST_F(PaintTest, FindBarGeometryAndIds) {
    for (const float s : {1.0f, 2.0f}) {
        // The round before leaves "1 match" here, which would make the bar taller and break the
        // first height check.
        editor.find_status.clear();
        render(paint_find_bar_only, static_cast<int32_t>(300 * s), static_cast<int32_t>(200 * s), s);
        float left = 1e9f, right = -1e9f;
        std::set<int32_t> ids;
        for (const auto& r : editor.find_bar_rects) {
            ids.insert(r.id);
            left = std::min(left, r.left);
            right = std::max(right, r.right);
        }
        EXPECT_EQ(ids, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 7, 8}));
        // The bar is 284 s wide from 8 s; its controls lie 8 s inside it.
        EXPECT_NEAR(left, 16 * s, 0.01);
        EXPECT_NEAR(right, 284 * s, 0.01);
        EXPECT_NEAR(bar_bottom, (6 + 78) * s, 0.01);
        editor.find_status = "1 match";
        render(paint_find_bar_only, static_cast<int32_t>(300 * s), static_cast<int32_t>(200 * s), s);
        // A status text adds 16 units times the scale: the bottom moves from 84 to 100 at scale 1
        // and from 168 to 200 at scale 2.
        EXPECT_NEAR(bar_bottom, (6 + 94) * s, 0.01);
    }
}

TEST_F(PaintTest, StatusLineOfANewDocument) {
    EXPECT_EQ(editor.status_text(0, 18, {}), "Palabras: 0   Caracteres: 0   Parrafo 1/1, Col 1   Pagina 1/1");
    // The counts are 12 + 1 = 13 characters, without the paragraph break, and the caret ends
    // behind the one character of the second paragraph, hence Col 2.
    set_text({"dos palabras", "\xC3\xA9"});
    editor.remote_status = "Downloading";
    EXPECT_EQ(editor.status_text(0, 18, {}),
              "Downloading   Palabras: 3   Caracteres: 13   Parrafo 2/2, Col 2   Pagina 1/1");  // "é" is one
    // Counts kept through edits match a fresh count.
    editor.do_split(0, 3);
    editor.do_insert(1, 0, "x ", 2);
    editor.do_merge(0);
    // Takes back the merge, so three paragraphs remain and caret 2,2 below is the end of the
    // two-byte é.
    editor.undo();
    TextEditor fresh;
    ASSERT_TRUE(fresh.init());
    std::string all;
    for (int32_t p = 0; p < editor.paragraph_count(); ++p) all += (p ? "\n" : "") + editor.read_paragraph(p);
    fresh.insert_text(all);
    fresh.remote_status = "Downloading";
    fresh.set_caret(2, 2);
    editor.set_caret(2, 2);
    EXPECT_EQ(editor.status_text(0, 18, {}), fresh.status_text(0, 18, {}));
}

TEST_F(PaintTest, CurrentPageFollowsTheDocumentTop) {
    const std::vector<TextEditor::PageMark> pages = {{0, 0}, {500, 1}, {1000, 2}};
    // 982 + 18 = 1000 is exactly the top of the third page and already counts as that page; 981 +
    // 18 = 999 is still the second.
    EXPECT_NE(editor.status_text(982, 18, pages).find("Pagina 3/3"), std::string::npos);
    EXPECT_NE(editor.status_text(981, 18, pages).find("Pagina 2/3"), std::string::npos);
}

TEST_F(PaintTest, APaintRecordsLinesAndPages) {
    editor.measure_text_font = &kstv_canvas_measure_text_font;
    editor.measure_text_styled = &kstv_canvas_measure_text_styled;
    set_text({"Hello world", "", "Third paragraph"});
    editor.find_bar_open = true;
    render(paint_all, 1000, 700, 1);
    ASSERT_EQ(editor.line_boxes.size(), 3u);
    // An empty paragraph still gets a line box, so the caret has a place there.
    EXPECT_EQ(editor.line_boxes[1].length, 0);
    EXPECT_EQ(editor.page_tops.size(), 1u);
    EXPECT_GT(editor.content_height, 0);
    EXPECT_FALSE(editor.find_bar_rects.empty());
    int32_t p = -1, o = -1;
    const auto& box = editor.line_boxes[2];
    ASSERT_TRUE(editor.hit_test(box.x + 1, box.top + box.height / 2, &p, &o));
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(2, 0));
    // A page break before a paragraph starts a second page.
    editor.sync_para_fmts();
    editor.para_fmts[2].page_break_before = true;
    render(paint_all, 1000, 700, 1);
    EXPECT_EQ(editor.page_tops.size(), 2u);
    // The line cache notices a changed text.
    const std::string words(400, 'w');
    editor.do_insert(0, 5, words.c_str(), 400);
    render(paint_all, 1000, 700, 1);
    // The 400 letters have no space to break at, so the long word itself is cut into several
    // lines. The cache keeps one entry for each of the three paragraphs, however many lines they
    // take.
    EXPECT_GT(editor.line_boxes.size(), 4u);
    EXPECT_EQ(editor.layout_cache.size(), 3u);
}

TEST(PaintHelpers, SplitLinesAndAlignment) {
    // Centred: 10 + (100 - 20) / 2 = 50. Right: 10 + 100 - 20 = 90.
    EXPECT_EQ(paint::align_x(10, 100, 20, 1), 50);
    EXPECT_EQ(paint::align_x(10, 100, 20, 2), 90);
    EXPECT_EQ(paint::align_x(10, 100, 20, 0), 10);
    const float one = kstv_canvas_measure_text(nullptr, "word", 4, 12);
    // One and a half words of width hold one word but not two; the space at the break is dropped.
    const auto two = paint::split_lines(nullptr, "word word", one * 1.5f, 12);
    EXPECT_EQ(two, (std::vector<std::string>{"word", "word"}));
    const auto blank = paint::split_lines(nullptr, "a\n\nb", 1000, 12);
    EXPECT_EQ(blank, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_NE(paint::hash_combine(0, 1), paint::hash_combine(0, 2));
    EXPECT_EQ(paint::fnv1a(""), 0xCBF29CE484222325ull);
}

}  // namespace
}  // namespace kestova::writer::test
