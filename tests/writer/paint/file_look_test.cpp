// What a document written by python3-docx holds, as the page view and the PDF export show it: a
// paragraph style of the file's own, header and footer paragraphs with their alignment, their
// style's tab stops and more lines than the margins hold, a list of three levels with the
// numbering's indents, a paragraph's own indent, footnotes in two text columns; and a watermark
// longer than the page is wide. Pixels of off-screen paints
// and the words pdftotext -bbox finds in the export.
#include <fstream>
#include <regex>

#include "docx_files.hpp"
#include "paint_support.hpp"
#include "print_output.hpp"
#include "support/build_paths.hpp"
#include "support/pdf_fonts.hpp"
#include "support/ppm_image.hpp"
#include "support/tool_run.hpp"
#include "table_styles.hpp"

namespace kestova::writer::test {
namespace {

constexpr uint32_t kFurnitureGrey = 0xff595959;

// One word of a PDF page as pdftotext -bbox places it, in points from the page's top left.
struct Word {
    std::string text;
    float x0, y0, x1, y1;
};

// The words of each page.
std::vector<std::vector<Word>> pdf_words(const std::string& pdf) {
    const std::string out = kstv::test::run_command("pdftotext -bbox '" + pdf + "' -").out;
    std::vector<std::vector<Word>> pages;
    const std::regex token(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), token); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].length() == 0) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty()) pages.emplace_back();
        pages.back().push_back({m[5].str(), std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()),
                                std::stof(m[4].str())});
    }
    return pages;
}

// The words of a page that make up `line` one after the other, as one box; an empty text when
// the page does not hold it.
Word line_box(const std::vector<Word>& words, const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string w; in >> w;) parts.push_back(w);
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool all = true;
        for (size_t k = 0; k < parts.size() && all; ++k) all = words[i + k].text == parts[k];
        if (!all) continue;
        Word box = words[i];
        box.text = line;
        for (size_t k = 1; k < parts.size(); ++k) {
            box.x0 = std::min(box.x0, words[i + k].x0);
            box.x1 = std::max(box.x1, words[i + k].x1);
            box.y0 = std::min(box.y0, words[i + k].y0);
            box.y1 = std::max(box.y1, words[i + k].y1);
        }
        return box;
    }
    return {"", 0, 0, 0, 0};
}

class FileLookTest : public PaintFixture {
protected:
    static bool have_python_docx() { return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0; }
    // Opens what tests/writer/`script` writes (with `args`).
    bool open_written(const std::string& script, const std::string& args = "") {
        const std::string path = home.str() + "/fixture.docx";
        const std::string source = std::string(kstv::test::source_dir()) + "/tests/writer/" + script;
        if (kstv::test::run_command("/usr/bin/python3 '" + source + "' '" + path + "' " + args).status != 0) return false;
        return load_docx(editor, path);
    }
    std::string export_pdf() {
        const std::vector<uint8_t> bytes = render_document_pdf(editor);
        const std::string path = home.str() + "/fixture.pdf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    float page_top(size_t i = 0) const { return editor.page_tops[i] + editor.doc_area_top - editor.scroll_y; }
    // The rows and columns of a rectangle holding pixels near `argb`: {x0, y0, x1, y1}, all -1
    // without one.
    std::array<int32_t, 4> extent(float x, float y, float w, float h, uint32_t argb, int32_t tolerance) const {
        std::array<int32_t, 4> e{-1, -1, -1, -1};
        for (auto py = static_cast<int32_t>(y); py < static_cast<int32_t>(y + h); ++py)
            for (auto px = static_cast<int32_t>(x); px < static_cast<int32_t>(x + w); ++px)
                if (count_color(static_cast<float>(px), static_cast<float>(py), 1, 1, argb, tolerance) == 1) {
                    if (e[0] < 0 || px < e[0]) e[0] = px;
                    if (e[1] < 0) e[1] = py;
                    e[2] = std::max(e[2], px);
                    e[3] = py;
                }
        return e;
    }
};

TEST_F(FileLookTest, AParagraphStyleOfTheFilesOwnIsDrawnOnThePageAndInThePdf) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_file_look_docx.py"));
    render(1000, 1200);
    const PaintGeometry& g = editor.paint_geometry;
    const float pt_px = 96.0f / 72.0f;
    ASSERT_FALSE(boxes_of(0).empty());
    ASSERT_FALSE(boxes_of(1).empty());
    const auto& plain = *boxes_of(0)[0];
    const auto& styled = *boxes_of(1)[0];
    // 20 points, after 24 points of space, centred, in the style's red.
    EXPECT_NEAR(styled.font_px, 20 * pt_px, 0.5f);
    EXPECT_NEAR(plain.font_px, editor.default_font_size * pt_px, 0.5f);
    EXPECT_GE(styled.top - (plain.top + plain.height), 24 * pt_px);
    EXPECT_GT(styled.x, g.text_left + 0.2f * g.text_w);
    EXPECT_GT(count_color(g.text_left, styled.top, g.text_w, styled.height, 0xffc01010, 40), 200);
    EXPECT_EQ(count_color(g.text_left, plain.top, g.text_w, plain.height, 0xffc01010, 40), 0);

