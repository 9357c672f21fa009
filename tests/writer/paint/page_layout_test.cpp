// Layout of whole paints, read from the line boxes, page tops and geometry they record and from
// the pixels they draw: pages, headings, lists, columns, page fit, the line cache, continuous
// views, justification, outline view and the floats of square-wrapped images.
#include <algorithm>
#include <set>
#include <string>

#include "fmt_edit.hpp"
#include "paint_helpers.hpp"
#include "paint_support.hpp"

namespace kestova::writer::test {
namespace {

class PageLayoutTest : public PaintFixture {};

TEST_F(PageLayoutTest, ANewLetterDocumentHasOnePageSixteenPixelsDown) {
    render();
    EXPECT_EQ(editor.page_tops, (std::vector<float>{16}));
    const PaintGeometry& g = editor.paint_geometry;
    EXPECT_FALSE(g.continuous);
    EXPECT_FLOAT_EQ(g.page_w, 816);
    EXPECT_FLOAT_EQ(g.page_h, 1056);
    EXPECT_FLOAT_EQ(g.text_w, 624);  // 6.5 in between normal margins
    EXPECT_FLOAT_EQ(g.page_x, (1280 - 816) / 2.0f);
    ASSERT_EQ(editor.line_boxes.size(), 1u);  // the empty paragraph still has its line
    EXPECT_FLOAT_EQ(editor.line_boxes[0].top, 30 + 16 + 72);
    EXPECT_FLOAT_EQ(editor.doc_area_top, 30);
    EXPECT_FLOAT_EQ(editor.viewport_height, 900 - 30 - 24);
    // Without a path the tab is "Documento 1" whatever the language; the tab strip draws a "+".
    EXPECT_GT(count_color(6, 4, 200, 26, 0xffebebeb, 40), 20);
    editor.language_mode = 2;
    render();
    EXPECT_GT(count_color(6, 4, 200, 26, 0xffebebeb, 40), 20);
}

// The grey around the pages is painted once, in pieces, as the pages are begun: every point beside,
// between and below them must still be grey, every shadow must show, and no pixel of the frame's
// starting black may be left in the document area, at any scale and scroll.
TEST_F(PageLayoutTest, TheAreaAroundThePagesIsGreyWithTheirShadows) {
    constexpr uint32_t kGrey = 0xff323237, kShadow = 0xff1b1b1d, kBlack = 0xff000000;
    std::vector<std::string> paras;
    for (int i = 0; i < 80; ++i) paras.push_back("Paragraph " + std::to_string(i) + std::string(i % 9 * 40, 'w'));
    // scroll: in print layout the view's middle that far below the second page's top, in the web
    // view the scroll itself; past_end: scrolled to the end.
    const struct {
        int32_t w, h;
        float scale, zoom, scroll;
        bool print, past_end;
    } cases[] = {
        {1280, 900, 1, 1, 0, true, false},         {1280, 900, 1, 1, 30.37f, true, false},
        {1280, 900, 1.25f, 1, -11.6f, true, false}, {1100, 800, 1.5f, 1.33f, 20.5f, true, false},
        {700, 500, 1, 1, 3.2f, true, false},       {1280, 900, 1, 0.6f, 0, true, true},
        {1280, 900, 1.25f, 1, 1700.3f, false, false},
    };
    set_text(paras);
    editor.set_caret(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.scale) + ", zoom " +
                     std::to_string(c.zoom) + ", " + std::to_string(c.scroll) + (c.print ? "" : ", web view"));
        editor.zoom = c.zoom;
        editor.print_layout = c.print;
        editor.layout_cache.clear();
        editor.scroll_y = 0;
        render(c.w, c.h, c.scale);
        const float second = editor.page_tops.size() > 1 ? editor.page_tops[1] : 0;
        editor.scroll_y = c.past_end ? std::max(editor.content_height - 200, 0.0f)
                          : c.print  ? second - editor.viewport_height / 2 + c.scroll
                                     : c.scroll;
        render(c.w, c.h, c.scale);
        render(c.w, c.h, c.scale);  // the kept layout
        const PaintGeometry& g = editor.paint_geometry;
        const float s = c.scale, doc_top = editor.doc_area_top, doc_bottom = doc_top + editor.viewport_height;
        const float mid_x = g.page_x + g.page_w / 2;
        EXPECT_EQ(count_color(0, doc_top, static_cast<float>(c.w), editor.viewport_height, kBlack), 0);
        const auto grey_at = [&](float x, float y) {
            if (y > doc_top + 1 && y < doc_bottom - 1 && x > 0 && x < static_cast<float>(c.w)) {
                EXPECT_EQ(pixel(x, y), kGrey) << x << "," << y;
            }
        };
        grey_at(g.page_x - 4 * s, (doc_top + doc_bottom) / 2);
        grey_at(g.page_x + g.page_w + 6 * s, (doc_top + doc_bottom) / 2);
        if (!c.print) continue;
        int32_t gaps = 0;
        for (const float page_top : editor.page_tops) {
            const float top = doc_top + page_top - editor.scroll_y, bottom = top + g.page_h;
            if (bottom + 18 * s < doc_top || top > doc_bottom) continue;
            grey_at(mid_x, bottom + 12 * s);  // the gap, below the shadow
            grey_at(mid_x, top - 2 * s);
            if (bottom + 2 * s > doc_top + 1 && bottom + 2 * s < doc_bottom - 1) {
                EXPECT_EQ(pixel(mid_x, bottom + 1.5f * s), kShadow);
                ++gaps;
            }
            if (top + g.page_h / 2 > doc_top && top + g.page_h / 2 < doc_bottom && g.page_x + g.page_w + 2 * s < static_cast<float>(c.w)) {
                EXPECT_EQ(pixel(g.page_x + g.page_w + 1.5f * s, top + g.page_h / 2), kShadow);
            }
        }
        if (!c.past_end) {
            EXPECT_GT(gaps, 0);  // a gap between pages was on screen
        }
    }
}

