// Measuring spans by runs of equal format, narrowing lines beside floating objects, line
// breaking, hit testing over line boxes, and the format arrays kept in step with the text.
#include "fmt_edit.hpp"
#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

class LayoutTest : public EditorTest {};

struct MeasuredRun {
    std::string text;
    float size;
    int32_t style;
    std::string family;
};
std::vector<MeasuredRun> g_runs;
float recording_measure(kstv_canvas*, const char* text, int32_t length, float size, int32_t style, const char* family) {
    g_runs.push_back({std::string(text, static_cast<size_t>(length)), size, style, family ? family : ""});
    return static_cast<float>(length);
}

TEST_F(LayoutTest, OneMeasuringCallPerRunOfEqualFlagsBaselineAndFamily) {
    set_text({"aa bb cc"});
    editor.sync_char_fmts();
    editor.measure_text_font = recording_measure;
    for (int32_t o = 3; o < 5; ++o) edit_fmt(editor, 0, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    edit_fmt(editor, 0, 6, [&](TextEditor::CharFmt& f) { f.color = 0xFFFF0000; });  // colour alone does not split a run
    g_runs.clear();
    const std::string text = editor.read_paragraph(0);
    EXPECT_EQ(editor.measure_span(0, text, 0, 8, 20), 8);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0].text, "aa ");
    EXPECT_EQ(g_runs[1].text, "bb");
    EXPECT_EQ(g_runs[1].style, 1);
    EXPECT_EQ(g_runs[2].text, " cc");
    g_runs.clear();
    EXPECT_EQ(editor.measure_span(0, text, 2, 0, 20), 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(LayoutTest, SuperscriptIsMeasuredSmallerAndStylesLendTheirFormat) {
    set_text({"x2yz"});
    editor.sync_char_fmts();
    editor.measure_text_font = recording_measure;
    edit_fmt(editor, 0, 1, [&](TextEditor::CharFmt& f) { f.baseline = 1; });
    editor.char_styles.push_back({"Strong", {records::kBold, 0, 0, 0, "Caladea", "", 0}});
    edit_fmt(editor, 0, 2, [&](TextEditor::CharFmt& f) { f.style = 1; });                      // the style's bold and family
    edit_fmt(editor, 0, 2, [&](TextEditor::CharFmt& f) { f.color = 0xFF00FF00; });
    edit_fmt(editor, 0, 3, [&](TextEditor::CharFmt& f) { f.style = 2; });                      // no such style: its own format
    g_runs.clear();
    editor.measure_span(0, editor.read_paragraph(0), 0, 4, 20);
    ASSERT_EQ(g_runs.size(), 4u);
    EXPECT_FLOAT_EQ(g_runs[1].size, 0.65f * 20);
    EXPECT_EQ(g_runs[2].style, 1);
    EXPECT_EQ(g_runs[2].family, "Caladea");
    EXPECT_EQ(g_runs[3].style, 0);
    EXPECT_EQ(g_runs[3].family, "");
    // Own flags replace the style's flags as a whole.
    edit_fmt(editor, 0, 2, [&](TextEditor::CharFmt& f) { f.flags = records::kItalic; });
    EXPECT_EQ(editor.effective_fmt_at(0, 2).flags, records::kItalic);
}

TEST(NarrowLine, FloatsPushTheLineToTheWiderSide) {
    using R = TextEditor::FloatRect;
    struct Case {
        const char* what;
        std::vector<R> rects;
        float x, width;  // expected
    } cases[] = {
        {"nothing in the band", {{0, 50, 200, 300}}, 0, 100},
        {"bottom on the line's top", {{0, 50, 0, 10}}, 0, 100},
        {"left part past the middle", {{0, 60, 0, 50}}, 60, 40},
        {"right part", {{70, 200, 0, 50}}, 0, 70},
        {"centred: right side wins the tie", {{40, 60, 0, 50}}, 60, 40},
        {"whole slot: the floor", {{-10, 200, 0, 50}}, 100, 20},
    };
    for (const Case& c : cases) {
        float x = 0, width = 100;
        const float w = TextEditor::narrow_line_for_floats(c.rects, x, width, 10, 20, 0.5f);
        EXPECT_FLOAT_EQ(x, c.x) << c.what;
        EXPECT_FLOAT_EQ(width, c.width) << c.what;
        EXPECT_FLOAT_EQ(w, width);
    }
    EXPECT_FLOAT_EQ(TextEditor::column_left(100, 2, 184, 24), 516);
}

// Sizes of 10 give 1 pixel per byte with the fixed measure.
TEST_F(LayoutTest, WrapBreaksAfterTheLastSpaceOrInsideWords) {
    using L = TextEditor::LineSpan;
    struct Case {
        const char* text;
        float width;
        bool hyphenate;
        std::vector<L> lines;
    } cases[] = {
        {"", 10, false, {{0, 0}}},
        {"aaa bbb", 5, false, {{0, 3}, {4, 3}}},
        {"aaa ", 3, false, {{0, 3}, {4, 0}}},                       // the break space ends the text
        {"abcdefgh", 3, false, {{0, 3}, {3, 3}, {6, 2}}},
        {"a  b", 2, false, {{0, 2}, {3, 1}}},                       // two spaces: the first stays
        {"\xC3\xA9\xC3\xA9", 1, false, {{0, 2}, {2, 2}}},             // never inside a character
        {"xx abcdefgh", 8, true, {{0, 7}, {7, 4}}},                  // "xx abcd" + "-" fits
        {"abcdefgh", 5, true, {{0, 4}, {4, 4}}},
    };
    for (const Case& c : cases) {
        const auto lines = editor.wrap_text(nullptr, c.text, c.width, 10, 0, c.hyphenate);
        EXPECT_EQ(lines, c.lines) << c.text << " @" << c.width;
    }
}

TEST_F(LayoutTest, HitTestTakesTheNearestLineAndCharacterStart) {
    set_text({"ab\xC3\xA9", "cd"});
    editor.line_boxes = {{0, 0, 4, 100, 10, 20, 10, 0}, {1, 0, 2, 100, 30, 20, 10, 0}};
    int32_t p = -1, o = -1;
    ASSERT_TRUE(editor.hit_test(101.4f, 15, &p, &o));
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(0, 1));
    ASSERT_TRUE(editor.hit_test(103.2f, 0, &p, &o));  // above every line: the first; inside é: its start
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(0, 2));
    ASSERT_TRUE(editor.hit_test(500, 90, &p, &o));  // below: the last line, its end
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(1, 2));
    editor.line_boxes.clear();
    EXPECT_FALSE(editor.hit_test(0, 0, &p, &o));
}

TEST_F(LayoutTest, SyncPadsAndTrimsAndIsIdempotent) {
    set_text({"abc", "de", "f", "g", "h"});
    editor.sync_char_fmts();
    EXPECT_EQ(editor.char_fmts.size(), 5u);
    // Text changed behind the primitives' back (a loader, say): the next sync walks again.
    kstv_text_document_insert(editor.doc, 0, 3, "xyz", 3, nullptr);
    editor.formats_replaced();
    editor.sync_char_fmts();
    EXPECT_EQ(editor.char_fmts[0].size(), 6u);
    editor.new_document();
    set_text({"a", "b"});
    editor.sync_char_fmts();
    const auto before = editor.char_fmts;
    editor.sync_char_fmts();
    EXPECT_EQ(editor.char_fmts, before);
    EXPECT_EQ(editor.char_fmts.size(), 2u);
}

}  // namespace
}  // namespace kestova::writer::test