    const std::string pdf = export_pdf();
    const auto pages = pdf_words(pdf);
    ASSERT_FALSE(pages.empty());
    const Word big = line_box(pages[0], "Styled with Callout"), small = line_box(pages[0], "Plain paragraph first.");
    ASSERT_FALSE(big.text.empty());
    ASSERT_FALSE(small.text.empty());
    EXPECT_GT((big.y1 - big.y0) / (small.y1 - small.y0), 1.5f);
    EXPECT_NEAR((big.x0 + big.x1) / 2, 306, 6);  // centred on the Letter page
    EXPECT_LT(small.x0, 80);
    // Its font is the style's, bold.
    const std::vector<std::string> fonts = kstv::test::pdffonts_rows(pdf);
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(),
                            [](const std::string& row) { return row.find("DejaVuSerif-Bold") != std::string::npos; }))
        << ::testing::PrintToString(fonts);
}

TEST_F(FileLookTest, HeaderAndFooterLinesKeepTheirAlignmentAndTheBodyStaysClearOfThem) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_file_look_docx.py"));
    editor.zoom = 0.75f;
    render(1000, 1100);
    const PaintGeometry& g = editor.paint_geometry;
    const float top = page_top(0), bottom = top + g.page_h;
    ASSERT_FALSE(boxes_of(0).empty());
    const float body_top = boxes_of(0)[0]->top;
    float body_bottom = 0;
    for (const auto& box : editor.line_boxes)
        if (box.page == 0) body_bottom = std::max(body_bottom, box.top + box.height);
    // The five header lines lie above the first body line, the right-aligned ones end at the
    // text's right edge; the footer's four lie below the last body line of the page.
    const auto header = extent(g.page_x, top, g.page_w, body_top - top, kFurnitureGrey, 50);
    ASSERT_GE(header[3], 0);
    EXPECT_LT(static_cast<float>(header[3]), body_top);
    EXPECT_GT(static_cast<float>(header[3]) - top, g.top_margin);  // taller than the margin
    const auto right_lines = extent(g.page_x + g.page_w / 2 + 40, top, g.page_w / 2 - 40, body_top - top, kFurnitureGrey, 50);
    EXPECT_NEAR(static_cast<float>(right_lines[2]), g.text_left + g.text_w, 3);
    const auto first_line = extent(g.page_x, top, g.page_w, static_cast<float>(right_lines[1]) - top - 1, kFurnitureGrey, 50);
    ASSERT_GE(first_line[0], 0);
    EXPECT_NEAR((static_cast<float>(first_line[0] + first_line[2])) / 2, g.text_left + g.text_w / 2, 4);
    const auto footer = extent(g.page_x, body_bottom, g.page_w, bottom - body_bottom, kFurnitureGrey, 50);
    ASSERT_GE(footer[1], 0);
    EXPECT_GT(static_cast<float>(footer[1]), body_bottom);
    EXPECT_LT(static_cast<float>(footer[3]), bottom);

    // The export: the same places in points.
    const auto pages = pdf_words(export_pdf());
    ASSERT_GE(pages.size(), 2u);
    for (const auto& words : pages) {
        const Word centred = line_box(words, "Centred header"), right = line_box(words, "Right header 5");
        const Word footer_right = line_box(words, "Right footer"), last_footer = line_box(words, "Tab left");
        const Word tab_centre = line_box(words, "Tab centre"), tab_right = line_box(words, "Tab right");
        ASSERT_FALSE(centred.text.empty());
        ASSERT_FALSE(right.text.empty());
        ASSERT_FALSE(footer_right.text.empty());
        ASSERT_FALSE(last_footer.text.empty());
        EXPECT_NEAR((centred.x0 + centred.x1) / 2, 306, 3);
        EXPECT_NEAR(right.x1, 540, 3);
        EXPECT_NEAR(footer_right.x1, 540, 3);
        EXPECT_LT(last_footer.y1, 792);
        // The style's tab stops: centred at 234 points, right at 468 points from the text's edge.
        EXPECT_NEAR(last_footer.x0, 72, 1.5);
        EXPECT_NEAR((tab_centre.x0 + tab_centre.x1) / 2, 306, 3);
        EXPECT_NEAR(tab_right.x1, 540, 3);
        for (const Word& w : words) {
            if (w.text == "Body" || w.text == "Plain" || w.text == "Level") {
                EXPECT_GT(w.y0, right.y1) << w.text;
                EXPECT_LT(w.y1, footer_right.y0) << w.text;
            }
        }
    }
}