TEST_F(PageLayoutTest, HeadingsTakeTheirSizeAndTheAccentColour) {
    set_text({"Heading text", "Body text"});
    para(0).style = 1;
    render();
    const auto heading = boxes_of(0), body = boxes_of(1);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_NEAR(heading[0]->font_px, 12 * 96 / 72.0 * 1.7, 1e-4);  // 27.2 px
    EXPECT_NEAR(body[0]->font_px, 16, 1e-4);
    const float w = editor.measure_span(0, "Heading text", 0, 12, heading[0]->font_px);
    EXPECT_GT(count_color(heading[0]->x, heading[0]->top, w, heading[0]->height, 0xff0e5aa8, 8), 30);
    EXPECT_EQ(count_color(body[0]->x, body[0]->top, 200, body[0]->height, 0xff0e5aa8, 8), 0);
    // A theme accent replaces the default one; a paragraph colour replaces both.
    editor.theme_accent = 0xffc00000;
    render();
    EXPECT_GT(count_color(heading[0]->x, editor.line_boxes[0].top, w, heading[0]->height, 0xffc00000, 8), 30);
    para(0).text_color = 0xff00a000;
    render();
    EXPECT_GT(count_color(heading[0]->x, editor.line_boxes[0].top, w, heading[0]->height, 0xff00a000, 8), 30);
}

TEST_F(PageLayoutTest, AnInterruptedNumberedListRestartsAtItsStart) {
    const struct {
        std::vector<int32_t> kinds, starts;
        std::vector<int32_t> numbers;
    } cases[] = {
        {{2, 2, 0, 2, 2}, {1, 1, 1, 5, 1}, {1, 2, 0, 5, 6}},
        {{2, 2, 1, 2}, {3, 9, 1, 0}, {3, 4, 0, 1}},  // a bullet interrupts too; starts below 2 give 1
    };
    for (const auto& c : cases) {
        editor.new_document();
        set_text(std::vector<std::string>(c.kinds.size(), "item"));
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            para(static_cast<int32_t>(i)).list_kind = c.kinds[i];
            para(static_cast<int32_t>(i)).number_start = c.starts[i];
        }
        render();
        std::vector<int32_t> numbers;
        for (const auto& b : editor.line_boxes) numbers.push_back(b.list_number);
        EXPECT_EQ(numbers, c.numbers);
        // The text of a list item starts 26 px after its marker.
        EXPECT_FLOAT_EQ(editor.line_boxes[0].x, editor.paint_geometry.text_left + 26);
    }
}

