// The PDF renderer of print paragraphs: characters, line breaking and alignment, and the calls it
// makes into kstv_pdf (recorded and passed on), with qpdf and pdftotext reading what it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "documents/documents_support.hpp"
#include "pdf_renderer.hpp"

namespace kestova::writer::test {
namespace {

using records::PrintPara;
using records::PrintRun;

TEST(SplitUtf8Chars, CharactersAndMalformedBytes) {
    const struct {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        {"\xC3", {"\xC3"}},                          // cut at the end
        {"\xE2\x82", {"\xE2", "\x82"}},              // cut: the lead alone, then the stray byte
        {"\xC3(", {"\xC3", "("}},                    // a following byte that is no continuation
        {"\x80\xBF", {"\x80", "\xBF"}},              // continuation bytes on their own
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_utf8_chars(c.text), c.pieces) << c.text;
}

// Every byte 10 points wide, bold or not, at any size.
double ten_points(double, int, const char* text) { return 10.0 * static_cast<double>(std::strlen(text)); }

PdfCalls fixed_widths() {
    PdfCalls calls;
    calls.text_width = &ten_points;
    return calls;
}

std::vector<std::string> texts(const std::vector<PrintLine>& lines) {
    std::vector<std::string> out;
    for (const PrintLine& line : lines) {
        std::string text;
        for (const PrintRun& run : line.runs) text += run.text;
        out.push_back(text);
    }
    return out;
}

TEST(WrapPrintRuns, BreaksAtSpacesElseBetweenCharacters) {
    const struct {
        std::string text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb", 35, {"aaa", "bbb"}},            // the space at the break is dropped
        {"aaa bbb", 70, {"aaa bbb"}},               // fits exactly: "strictly wider" breaks
        {"abcdef", 25, {"ab", "cd", "ef"}},         // a word wider than the line
        {"a", 5, {"a"}},                             // one character wider than the line
        {"ab ", 20, {"ab", ""}},                    // a final space at the break: an empty last line
        {" ab", 15, {" ", "a", "b"}},               // a space at the line's start is no break point
        {"a  b", 25, {"a ", "b"}},                  // spaces inside a line stay
        {"", 100, {""}},                             // no characters: one empty line
        {"ab\ncd", 100, {"ab", "cd"}},              // a line feed ends the line and is dropped
        {"\nab\n", 100, {"", "ab", ""}},            // at the start and the end: empty lines
        {"a\n\nb", 100, {"a", "", "b"}},            // two in a row: an empty line between
        {"aaa bbb\nc", 35, {"aaa", "bbb", "c"}},    // inside a wrapped line
    };
    for (const auto& c : cases) {
        const auto lines = wrap_print_runs({PrintRun{c.text}}, 12, c.width, 0, fixed_widths());
        EXPECT_EQ(texts(lines), c.lines) << "'" << c.text << "' in " << c.width;
    }
}

TEST(WrapPrintRuns, LinesKeepTheirRunsAndAlignment) {
    PrintRun bold{"ab"};
    bold.bold = 1;
    bold.color = 0xFF112233;
    PrintRun plain{"cd"};
    const auto lines = wrap_print_runs({bold, plain}, 12, 100, 0, fixed_widths());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 2u);
    EXPECT_EQ(lines[0].runs[0].text, "ab");
    EXPECT_EQ(lines[0].runs[0].bold, 1);
    EXPECT_EQ(lines[0].runs[0].color, 0xFF112233u);
    EXPECT_EQ(lines[0].runs[1].text, "cd");
    EXPECT_EQ(lines[0].runs[1].bold, 0);
    const struct {
        int32_t align;
        double offset;
    } aligns[] = {{0, 0}, {1, 30}, {2, 60}, {3, 0}};  // justified lines are left-aligned
    for (const auto& a : aligns)
        EXPECT_DOUBLE_EQ(wrap_print_runs({bold, plain}, 12, 100, a.align, fixed_widths())[0].offset, a.offset)
            << a.align;
}

// Lines cut runs at character bounds: a line that begins inside one run and ends inside the next
// holds the two pieces, each with its own run's attributes and whole characters of two, three
// or broken bytes (10 points a byte).
TEST(WrapPrintRuns, LinesCutRunsAtTheirCharacters) {
    struct Piece {
        std::string text;
        uint8_t bold;
        bool operator==(const Piece&) const = default;
    };
    const struct {
        const char* what;
        std::vector<Piece> runs;
        double width;
        std::vector<std::vector<Piece>> lines;
    } cases[] = {
        {"breaks at spaces in either run", {{"ab cd", 1}, {"ef gh", 0}}, 60,
         {{{"ab", 1}}, {{"cd", 1}, {"ef", 0}}, {{"gh", 0}}}},
        {"a word cut across the runs", {{"abc", 1}, {"def", 0}}, 25, {{{"ab", 1}}, {{"c", 1}, {"d", 0}}, {{"ef", 0}}}},
        {"two-byte characters about a space", {{"\xC3\xA9 \xC3\xA9", 0}}, 25, {{{"\xC3\xA9", 0}}, {{"\xC3\xA9", 0}}}},
        {"a three-byte character, then a broken lead byte", {{"x\xE2\x82\xAC", 0}, {"y\xC3(", 1}}, 45,
         {{{"x\xE2\x82\xAC", 0}}, {{"y\xC3(", 1}}}},
        {"an empty run between two", {{"ab", 0}, {"", 1}, {"cd", 1}}, 100, {{{"ab", 0}, {"cd", 1}}}},
        {"a line feed ending a run", {{"ab\n", 1}, {"cd", 0}}, 100, {{{"ab", 1}}, {{"cd", 0}}}},
    };
    for (const auto& c : cases) {
        std::vector<PrintRun> runs;
        for (const Piece& run : c.runs) {
            runs.push_back(PrintRun{run.text});
            runs.back().bold = run.bold;
        }
        std::vector<std::vector<Piece>> got;
        for (const PrintLine& line : wrap_print_runs(runs, 12, c.width, 0, fixed_widths())) {
            got.emplace_back();
            for (const PrintRun& run : line.runs) got.back().push_back({run.text, run.bold});
        }
        EXPECT_TRUE(got == c.lines) << c.what;
    }
}

// The calls of one render, passed on to kstv_pdf.
struct Call {
    std::string op, text;
    double x = 0, y = 0, size = 0, w = 0, h = 0;
    int flags = 0;
    uint32_t rgb = 0;
};
std::vector<Call> g_calls;

void rec_begin(kstv_pdf* pdf) {
    g_calls.push_back({"page", "", 0, 0, 0, 0, 0, 0, 0});
    kstv_pdf_begin_page(pdf);
}
void rec_text(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb, const char* text) {
    g_calls.push_back({"text", text, x, y, size, 0, 0, flags, rgb});
    kstv_pdf_text(pdf, x, y, size, flags, rgb, text);
}
void rec_rect(kstv_pdf* pdf, double x, double y, double w, double h, int fill, uint32_t fill_rgb, int stroke,
              uint32_t stroke_rgb, double stroke_width) {
    g_calls.push_back({"rect", "", x, y, 0, w, h, fill, fill_rgb});
    kstv_pdf_rect(pdf, x, y, w, h, fill, fill_rgb, stroke, stroke_rgb, stroke_width);
}

std::vector<uint8_t> render(const std::vector<PrintPara>& paras, const records::PdfPageSetup& setup = {},
                            const records::PdfDocInfo& info = {"T", "Kestova Writer"}) {
    g_calls.clear();
    PdfCalls calls;
    calls.begin_page = &rec_begin;
    calls.text = &rec_text;
    calls.rect = &rec_rect;
    return render_pdf_document(paras, setup, info, calls);
}

std::vector<Call> of(const std::string& op) {
    std::vector<Call> out;
    for (const Call& c : g_calls)
        if (c.op == op) out.push_back(c);
    return out;
}

PrintPara para(const std::string& text, int32_t list = 0, int32_t style = 0) {
    PrintPara p;
    if (!text.empty()) p.runs.push_back(PrintRun{text});
    p.list = list;
    p.style = style;
    return p;
}

// The bytes as a file of a folder that lives as long as the test binary.
std::string written(const std::vector<uint8_t>& bytes, const std::string& name) {
    static const kstv::test::TempDir dir;
    const std::string path = dir.str() + "/" + name;
    write_file(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

TEST(RenderPdfDocument, ListNumbersRestartAfterAnotherParagraphButNotAfterAPageBreak) {
    std::vector<PrintPara> paras = {para("one", 2), para("two", 2), para("three", 2), para("plain"),
                                    para("four", 2), para("dot", 1), para("five", 2), para("six", 2)};
    paras[7].page_break_before = 1;
    render(paras);
    std::vector<std::string> markers;
    for (const Call& c : of("text"))
        if (c.text.back() == '.' || c.text == "\xE2\x80\xA2") markers.push_back(c.text);
    EXPECT_EQ(markers, (std::vector<std::string>{"1.", "2.", "3.", "1.", "\xE2\x80\xA2", "1.", "2."}));
    EXPECT_EQ(of("page").size(), 2u);  // the break before "six"
}

TEST(RenderPdfDocument, HeadingSizesColoursAndLineHeight) {
    std::vector<PrintPara> paras = {para("Big", 0, 1), para("Mid", 0, 2), para("body")};
    paras[0].size = 0;
    render(paras);
    const auto text = of("text");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_NEAR(text[0].size, 20.4, 1e-9);
    EXPECT_EQ(text[0].rgb, 0x0E5AA8u);
    EXPECT_NEAR(text[1].size, 12 * 1.35, 1e-9);
    EXPECT_EQ(text[1].rgb, 0x0E5AA8u);
    EXPECT_EQ(text[2].rgb, 0x1A1A1Au);
    EXPECT_NEAR(text[0].y, 54, 1e-9);  // the first line's top is the top margin
    EXPECT_NEAR(text[1].y - text[0].y, (0.207 + 0.718) * 20.4 * 1.4, 1e-9);
}

TEST(RenderPdfDocument, RunColoursHighlightsAndFaces) {
    PrintPara p;
    PrintRun alpha_only{"black"};
    alpha_only.color = 0xFF000000;
    PrintRun automatic{"auto"};
    PrintRun marked{"mark"};
    marked.highlight = 0xFFFFFF00;
    marked.bold = marked.underline = marked.strike = 1;
    p.runs = {alpha_only, automatic, marked};
    render({p});
    const auto text = of("text");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0].rgb, 0x000000u);
    EXPECT_EQ(text[1].rgb, 0x1A1A1Au);
    EXPECT_EQ(text[2].flags, 1 | 4 | 8);
    const auto rects = of("rect");
    ASSERT_EQ(rects.size(), 1u);  // only the highlighted run
    EXPECT_EQ(rects[0].rgb, 0xFFFF00u);
    const double s = 12;
    EXPECT_NEAR(rects[0].x, text[2].x - 0.04 * s, 1e-9);
    EXPECT_NEAR(rects[0].y, text[2].y + 0.718 * s - 0.75 * s, 1e-9);
    EXPECT_NEAR(rects[0].w, kstv_pdf_text_width(s, 1, "mark") + 0.08 * s, 1e-9);
    EXPECT_NEAR(rects[0].h, 0.95 * s, 1e-9);
    // Runs follow each other by their measured widths.
    EXPECT_NEAR(text[1].x, text[0].x + kstv_pdf_text_width(s, 0, "black"), 1e-9);
}

TEST(RenderPdfDocument, PageBreaksNeverMakeBlankPages) {
    std::vector<PrintPara> paras = {para("first"), para("second")};
    paras[0].page_break_before = 1;  // the first paragraph: no page before it
    render(paras);
    EXPECT_EQ(of("page").size(), 1u);
    // Lines that reach the bottom margin go to a new page; a page break right after leaves none empty.
    std::vector<PrintPara> many(60, para("line"));
    many.push_back(para("after"));
    many.back().page_break_before = 1;
    render(many);
    const size_t pages = of("page").size();
    EXPECT_GE(pages, 2u);
    EXPECT_EQ(of("text").back().text, "after");
    EXPECT_NEAR(of("text").back().y, 54, 1e-9);  // at the top of its page
}

TEST(RenderPdfDocument, LandscapeA4WithWideMarginsAndAnIndentWiderThanThePage) {
    const records::PdfPageSetup setup{842.25f, 595.5f, 108, 81};
    PrintPara right = para("x");
    right.align = 2;
    const std::vector<uint8_t> bytes = render({right}, setup);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("/MediaBox [0 0 842.25 595.5]"), std::string::npos) << text.substr(0, 400);
    ASSERT_EQ(of("text").size(), 1u);
    // The line's right end is the right margin: 108 + 626.25.
    EXPECT_NEAR(of("text")[0].x + kstv_pdf_text_width(12, 0, "x"), 108 + 626.25, 1e-9);

    PrintPara deep = para("abc");
    deep.level = 100;  // 1800 points of indent
    ASSERT_FALSE(render({deep}, setup).empty());
    const auto lines = of("text");
    ASSERT_EQ(lines.size(), 3u);  // one character a line, in a width of 1 point
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[2].text, "c");
}

TEST(RenderPdfDocument, EmptyDocumentIsOneValidPageWithItsInformation) {
    const std::vector<uint8_t> bytes = render({}, {}, {"Q&A (draft)", "Kestova Writer"});
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(of("page").size(), 1u);
    const std::string path = written(bytes, "empty.pdf");
    const auto [ok, out] = run_command("qpdf --check '" + path + "' 2>&1");
    EXPECT_TRUE(ok) << out;
    const auto info = run_command("pdfinfo '" + path + "' 2>&1").second;
    EXPECT_NE(info.find("Q&A (draft)"), std::string::npos) << info;
    EXPECT_NE(info.find("Kestova Writer"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
}

TEST(RenderPdfDocument, APageSizeTheWriterRefusesGivesNothing) {
    EXPECT_TRUE(render({para("x")}, {0, 792, 72, 54}).empty());
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace kestova::writer::test