TEST_F(FileLookTest, ListLevelsAndParagraphsAreIndentedAsTheFileSays) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_file_look_docx.py"));
    render(1000, 1200);
    const PaintGeometry& g = editor.paint_geometry;
    const float pt_px = 96.0f / 72.0f;
    for (int32_t level = 0; level < 3; ++level) {
        const auto boxes = boxes_of(2 + level);
        ASSERT_FALSE(boxes.empty()) << level;
        // The text at the level's indent, its number in the hanging room before it.
        EXPECT_NEAR(boxes[0]->x - g.text_left, 36.0f * static_cast<float>(level + 1) * pt_px, 1) << level;
        const float label_x = g.text_left + (36.0f * static_cast<float>(level + 1) - 18) * pt_px;
        EXPECT_GT(count_ink(label_x, boxes[0]->top, 18 * pt_px - 2, boxes[0]->height), 5) << level;
        EXPECT_EQ(count_ink(g.text_left, boxes[0]->top, label_x - g.text_left - 1, boxes[0]->height), 0) << level;
    }
    // A paragraph's own indent of 72 points, as many on the page.
    ASSERT_FALSE(boxes_of(5).empty());
    EXPECT_NEAR(boxes_of(5)[0]->x - g.text_left, 72 * pt_px, 1);
    const auto pages = pdf_words(export_pdf());
    ASSERT_FALSE(pages.empty());
    for (int32_t level = 0; level < 3; ++level) {
        const Word item = line_box(pages[0], "Level " + std::to_string(level + 1) + " item");
        ASSERT_FALSE(item.text.empty()) << level;
        EXPECT_NEAR(item.x0, 72 + 36 * (level + 1), 1.5) << level;
    }
    EXPECT_NEAR(line_box(pages[0], "Indented one inch").x0, 144, 1.5);
}