TEST_F(PageLayoutTest, ColumnsShareTheTextWidth) {
    EXPECT_FLOAT_EQ(TextEditor::PaintState::column_width(600, 3, 24), 184);
    editor.columns = 3;
    std::vector<std::string> paras(120, "A line of text in a column");
    set_text(paras);
    render();
    const PaintGeometry& g = editor.paint_geometry;
    EXPECT_EQ(g.columns, 3);
    EXPECT_FLOAT_EQ(g.column_gap, 24);
    EXPECT_FLOAT_EQ(g.column_w, (624 - 48) / 3.0f);
    // The first page fills its three columns before the second page begins.
    int32_t last_column = -1;
    for (const auto& b : editor.line_boxes) {
        if (b.page != 0) break;
        if (b.column != last_column) {
            EXPECT_EQ(b.column, last_column + 1);
            EXPECT_FLOAT_EQ(b.x, g.text_left + static_cast<float>(b.column) * (g.column_w + 24));
            EXPECT_FLOAT_EQ(b.top, 30 + 16 + 72);  // each column starts at the top margin
            last_column = b.column;
        }
    }
    EXPECT_EQ(last_column, 2);
    EXPECT_GE(editor.page_tops.size(), 2u);
    // A continuous view has one column whatever the setting.
    editor.print_layout = false;
    render();
    EXPECT_EQ(editor.paint_geometry.columns, 1);
    EXPECT_FLOAT_EQ(editor.paint_geometry.column_w, 624);
}