TEST_F(FileLookTest, FootnotesStayInTheTextColumnOfTheirReference) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    // All three references in the second column of the first page, while the first column is
    // full down to the bottom margin.
    ASSERT_TRUE(open_written("output/make_footnotes_docx.py", "30 33 34"));
    editor.columns = 2;
    const auto pages = pdf_words(export_pdf());
    ASSERT_FALSE(pages.empty());
    const Word body_end = line_box(pages[0], "Body paragraph 34 with");
    ASSERT_FALSE(body_end.text.empty());
    EXPECT_GT(body_end.x0, 300);  // in the second column
    for (const char* text : {"The first note.", "The second note.", "The third note."}) {
        const Word note = line_box(pages[0], text);
        ASSERT_FALSE(note.text.empty()) << text;
        // Its words past the mark at the second column's left edge (72 + 225 + 18 points), below
        // its body text.
        EXPECT_GT(note.x0, 315) << text;
        EXPECT_LT(note.x0, 330) << text;
        EXPECT_GT(note.y0, body_end.y1) << text;
        EXPECT_LT(note.y1, 792 - 54) << text;
    }
}

TEST_F(FileLookTest, ASectionOfTwoColumnsIsLaidOutInTwo) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_file_look_docx.py", "columns"));
    EXPECT_EQ(editor.columns, 2);
    render(1000, 1200);
    EXPECT_TRUE(std::any_of(editor.line_boxes.begin(), editor.line_boxes.end(),
                            [](const TextEditor::LineBox& b) { return b.page == 0 && b.column == 1; }));
}

TEST_F(FileLookTest, AWatermarkLongerThanThePageIsWideFitsIt) {
    set_text({"x"});
    editor.zoom = 0.5f;
    const uint32_t wash = 0xfff3f3f3;  // the translucent grey on white
    struct Case {
        const char* text;
        bool long_text;
    } cases[] = {{"DRAFT", false}, {"CONFIDENTIAL DRAFT COPY DO NOT DISTRIBUTE", true}};
    std::vector<int32_t> heights;
    for (const Case& c : cases) {
        editor.watermark = c.text;
        render(1000, 700);
        const PaintGeometry& g = editor.paint_geometry;
        const auto mark = extent(g.page_x, page_top(), g.page_w, g.page_h, wash, 3);
        ASSERT_GE(mark[0], 0) << c.text;
        // Inside the page with a margin on both sides.
        EXPECT_GT(static_cast<float>(mark[0]), g.page_x + 0.03f * g.page_w) << c.text;
        EXPECT_LT(static_cast<float>(mark[2]), g.page_x + 0.97f * g.page_w) << c.text;
        if (c.long_text) {
            EXPECT_GT(static_cast<float>(mark[2] - mark[0]), 0.8f * g.page_w);
        }
        heights.push_back(mark[3] - mark[1]);
    }
    // A short text keeps its size; the long one is made smaller.
    EXPECT_GT(heights[0], heights[1]);
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// A header of two lines from a file's part as read: each line where the part says, and where
// the part is broken, lies about its lines or holds a text box, the editor's own placing
// (centred) for every line; the lines are always drawn.
TEST_F(FileLookTest, AHeadersPartPlacesItsLinesOrLeavesThemCentred) {
    set_text({"body"});
    const std::string text = "One\nTwo";
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const auto p = [](const std::string& jc, const std::string& body) {
        return "<w:p><w:pPr><w:jc w:val=\"" + jc + "\"/></w:pPr>" + body + "</w:p>";
    };
    const struct {
        std::string xml;
        int32_t first, second;  // 0 left, 1 centred, 2 right
    } cases[] = {
        {"<w:hdr " + w + ">" + p("left", "<w:r><w:t>One</w:t></w:r>") + p("right", "<w:r><w:t>Two</w:t></w:r>") + "</w:hdr>", 0, 2},
        // One paragraph with a line break: both lines take its alignment.
        {"<w:hdr " + w + ">" + p("right", "<w:r><w:t>One</w:t><w:br/><w:t>Two</w:t></w:r>") + "</w:hdr>", 2, 2},
        // A text box's paragraph inside the first is not a line of the story.
        {"<w:hdr " + w + ">" + p("right", "<w:r><w:txbxContent>" + p("left", "") + "</w:txbxContent><w:t>One</w:t></w:r>") +
             p("center", "<w:r><w:t>Two</w:t></w:r>") + "</w:hdr>",
         2, 1},
        {"<w:hdr " + w + ">" + p("right", "") + "</w:hdr>", 1, 1},  // one paragraph for two lines
        {"<w:hdr " + w + ">" + p("right", "") + p("right", "") + p("right", "") + "</w:hdr>", 1, 1},
        {"<w:hdr " + w + "><w:p><w:pPr><w:jc w:val=\"right\"/>", 1, 1},  // cut short
        {std::string("\0\x01<w:hdr", 8), 1, 1},
        // Paragraphs nested past any story's depth are not looked for.
        {"<w:hdr " + w + ">" + [] {
             std::string deep;
             for (int i = 0; i < 5000; ++i) deep += "<w:sdt>";
             deep += "<w:p/><w:p/>";
             for (int i = 0; i < 5000; ++i) deep += "</w:sdt>";
             return deep;
         }() + "</w:hdr>",
         1, 1},
    };
    for (const auto& c : cases) {
        editor.setup.header_footer = true;
        editor.setup.header_text = text;
        editor.stories = {{true, text, c.xml}};
        editor.setup.header_story = 0;
        editor.body_section.headers[0] = 0;
        editor.zoom = 0.75f;
        render(1000, 1000);
        const PaintGeometry& g = editor.paint_geometry;
        const float top = page_top(0), body_top = boxes_of(0)[0]->top;
        const auto both = extent(g.page_x, top, g.page_w, body_top - top, kFurnitureGrey, 50);
        ASSERT_GE(both[1], 0) << c.xml;
        // The rows of the first line, then of the second.
        int32_t gap = both[1];
        while (gap <= both[3] && count_color(g.page_x, static_cast<float>(gap), g.page_w, 1, kFurnitureGrey, 50) > 0) ++gap;
        const auto one = extent(g.page_x, static_cast<float>(both[1]), g.page_w, static_cast<float>(gap - both[1]), kFurnitureGrey, 50);
        const auto two = extent(g.page_x, static_cast<float>(gap), g.page_w, static_cast<float>(both[3] + 1 - gap), kFurnitureGrey, 50);
        ASSERT_GE(one[0], 0) << c.xml;
        ASSERT_GE(two[0], 0) << c.xml;
        const auto placed = [&](const std::array<int32_t, 4>& e) {
            const float l = static_cast<float>(e[0]) - g.text_left, r = g.text_left + g.text_w - static_cast<float>(e[2]);
            return l < 3 ? 0 : r < 3 ? 2 : std::fabs(l - r) < 6 ? 1 : -1;
        };
        EXPECT_EQ(placed(one), c.first) << c.xml;
        EXPECT_EQ(placed(two), c.second) << c.xml;
    }
}

// Looks that come from the file's styles: its own definitions of Normal, Title and Heading 1 in
// place of the editor's looks of them, character styles on runs, and the runs of the header and footer.
TEST_F(FileLookTest, StylesOfTheFileAndHeaderRunsAreDrawnAsTheFileDefinesThem) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_styled_runs_docx.py"));
    editor.zoom = 0.75f;
    render(1000, 1100);
    const PaintGeometry& g = editor.paint_geometry;
    const float pt_px = 0.75f * 96.0f / 72.0f;
    ASSERT_FALSE(boxes_of(0).empty());
    ASSERT_FALSE(boxes_of(1).empty());
    ASSERT_FALSE(boxes_of(2).empty());
    const auto& title = *boxes_of(0)[0];
    const auto& heading = *boxes_of(1)[0];
    const auto& body = *boxes_of(2)[0];
    struct Probe {
        const char* what;
        const TextEditor::LineBox* box;
        float points;     // 0: not checked
        uint32_t colour;  // drawn in the line
    };
    const Probe probes[] = {
        {"Title at 30 points in red", &title, 30, 0xffc00000},
        {"Heading 1 at 20 points in blue", &heading, 20, 0xff0000ff},
        {"a character style in green", &body, 0, 0xff008000},
        {"Normal's own purple", &body, 0, 0xff800080},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        if (p.points > 0) {
            EXPECT_NEAR(p.box->font_px, p.points * pt_px, 0.5f);
        }
        EXPECT_GT(count_color(g.text_left, p.box->top, g.text_w, p.box->height, p.colour, 40), 20);
    }
    // The editor's own looks are not drawn: no accent colour in the heading.
    EXPECT_EQ(count_color(g.text_left, heading.top, g.text_w, heading.height, 0xff2f5496, 30), 0);
    // The header's red run and the footer's blue one, in the margins above and below the text.
    const float top = page_top(0);
    EXPECT_GT(count_color(g.page_x, top, g.page_w, title.top - top, 0xffff0000, 90), 5);
    // Its other runs in the default paragraph style's purple.
    EXPECT_GT(count_color(g.page_x, top, g.page_w, title.top - top, 0xff800080, 60), 5);
    float body_bottom = 0;
    for (const auto& box : editor.line_boxes)
        if (box.page == 0) body_bottom = std::max(body_bottom, box.top + box.height);
    EXPECT_GT(count_color(g.page_x, body_bottom, g.page_w, top + g.page_h - body_bottom, 0xff0000c0, 40), 5);
}