TEST_F(PageLayoutTest, ALineCrossingTheBottomMarginMovesToTheNextPage) {
    std::string words;
    for (int i = 0; i < 600; ++i) words += "word ";
    set_text({words, "after"});
    render();
    const PaintGeometry& g = editor.paint_geometry;
    const float bottom_margin = g.page_h - g.top_margin;
    bool moved = false;
    for (size_t i = 0; i < editor.line_boxes.size(); ++i) {
        const auto& b = editor.line_boxes[i];
        const float page_top = editor.page_tops[static_cast<size_t>(b.page)] + 30;  // doc top 30, no scroll
        EXPECT_LE(b.top + b.height, page_top + bottom_margin + 0.01f) << "line " << i;
        if (i > 0 && b.page != editor.line_boxes[i - 1].page) {
            EXPECT_FLOAT_EQ(b.top, page_top + g.top_margin);  // the rest of the paragraph follows it
            moved = true;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_FLOAT_EQ(editor.page_tops[1] - editor.page_tops[0], 1056 + 18);
    // A page break before a paragraph starts a page of its own.
    para(1).page_break_before = true;
    render();
    EXPECT_EQ(editor.line_boxes.back().page, static_cast<int32_t>(editor.page_tops.size()) - 1);
    EXPECT_FLOAT_EQ(editor.line_boxes.back().top, editor.page_tops.back() + 30 + g.top_margin);
}

TEST_F(PageLayoutTest, TheLineCacheWrapsOnlyWhatChanged) {
    std::vector<std::string> paras;
    for (int i = 0; i < 40; ++i) paras.push_back("Paragraph " + std::to_string(i) + " with enough words to wrap once or twice on a page of normal width, and then some more.");
    set_text(paras);
    render();
    const uint64_t first = editor.paint_wraps;
    EXPECT_EQ(first, 40u);
    render();
    EXPECT_EQ(editor.paint_wraps, first);  // an unchanged document wraps nothing
    editor.set_caret(7, 3);
    type(editor, "xyz");
    render();
    EXPECT_EQ(editor.paint_wraps, first + 1);  // typing in one paragraph wraps that one
    // A bold paragraph style is measured wider, so it is wrapped again.
    para(8).flags = records::kBold;
    render();
    EXPECT_EQ(editor.paint_wraps, first + 2);
    // A text changed behind the primitives' back is wrapped again where it shows, in that paint,
    // and its lines cover the new text.
    const std::string tail = " and a tail long enough to need another line of its own on a page of normal width";
    ASSERT_EQ(kstv_text_document_insert(editor.doc, 1, editor.paragraph_length(1), tail.data(),
                                        static_cast<int32_t>(tail.size()), nullptr),
              KSTV_OK);
    editor.formats_replaced();
    editor.sync_char_fmts();
    render();
    EXPECT_EQ(editor.paint_wraps, first + 3);
    int32_t covered = 0;
    for (const auto& box : editor.line_boxes)
        if (box.paragraph == 1) covered = std::max(covered, box.start + box.length);
    EXPECT_EQ(covered, editor.paragraph_length(1));
    // Zoom changes every width.
    editor.zoom = 1.5f;
    render();
    EXPECT_EQ(editor.paint_wraps, first + 3 + 40);
}

TEST_F(PageLayoutTest, AContinuousViewDrawsTheLastLinesOfALongDocument) {
    std::vector<std::string> paras;
    for (int i = 0; i < 1100; ++i) paras.push_back("Line number " + std::to_string(i));
    set_text(paras);
    for (const bool draft : {false, true}) {
        editor.print_layout = false;
        editor.draft_view = draft;
        editor.scroll_y = 0;
        render();
        EXPECT_TRUE(editor.paint_geometry.continuous);
        EXPECT_GT(editor.content_height, 30 * editor.paint_geometry.page_h - 900);  // some 30 pages of text
        editor.scroll_y = editor.content_height - editor.viewport_height;
        render();
        const auto& last = editor.line_boxes.back();
        ASSERT_LT(last.top + last.height, 900 - 24);
        EXPECT_GT(count_ink(last.x, last.top, 150, last.height), 30) << "draft " << draft;
    }
}

TEST_F(PageLayoutTest, JustifiedLinesStretchExceptTheLast) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "justify ";
    text += "nospace" + std::string(90, 'x');
    set_text({text});
    para(0).align = 3;
    render();
    const auto lines = boxes_of(0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_GT(lines[0]->extra, 0);
    EXPECT_EQ(lines.back()->extra, 0);  // the last line is placed as a left-aligned one
    for (const auto* b : lines) EXPECT_FLOAT_EQ(b->x, editor.paint_geometry.text_left);
    // Scrolled out of view, the lines keep the same spacing (hit testing and navigation use it).
    const float extra = lines[0]->extra;
    editor.scroll_y = 2000;
    editor.content_height = 0;
    render();
    EXPECT_FLOAT_EQ(boxes_of(0)[0]->extra, extra);
    editor.scroll_y = 0;
    render();
    // A click at the end of a stretched line lands at its end.
    const auto* first = boxes_of(0)[0];
    const std::string para_text = editor.read_paragraph(0);
    int32_t p = 0, o = 0;
    ASSERT_TRUE(editor.hit_test(editor.paint_geometry.text_left + editor.paint_geometry.text_w - 1,
                                first->top + first->height / 2, &p, &o));
    EXPECT_EQ(o, first->start + first->length);
}

TEST_F(PageLayoutTest, OutlineViewShowsHeadingsOnlyAndIndentsThem) {
    set_text({"Title one", "body", "Sub", "Subsub", "more body"});
    para(0).style = 1;
    para(2).style = 2;
    para(3).style = 3;
    add_image(1, 1);
    editor.outline_view = true;
    render();
    std::vector<int32_t> shown;
    for (const auto& b : editor.line_boxes) shown.push_back(b.paragraph);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_TRUE(editor.image_rects.empty());  // what hangs on a body paragraph goes with it
    const float left = editor.paint_geometry.text_left;
    EXPECT_FLOAT_EQ(boxes_of(2)[0]->x, left + 30);
    EXPECT_FLOAT_EQ(boxes_of(3)[0]->x, left + 60);
}

TEST_F(PageLayoutTest, ImagesTakeTheirPlaceByWrapMode) {
    set_text({"before", "after"});
    add_image(0, 8);  // wider than the text: shown 6.5 in wide
    render();
    ASSERT_EQ(editor.image_rects.size(), 1u);
    const auto& r = editor.image_rects[0];
    EXPECT_FLOAT_EQ(r.width, 624);
    EXPECT_FLOAT_EQ(r.height, 624 * 30 / 40.0f);
    EXPECT_FLOAT_EQ(r.x, editor.paint_geometry.text_left);
    EXPECT_GT(count_color(r.x + 5, r.y + 5, 20, 20, 0xff2e7d32, 4), 390);
    // Top and bottom: the next paragraph starts below it.
    EXPECT_GE(boxes_of(1)[0]->top, r.y + r.height + 6);
    // Behind and in front leave the text where it was; in front is drawn over it.
    for (const uint8_t wrap : {1, 2}) {
        editor.images[0].wrap = wrap;
        editor.images[0].width_in = 1;
        render();
        EXPECT_LT(boxes_of(1)[0]->top, editor.image_rects[0].y + 5) << int(wrap);
    }
    // Centred and right alignment in the text span.
    editor.images[0].wrap = 0;
    for (const uint8_t align : {1, 2}) {
        editor.images[0].h_align = align;
        render();
        EXPECT_FLOAT_EQ(editor.image_rects[0].x, editor.paint_geometry.text_left + (624 - 96) * (align == 1 ? 0.5f : 1.0f));
    }
    // A square-wrapped picture on the left makes the lines beside it start to its right.
    std::string words;
    for (int i = 0; i < 80; ++i) words += "flowing ";
    editor.new_document();
    set_text({"", words});
    add_image(0, 2, 3);
    render();
    const auto& pic = editor.image_rects[0];
    const auto beside = boxes_of(1);
    ASSERT_GE(beside.size(), 6u);
    EXPECT_NEAR(beside[0]->x, pic.x + pic.width + 6, 0.01);
    EXPECT_FLOAT_EQ(beside.back()->x, editor.paint_geometry.text_left);  // below it the full width again
    EXPECT_GT(beside[0]->length, 0);
    const uint64_t wraps = editor.paint_wraps;
    render();
    EXPECT_EQ(editor.paint_wraps, wraps);  // the floats are part of the cached key
    // An image without pixels takes no place at all.
    TextEditor::ImageObject empty;
    empty.anchor_para = 1;
    empty.width_in = 3;
    editor.images.push_back(empty);
    render();
    EXPECT_EQ(editor.image_rects.size(), 1u);
}

TEST_F(PageLayoutTest, ChartsAreFixedBlocksWithBarsFromTheAxis) {
    set_text({"chart below", "after"});
    editor.charts.push_back({0, "Sales", {2, 4, 8}});
    render();
    const auto before = boxes_of(0), after = boxes_of(1);
    const float chart_top = before[0]->top + before[0]->height + 4 * 96 / 72.0f + 8;
    EXPECT_NEAR(after[0]->top, chart_top + 150 + 8, 0.01);
    // The largest bar fills the plot's height, the others in proportion, all from the axis.
    const float size = 11 * 96 / 72.0f;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(nullptr, size, &ascent, &descent);
    const float plot_h = 150 - 24 - ascent, axis = chart_top + 12 + ascent + plot_h;
    const float left = editor.paint_geometry.text_left + 10, slot = (624 - 20) / 3.0f;
    const uint32_t bar = 0xff1565c0;
    EXPECT_EQ(pixel(left + 2.5f * slot, axis - plot_h + 2), bar);
    EXPECT_EQ(pixel(left + 0.5f * slot, axis - plot_h / 4 + 2), bar);
    EXPECT_NE(pixel(left + 0.5f * slot, axis - plot_h / 4 - 2), bar);
    EXPECT_NE(pixel(left + 0.1f * slot, axis - 3), bar);  // the slot's first fifth stays empty
    // Only negative values: bars below the axis, nothing above it.
    editor.charts[0].values = {-1, -2};
    render();
    const float s2 = (624 - 20) / 2.0f;
    EXPECT_NE(pixel(left + 0.5f * s2, axis - 3), bar);
    EXPECT_EQ(pixel(left + 0.5f * s2, axis + 3), bar);
    // No values: no space.
    editor.charts[0].values.clear();
    render();
    EXPECT_LT(boxes_of(1)[0]->top, chart_top);
}

TEST_F(PageLayoutTest, FitToPageChoosesTheZoomOnce) {
    editor.fit_page_pending = true;
    render(1280, 900);
    EXPECT_NEAR(editor.zoom, (900 - 86) / 1056.0f, 1e-5);
    EXPECT_FALSE(editor.fit_page_pending);
    editor.fit_page_pending = true;
    editor.zoom = 1.25f;
    render(1280, 80);  // no room: the zoom stays and the request is dropped
    EXPECT_FLOAT_EQ(editor.zoom, 1.25f);
    EXPECT_FALSE(editor.fit_page_pending);
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// The tables code draws its tables through a service; the paint hands it the flow.
TEST_F(PageLayoutTest, TablesAreDrawnByTheirServiceInTheFlow) {
    set_text({"before", "after"});
    editor.tables.push_back({});
    editor.tables[0].anchor_para = 7;  // clamped onto the last paragraph
    std::vector<float> tops;
    editor.services.paint_table = [&](kstv_canvas*, int32_t index, float left, float width, float* page_top, float page_h,
                                      float top_margin, bool paginate, const std::function<void()>& next_page, float* y,
                                      float zs) {
        EXPECT_EQ(index, 0);
        EXPECT_FLOAT_EQ(left, editor.paint_geometry.text_left);
        EXPECT_FLOAT_EQ(width, 624);
        EXPECT_FLOAT_EQ(page_h, 1056);
        EXPECT_FLOAT_EQ(top_margin, 72);
        EXPECT_FLOAT_EQ(zs, 1);
        tops.push_back(*y);
        if (paginate) {
            next_page();  // a table that goes on on the next page
            EXPECT_FLOAT_EQ(*y, *page_top + top_margin);
        }
        *y += 100;
    };
    render();
    EXPECT_EQ(editor.tables[0].anchor_para, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(editor.page_tops.size(), 2u);
    EXPECT_NEAR(editor.content_height, editor.page_tops[1] + 72 + 100 + 72, 0.01);
}

class PanelTest : public PaintFixture {
protected:
    std::set<int32_t> zones() const {
        std::set<int32_t> ids;
        for (const auto& a : editor.ai_hit_areas) ids.insert(a.id);
        return ids;
    }
};

TEST_F(PanelTest, ChipsZonesAndTheConversation) {
    editor.ai_panel_visible = true;
    render(1280, 900);
    EXPECT_FLOAT_EQ(editor.ai_panel_left, 1280 - 300);
    std::set<int32_t> ids = zones();
    for (const int32_t id : {-1, -2, -3, -4, -5, -6, 1, 12, 13, 2, 7, 8}) EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_FALSE(ids.count(-7));  // no answer to insert yet
    // A narrow panel leaves the last chips out, in table order.
    render(700, 900);
    ids = zones();
    EXPECT_TRUE(ids.count(1));
    EXPECT_FALSE(ids.count(6));  // "Limpiar", the last chip
    // While an answer streams: "..." without a zone, and no insert button.
    editor.ai_messages = {{true, "question"}, {false, "partial answer"}};
    editor.ai_busy = true;
    render(1280, 900);
    ids = zones();
    EXPECT_FALSE(ids.count(-4));
    EXPECT_FALSE(ids.count(-7));
    editor.ai_busy = false;
    render(1280, 900);
    EXPECT_TRUE(zones().count(-7));
    // A long conversation follows its end; scrolled up it stays where it was.
    for (int i = 0; i < 40; ++i) editor.ai_messages.push_back({i % 2 == 0, "message number " + std::to_string(i)});
    render(1280, 900);
    EXPECT_GT(editor.ai_scroll_max, 0);
    EXPECT_FLOAT_EQ(editor.ai_scroll, editor.ai_scroll_max);
    editor.ai_follow = false;
    editor.ai_scroll = 10;
    editor.ai_messages.push_back({true, "one more"});
    render(1280, 900);
    EXPECT_FLOAT_EQ(editor.ai_scroll, 10);
    // Attachments get chips with their remove zones.
    editor.attachments = {{"/x/a.txt", "a.txt", "text", false}, {"/x/b.png", "b.png", "a picture", true}};
    render(1280, 900);
    ids = zones();
    EXPECT_TRUE(ids.count(-100));
    EXPECT_TRUE(ids.count(-101));
    // A long composer text keeps its end in view, the caret there.
    editor.composer_focused = true;
    editor.composer_text = std::string(200, 'w') + "END";
    render(1280, 900);
    const auto composer = std::find_if(editor.ai_hit_areas.begin(), editor.ai_hit_areas.end(),
                                       [](const TextEditor::HitArea& a) { return a.id == -5; });
    ASSERT_NE(composer, editor.ai_hit_areas.end());
    EXPECT_GT(count_color(composer->right - 40, composer->top + 5, 40, 30, 0xffebebeb, 60), 10);
    EXPECT_EQ(pixel(composer->left, composer->top + 10) & 0xffffff, 0x0e76ffu);  // the focused frame
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// Carets, clicks and marks go where the text is drawn: in a bold paragraph style and after tabs.
TEST_F(PageLayoutTest, PositionsFollowTheDrawnText) {
    const std::string title = "Bold title of the whole document";
    set_text({title, "a\tb"});
    para(0).style = 11;  // drawn bold at twice the size
    para(1).tab_stops = {{100, 0, 0}};
    render();
    const auto& head = *boxes_of(0)[0];
    const float bold_15 = kstv_canvas_measure_text_font(nullptr, title.data(), 15, head.font_px, records::kBold, nullptr);
    int32_t p = -1, o = -1;
    ASSERT_TRUE(editor.hit_test(head.x + bold_15 + 1, head.top + head.height / 2, &p, &o));
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(0, 15));
    // The caret after the tab stands at the stop, 100 pt from the line's start.
    const auto& tabbed = *boxes_of(1)[0];
    editor.set_caret(1, 2);
    render();
    const float stop = tabbed.x + 100 * 96 / 72.0f;
    EXPECT_GT(count_color(stop - 1, tabbed.top + 2, 3, tabbed.height / 2, 0xff000000, 40), 4);
    EXPECT_EQ(count_color(tabbed.x + 12, tabbed.top + 2, stop - tabbed.x - 20, tabbed.height / 2, 0xff000000, 40), 0);
    ASSERT_TRUE(editor.hit_test(stop + 1, tabbed.top + tabbed.height / 2, &p, &o));
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(1, 2));
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// Whatever a file or a command left in the model, a paint ends and records a line box for every
// paragraph it shows: bytes that are no UTF-8, every character format at once, sizes and indents
// out of their ranges, tab stops far away, a window of one pixel.
TEST_F(PageLayoutTest, HostileModelsPaintWithoutHarm) {
    std::string bytes;
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>((seed >> 16) & 0xff);
    }
    for (char& c : bytes)
        if (c == '\n' || c == '\r') c = ' ';
    set_text({bytes, "\xC3", "\t\t\t\tx", std::string(500, ' '), "\xE2\x82", "ok"});
    // Line breaks inside paragraphs, as files hold them: inside characters, in a row, at the ends.
    for (const int32_t at : {3000, 1500, 17, 16, 16, 0}) editor.do_insert(0, at, "\n", 1);
    editor.do_insert(3, 250, "\n\n", 2);
    editor.sync_char_fmts();
    for (size_t i = 0; i < editor.char_fmts[0].size(); ++i)
        edit_fmt(editor, 0, i, [&](TextEditor::CharFmt& f) {
            f.flags = static_cast<uint32_t>(i * 2654435761u) & 0xF0F;
            f.baseline = static_cast<int8_t>(static_cast<int>(i % 3) - 1);
            f.highlight = i % 5 == 0 ? 0xffffff00 : 0;
            f.style = static_cast<int32_t>(i % 4);  // styles that do not exist
        });
    edit_fmt(editor, 1, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kSmallCaps; });
    edit_fmt(editor, 4, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kSmallCaps; });
    edit_fmt(editor, 4, 1, [&](TextEditor::CharFmt& f) { f.flags = records::kSmallCaps; });
    para(0).align = 3;
    para(1).font_size = 1e6f;
    para(2).tab_stops = {{1440, 0, 1}, {1e9f, 0, 3}};
    para(2).indent_level = 80;
    para(3).right_indent_level = -5;
    para(3).line_spacing = -2;
    para(4).first_line = -1e5f;
    para(5).list_kind = 2;
    para(5).number_start = -3;
    para(5).style = 999;
    editor.hyphenation = true;
    editor.show_marks = true;
    editor.auto_spell = true;
    editor.highlight_all = true;
    editor.find_hits = {{0, 10, 5000}, {9, 0, 1}, {0, -4, 2}};
    editor.columns = 1000;
    editor.comments = {{-4, "", std::string(5000, 'c'), false, {}, {}}};
    editor.current_comment = 0;
    editor.notes = {{99, "", "n", false}, {-1, "", "e", true}};
    editor.charts.push_back({50, "", {1e30f, -1e30f, 0}});
    editor.images.push_back({});
    editor.images.back().anchor_para = -9;
    for (const float zoom : {0.5f, 3.0f}) {
        editor.zoom = zoom;
        for (const auto& [w, h] : {std::pair{1280, 900}, std::pair{1, 1}, std::pair{40, 2000}}) {
            render(w, h);
            std::set<int32_t> painted;
            for (const auto& b : editor.line_boxes) painted.insert(b.paragraph);
            EXPECT_EQ(painted.size(), 6u) << w << "x" << h << " at " << zoom;
        }
    }
    int32_t p = 0, o = 0;
    for (const auto& b : editor.line_boxes) {
        ASSERT_TRUE(editor.hit_test(b.x + 50, b.top + 1, &p, &o));
        const std::string text = editor.read_paragraph(p);
        EXPECT_LE(o, static_cast<int32_t>(text.size()));
        if (o > 0 && o < static_cast<int32_t>(text.size())) {
            EXPECT_NE(static_cast<unsigned char>(text[static_cast<size_t>(o)]) & 0xC0, 0x80u);
        }
    }
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// A file's sections: one that starts a new page begins on a sheet of its size (a landscape one is
// wider and centred further left); a continuous one goes on on the same page.
TEST_F(PageLayoutTest, SectionsStartTheirPagesAtTheirOwnSize) {
    set_text({"portrait", "landscape", "last"});
    TextEditor::PageSection first, wide;
    first.paragraph = 0;
    wide.paragraph = 1;
    wide.landscape = true;
    wide.page_width = 15840;
    wide.page_height = 12240;
    editor.page_sections = {first, wide};
    render();
    const PaintGeometry& g = editor.paint_geometry;
    ASSERT_EQ(editor.page_tops.size(), 3u);
    EXPECT_EQ(boxes_of(0)[0]->page, 0);
    EXPECT_EQ(boxes_of(1)[0]->page, 1);
    EXPECT_EQ(boxes_of(2)[0]->page, 2);
    EXPECT_FLOAT_EQ(boxes_of(0)[0]->x, g.text_left);
    EXPECT_FLOAT_EQ(boxes_of(1)[0]->x, (1280 - 1056) / 2.0f + 96);  // 11 in wide
    EXPECT_FLOAT_EQ(boxes_of(2)[0]->x, g.text_left);
    EXPECT_FLOAT_EQ(editor.page_tops[1] - editor.page_tops[0], 1056 + 18);
    EXPECT_FLOAT_EQ(editor.page_tops[2] - editor.page_tops[1], 816 + 18);  // the landscape sheet's height
    // The landscape sheet is drawn as wide as it is: page colour beside the portrait sheet.
    editor.zoom = 0.3f;
    render();
    const float outside = editor.paint_geometry.page_x - 20;
    EXPECT_EQ(pixel(outside, editor.page_tops[1] + 30 + 100), 0xffffffffu);
    EXPECT_NE(pixel(outside, editor.page_tops[0] + 30 + 100), 0xffffffffu);
    EXPECT_NE(pixel(outside, editor.page_tops[2] + 30 + 100), 0xffffffffu);
    editor.zoom = 1;
    // A continuous section and a next-column one start no page; a page break still does.
    const struct {
        int32_t kind;
        bool page_break;
        size_t pages;
    } cases[] = {{1, false, 1}, {4, false, 1}, {0, false, 3}, {1, true, 2}, {3, false, 3}};
    for (const auto& c : cases) {
        // How the landscape section and the last one start.
        editor.page_sections[1].break_kind = c.kind;
        editor.body_section.break_kind = c.kind;
        para(2).page_break_before = c.page_break;
        render();
        EXPECT_EQ(editor.page_tops.size(), c.pages) << c.kind << " " << c.page_break;
    }
    // A size no page view can show falls back to the page settings.
    editor.body_section.break_kind = 0;
    para(2).page_break_before = false;
    editor.page_sections[1].page_width = 3;
    render();
    EXPECT_FLOAT_EQ(boxes_of(1)[0]->x, editor.paint_geometry.text_left);
}

// A file's list numbers per list and level, a deeper level starting again under each label above
// it; a hidden level draws no label; the text stands apart from a wide label.
TEST_F(PageLayoutTest, FileListsNumberByListAndLevel) {
    set_text({"one", "one.one", "one.two", "two", "two.one", "other list", "hidden", "wide"});
    const struct {
        int32_t num_id, level;
        const char* label;
    } items[] = {{5, 0, "%1."}, {5, 1, "%1.%2."}, {5, 1, "%1.%2."}, {5, 0, "%1."},
                 {5, 1, "%1.%2."}, {6, 0, "(%1)"}, {5, 0, "%1."}, {5, 0, "Article %1 -"}};
    for (int32_t p = 0; p < 8; ++p) {
        TextEditor::ParaFmt& f = para(p);
        f.list_kind = 2;
        f.num_id = items[p].num_id;
        f.indent_level = items[p].level;
        f.number_label = items[p].label;
    }
    para(6).label_hidden = true;
    render();
    std::vector<int32_t> numbers;
    for (const auto& b : editor.line_boxes) numbers.push_back(b.list_number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 2, 2, 1, 1, 0, 4}));
    const PaintGeometry& g = editor.paint_geometry;
    EXPECT_FLOAT_EQ(boxes_of(0)[0]->x, g.text_left + 26);
    EXPECT_FLOAT_EQ(boxes_of(6)[0]->x, g.text_left + 26);  // hidden: the indent stays, no label
    EXPECT_EQ(count_ink(g.text_left, boxes_of(6)[0]->top, 24, boxes_of(6)[0]->height), 0);
    EXPECT_GT(count_ink(g.text_left, boxes_of(0)[0]->top, 24, boxes_of(0)[0]->height), 0);
    const float label_w = editor.measure_span(7, "Article 4 -", 0, 11, boxes_of(7)[0]->font_px);
    EXPECT_GT(boxes_of(7)[0]->x, g.text_left + label_w);
}

}  // namespace
}  // namespace kestova::writer::test