// A table's cells as their file formats them: a coloured run, a bold run and borders of a cell's
// own; text typed into the coloured cell stays in its colour.
TEST_F(FileLookTest, TableCellsDrawTheirRunsAndTheirOwnBorders) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("paint/make_cell_looks_docx.py"));
    ASSERT_EQ(editor.tables.size(), 1u);
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed into" : "as read");
        if (typed) editor.tables[0].text(0, 0) = "Ink ink and more";
        render(1000, 700);
        ASSERT_EQ(editor.cell_boxes.size(), 3u);
        const auto inside = [&](size_t c, uint32_t argb, int32_t tolerance) {
            const auto& box = editor.cell_boxes[c];
            return count_color(box.x + 3, box.y + 3, box.w - 6, box.h - 6, argb, tolerance);
        };
        const auto edges = [&](size_t c, uint32_t argb) {
            const auto& box = editor.cell_boxes[c];
            return count_color(box.x + 8, box.y - 4, box.w - 16, 8, argb, 40) +
                   count_color(box.x + 8, box.y + box.h - 4, box.w - 16, 8, argb, 40);
        };
        EXPECT_GT(inside(0, 0xffc00000, 40), 20);
        EXPECT_EQ(inside(1, 0xffc00000, 40), 0);
        // Bold ink covers more of its cell than the same words plain.
        EXPECT_GT(inside(2, 0xff000000, 100), inside(1, 0xff000000, 100) * 5 / 4);
        // The double blue lines above and below the second cell, and none at the first.
        EXPECT_GT(edges(1, 0xff0000c0), 100);
        EXPECT_EQ(edges(0, 0xff0000c0), 0);
    }
}

// The lines between a file's table cells are those its table style or its own borders give, and
// its first row has the bold its table style gives it.
TEST_F(FileLookTest, TableLinesAreThoseOfTheTableStyleOrTheTablesOwn) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("documents/make_docx_table_borders.py"));
    ASSERT_EQ(editor.tables.size(), 4u);
    render(1000, 1000);
    struct Case {
        int32_t table;
        uint32_t line;  // drawn along the first cell's top
        int32_t tolerance;  // a hairline of half a point lies over two rows of pixels, half grey
    };
    // Table Grid (automatic, black), Light Grid Accent 1 (its accent blue), the table's own red.
    for (const Case& c : {Case{0, 0xff000000, 130}, Case{1, 0xff4f81bd, 40}, Case{2, 0xffff0000, 40}}) {
        SCOPED_TRACE(c.table);
        const auto box = std::find_if(editor.cell_boxes.begin(), editor.cell_boxes.end(),
                                      [&](const TextEditor::TableCellBox& b) { return b.table == c.table && b.row == 0 && b.col == 0; });
        ASSERT_NE(box, editor.cell_boxes.end());
        EXPECT_GT(count_color(box->x + 4, box->y - 3, box->w - 8, 6, c.line, c.tolerance), static_cast<int32_t>(box->w / 2));
        EXPECT_EQ(count_color(box->x + 4, box->y - 3, box->w - 8, 6, tables::kDefaultGrid, 8), 0);
    }
    // Light Grid Accent 1 sets its first row bold: its "x" is heavier than that of the table
    // without a style.
    const auto ink = [&](int32_t table) {
        const auto box = std::find_if(editor.cell_boxes.begin(), editor.cell_boxes.end(), [&](const TextEditor::TableCellBox& b) {
            return b.table == table && b.row == 0 && b.col == 0;
        });
        return box == editor.cell_boxes.end() ? -1 : count_color(box->x + 3, box->y + 3, box->w - 6, box->h - 6, 0xff000000, 100);
    };
    EXPECT_GT(ink(1), ink(3) * 6 / 5);
    EXPECT_GT(ink(3), 0);
}

// A picture a file puts before its first paragraph is drawn above it, and a save after the
// paint writes it there again.
TEST_F(FileLookTest, APictureBeforeTheFirstParagraphIsDrawnAndSavedThere) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("documents/make_docx_body_order.py"));
    ASSERT_EQ(editor.images.size(), 2u);
    render(1000, 1400);
    const auto first_line = boxes_of(0);
    ASSERT_FALSE(first_line.empty());
    const auto logo = std::find_if(editor.image_rects.begin(), editor.image_rects.end(),
                                   [](const TextEditor::ObjectRect& r) { return r.index == 0; });
    ASSERT_NE(logo, editor.image_rects.end());
    EXPECT_LE(logo->y + logo->height, first_line[0]->top + 1);
    EXPECT_GT(count_color(logo->x + 4, logo->y + 4, logo->width - 8, logo->height - 8, 0xffc81e1e, 8), 100);
    const std::string saved = home.str() + "/saved.docx";
    ASSERT_TRUE(export_docx(editor, saved));
    const std::string script = std::string(kstv::test::source_dir()) + "/tests/writer/documents/make_docx_body_order.py";
    EXPECT_EQ(kstv::test::run_command("/usr/bin/python3 '" + script + "' print '" + saved + "'").out, "pic p tbl p pic sectPr\n");
}

// Pictures and tables after one paragraph are drawn in the file's order: the picture above the
// table it comes before, the two tables after it, then the last picture.
TEST_F(FileLookTest, PicturesAndTablesAtOneAnchorAreDrawnInTheFilesOrder) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("documents/make_docx_body_order.py", "tables"));
    ASSERT_EQ(editor.images.size(), 3u);
    ASSERT_EQ(editor.tables.size(), 3u);
    render(1000, 1400);
    const auto picture = [&](int32_t index) {
        const auto r = std::find_if(editor.image_rects.begin(), editor.image_rects.end(),
                                    [&](const TextEditor::ObjectRect& o) { return o.index == index; });
        return r == editor.image_rects.end() ? std::pair<float, float>{-1, -1} : std::pair<float, float>{r->y, r->y + r->height};
    };
    const auto table_top = [&](int32_t table) {
        const auto b = std::find_if(editor.cell_boxes.begin(), editor.cell_boxes.end(),
                                    [&](const TextEditor::TableCellBox& c) { return c.table == table; });
        return b == editor.cell_boxes.end() ? -1.0f : b->y;
    };
    ASSERT_GE(picture(0).first, 0);
    ASSERT_GE(table_top(2), 0);
    EXPECT_LE(picture(0).second, table_top(0) + 1);
    EXPECT_LE(picture(1).second, table_top(1) + 1);
    EXPECT_LT(table_top(1), table_top(2));
    EXPECT_LE(table_top(2), picture(2).first);
}

// A file's table style shades the bands of rows below its first row, colours its text and makes
// its first column bold, and a look that turns the bands off leaves them plain; on the page and
// in the PDF alike. A table the file puts before its first paragraph is drawn there.
TEST_F(FileLookTest, TableStyleBandsShadeEveryOtherRowUnlessTheLookTurnsThemOff) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(open_written("documents/make_docx_table_bands.py"));
    ASSERT_EQ(editor.tables.size(), 2u);
    render(1000, 1400);
    constexpr uint32_t kBand = 0xffd3dfee, kAccentText = 0xff365f91;
    const auto cell = [&](int32_t table, int32_t row) {
        return std::find_if(editor.cell_boxes.begin(), editor.cell_boxes.end(), [&](const TextEditor::TableCellBox& b) {
            return b.table == table && b.row == row && b.col == 1;
        });
    };
    const auto shaded = [&](int32_t table, int32_t row) {
        const auto box = cell(table, row);
        return box == editor.cell_boxes.end() ? -1 : count_color(box->x + 20, box->y + 3, box->w - 26, box->h - 6, kBand, 6);
    };
    // The first row is the header; rows 1 and 3 are the first band, rows 2 and 4 the second,
    // which this style leaves plain.
    for (int32_t row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const auto box = cell(0, row);
        ASSERT_NE(box, editor.cell_boxes.end());
        const int32_t area = static_cast<int32_t>((box->w - 26) * (box->h - 6));
        if (row % 2 == 1) {
            EXPECT_GT(shaded(0, row), area / 2);
        } else {
            EXPECT_EQ(shaded(0, row), 0);
        }
        EXPECT_EQ(shaded(1, row), 0) << "bands turned off";
    }
    const auto box = cell(0, 2);
    EXPECT_GT(count_color(box->x + 3, box->y + 3, box->w - 6, box->h - 6, kAccentText, 60), 5) << "the style's text colour";
    // The look turns the first column on, which the style makes bold: its "x" is heavier.
    const auto ink = [&](int32_t table, int32_t row, int32_t col) {
        const auto b = std::find_if(editor.cell_boxes.begin(), editor.cell_boxes.end(), [&](const TextEditor::TableCellBox& k) {
            return k.table == table && k.row == row && k.col == col;
        });
        return b == editor.cell_boxes.end() ? -1 : count_color(b->x + 3, b->y + 3, b->w - 6, b->h - 6, kAccentText, 80);
    };
    for (const int32_t table : {0, 1}) {
        EXPECT_GT(ink(table, 2, 1), 0);
        EXPECT_GT(ink(table, 2, 0), ink(table, 2, 1) * 6 / 5) << table;
    }
    // The file starts with the first table: it stands above the first paragraph, the second below.
    const auto first_line = boxes_of(0);
    ASSERT_FALSE(first_line.empty());
    EXPECT_LE(cell(0, 4)->y + cell(0, 4)->h, first_line[0]->top + 1);
    EXPECT_GE(cell(1, 0)->y, first_line[0]->top + first_line[0]->height - 1);

    // The export draws what the page does.
    const std::string pdf = export_pdf();
    ASSERT_FALSE(pdf.empty());
    const std::string page = home.str() + "/bands";
    ASSERT_EQ(kstv::test::run_command("pdftoppm -r 50 -f 1 -l 1 '" + pdf + "' '" + page + "'").status, 0);
    const kstv::test::PpmImage image = kstv::test::read_ppm(page + "-1.ppm");
    ASSERT_TRUE(image.ok());
    EXPECT_GT(image.count_near(kBand & 0xFFFFFF, 6), 200);
}

}  // namespace
}  // namespace kestova::writer::test
