// The PDF pages are the page view's pages: a document python3-docx wrote (text in three scripts, a
// table, a PNG and a JPEG picture, header, footer with a page field, a page break, a landscape
// section), opened and exported, then read by pdftotext, pdffonts, pdfimages, pdfinfo and qpdf;
// line breaks from each reader and in headers, footers and notes; and the page view's own
// furniture (caret, selection, tab strip) never reaches the paper.
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "docx_files.hpp"
#include "output_support.hpp"
#include "paper_pages.hpp"
#include "support/build_paths.hpp"
#include "support/ppm_image.hpp"
#include "support/pdf_fonts.hpp"

namespace kestova::writer::test {
namespace {

std::string without_gaps(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

// Paints the whole page view once at its usual scale, as the window does.
void paint_screen(TextEditor& e) {
    std::vector<uint32_t> pixels(1100 * 900);
    kstv_ui_render_to_pixels(&TextEditor::paint_callback, 1100, 900, 1, &e, pixels.data());
}

// Each page's size in points ("612 x 792") by pdfinfo, in page order.
std::vector<std::string> page_sizes(const std::string& pdf, size_t pages) {
    const std::string info =
        run_command("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + pdf + "'").second;
    std::vector<std::string> sizes;
    const std::regex line("Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it)
        sizes.push_back((*it)[1].str());
    return sizes;
}

std::string page_text(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    return run_command("pdftotext -enc UTF-8 -f " + n + " -l " + n + " '" + pdf + "' -").second;
}

class PdfPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kstv-writer-pdf-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // The fixture written by python3-docx with its two pictures; `variant` as the script takes it.
    std::string make_fixture(const std::string& name, const std::string& variant = {}) {
        const std::string png = at("p.png"), jpeg = at("p.jpg"), docx = at(name);
        if (!fs::exists(png) &&
            std::system(("convert -size 120x80 gradient:red-blue '" + png + "' && convert -size 120x80 " +
                         "plasma:fractal -quality 85 '" + jpeg + "'").c_str()) != 0)
            return {};
        const std::string script = std::string(kstv::test::source_dir()) + "/tests/writer/output/make_pdf_fixture_docx.py";
        if (!run_command("/usr/bin/python3 '" + script + "' '" + docx + "' '" + png + "' '" + jpeg + "' " + variant).first)
            return {};
        return docx;
    }
    std::string write_pdf(TextEditor& e, const std::string& name) {
        const std::vector<uint8_t> bytes = render_document_pdf(e);
        write_file(at(name), std::string(bytes.begin(), bytes.end()));
        return at(name);
    }
    // Loads the .docx that tests/writer/output/`script` writes as `name`.
    bool load_written_docx(const std::string& script, const std::string& name, TextEditor& e) {
        const std::string path = std::string(kstv::test::source_dir()) + "/tests/writer/output/" + script;
        return run_command("/usr/bin/python3 '" + path + "' '" + at(name) + "'").first && load_docx(e, at(name));
    }
    // Paragraph p holds "first line", a line break and "second line": the page view lays it out
    // as two lines, the PDF (`name`.pdf) shows them as lines of their own, and the saved
    // `name`.docx, read back by python3-docx, holds the break inside the paragraph. The PDF's
    // lines come back.
    std::vector<std::string> expect_break_shown_and_saved(TextEditor& e, int32_t p, const std::string& name) {
        EXPECT_EQ(e.read_paragraph(p), "first line\nsecond line");
        paint_screen(e);
        std::vector<std::pair<int32_t, int32_t>> lines_of_p;
        for (const auto& box : e.line_boxes)
            if (box.paragraph == p) lines_of_p.emplace_back(box.start, box.length);
        EXPECT_EQ(lines_of_p, (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {11, 11}}));

        const std::string pdf = write_pdf(e, name + ".pdf");
        EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
        std::vector<std::string> lines;
        std::istringstream text(run_command("pdftotext -enc UTF-8 '" + pdf + "' -").second);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        for (const char* expected : {"first line", "second line"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << " in\n"
                                                                                     << ::testing::PrintToString(lines);
        const std::string saved = at(name + ".docx");
        EXPECT_TRUE(export_docx(e, saved));
        const std::vector<std::string> facts = docx_facts(saved);
        EXPECT_NE(std::find(facts.begin(), facts.end(), "P\t\tfirst line\\nsecond line"), facts.end())
            << ::testing::PrintToString(facts);
        return lines;
    }
    fs::path dir;
};

TEST_F(PdfPagesTest, ADocxFromAnotherProgramPrintsEverythingOnTheScreensPages) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string docx = make_fixture("fixture.docx");
    ASSERT_FALSE(docx.empty());
    BareEditor b;
    ASSERT_TRUE(load_docx(b.editor, docx));
    paint_screen(b.editor);
    const size_t screen_pages = b.editor.page_tops.size();
    const std::string pdf = write_pdf(b.editor, "fixture.pdf");

    EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
    const std::string info = run_command("pdfinfo '" + pdf + "'").second;
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +([0-9]+)"))) << info;
    EXPECT_EQ(std::stoul(pages[1]), screen_pages);
    // Two portrait Letter pages, then the landscape section's page at its own size.
    EXPECT_EQ(screen_pages, 3u);
    EXPECT_EQ(page_sizes(pdf, 3), (std::vector<std::string>{"612 x 792", "612 x 792", "792 x 612"}));

    const std::string text = run_command("pdftotext -enc UTF-8 '" + pdf + "' -").second;
    const std::string flat = without_gaps(text);
    for (const char* expected : {"日本語", "Ελληνικά", "Beforethebreak", "Afterthebreak", "Thesecondsection"})
        EXPECT_NE(flat.find(expected), std::string::npos) << expected << " in\n" << text;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const std::string cell = "cell" + std::to_string(r) + std::to_string(c);
            EXPECT_NE(flat.find(cell), std::string::npos) << cell << " in\n" << text;
        }
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    // Every page carries the header and the footer with its own number, and only its own text:
    // the table and pictures on the first, the landscape section on the last.
    const struct {
        int page;
        const char* has;
        const char* lacks;
    } per_page[] = {
        {1, "cell33", "After the break"},
        {2, "After the break", "cell11"},
        {3, "The second section", "After the break"},
    };
    for (const auto& c : per_page) {
        const std::string text = page_text(pdf, c.page);
        EXPECT_NE(text.find(c.has), std::string::npos) << c.page << ":\n" << text;
        EXPECT_EQ(text.find(c.lacks), std::string::npos) << c.page << ":\n" << text;
        EXPECT_NE(text.find("Fixture header"), std::string::npos) << c.page << ":\n" << text;
        EXPECT_NE(text.find("Fixture footer page " + std::to_string(c.page)), std::string::npos)
            << c.page << ":\n" << text;
    }

    // Both pictures on page 1, each stored once: the PNG deflated, the JPEG as its own file.
    const std::string images = run_command("pdfimages -list '" + pdf + "'").second;
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 2) << images;
    const std::regex row("\\n +([0-9]+) +[0-9]+ +image +([0-9]+) +([0-9]+) +[a-z]+ +[0-9]+ +[0-9]+ +([a-z]+)");
    std::vector<std::string> kinds;
    for (auto it = std::sregex_iterator(images.begin(), images.end(), row); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str(), "1") << images;
        EXPECT_EQ((*it)[2].str() + "x" + (*it)[3].str(), "120x80") << images;
        kinds.push_back((*it)[4].str());
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"image", "jpeg"})) << images;
    EXPECT_NE(read_file(pdf).find(read_file(at("p.jpg"))), std::string::npos);

    // Every font embedded as a subset with a Unicode map.
    const std::vector<std::string> fonts = kstv::test::pdffonts_rows(pdf);
    EXPECT_FALSE(fonts.empty());
    for (const std::string& row : fonts) EXPECT_TRUE(kstv::test::embedded_subset_with_unicode(row)) << row;
}

// A landscape first section does not turn the portrait pages after it: each page is the size of
// the section it belongs to.
TEST_F(PdfPagesTest, EachPageIsItsSectionsSize) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string docx = make_fixture("wide_first.docx", "landscape-first");
    ASSERT_FALSE(docx.empty());
    BareEditor b;
    ASSERT_TRUE(load_docx(b.editor, docx));
    const std::string pdf = write_pdf(b.editor, "wide_first.pdf");
    EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
    EXPECT_EQ(page_sizes(pdf, 3), (std::vector<std::string>{"792 x 612", "792 x 612", "612 x 792"}));
    EXPECT_NE(page_text(pdf, 3).find("The second section"), std::string::npos);
    EXPECT_NE(page_text(pdf, 1).find("cell33"), std::string::npos);
}

TEST_F(PdfPagesTest, CaretSelectionAndWindowFurnitureStayOffThePaper) {
    BareEditor b;
    TextEditor& e = b.editor;
    e.insert_text("first line of text\nsecond line");
    e.set_caret(0, 2);
    e.set_anchor();
    e.set_caret(0, 9);
    e.auto_spell = true;
    e.show_ruler = true;
    const float scroll = e.scroll_y, zoom = e.zoom;
    const std::string pdf = write_pdf(e, "plain.pdf");
    const std::string text = run_command("pdftotext -enc UTF-8 '" + pdf + "' -").second;
    EXPECT_NE(text.find("first line of text"), std::string::npos) << text;
    EXPECT_EQ(text.find("Documento 1"), std::string::npos) << text;  // the tab strip's name
    EXPECT_EQ(text.find('+'), std::string::npos) << text;
    // The view is as it was, selection included.
    EXPECT_EQ(e.scroll_y, scroll);
    EXPECT_EQ(e.zoom, zoom);
    EXPECT_TRUE(e.auto_spell);
    EXPECT_TRUE(e.show_ruler);
    EXPECT_FALSE(e.paper_paint);
    const std::vector<paper::PageRecording> pages = record_document_pages(e);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_DOUBLE_EQ(pages[0].width(), 612);
    EXPECT_DOUBLE_EQ(pages[0].height(), 792);
    // The page holds only grey text on white: no blue of the selection, no dark window strip.
    ASSERT_TRUE(run_command("pdftoppm -r 36 -f 1 -l 1 '" + pdf + "' '" + at("page") + "'").first);
    const kstv::test::PpmImage page = kstv::test::read_ppm(at("page-1.ppm"));
    ASSERT_TRUE(page.ok());
    int coloured = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint32_t c = page.at(x, y);
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF), bl = static_cast<int>(c & 0xFF);
            if (bl - r > 24 || bl - g > 24) ++coloured;
        }
    EXPECT_EQ(coloured, 0);
    EXPECT_EQ(page.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(page.at(page.width - 1, page.height - 1), 0xFFFFFFu);
}

// Insert > Page Number > Bottom (Center) on a new document of three pages: each page's footer
// carries its own number of the count, and the footnote its anchor's page.
TEST_F(PdfPagesTest, PageNumbersAndNotesOnTheirPages) {
    BareEditor b;
    TextEditor& e = b.editor;
    e.insert_text("one\ntwo\nthree");
    e.sync_para_fmts();
    e.para_fmts[1].page_break_before = true;
    e.para_fmts[2].page_break_before = true;
    e.setup.header_footer = true;
    e.setup.page_number_field = true;
    e.setup.page_number_position = 1;
    e.notes.push_back({1, "1", "a note under two", false, 1});
    const std::string pdf = write_pdf(e, "numbers.pdf");
    EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
    const std::regex number("(Page|P.{1,2}gina) ([0-9]) (of|de) ([0-9])");
    for (int page = 1; page <= 3; ++page) {
        const std::string text =
            run_command("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -")
                .second;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, number)) << text;
        EXPECT_EQ(m[2].str(), std::to_string(page));
        EXPECT_EQ(m[4].str(), "3");
        EXPECT_EQ(text.find("a note under two") != std::string::npos, page == 2) << text;
    }
}

// A .docx python3-docx wrote with a line break inside a paragraph and a tab in its header: the
// page view lays the break out as a new line of the same paragraph, the PDF shows the two lines
// apart and the header's second word on the centred tab stop of the Header style, and the saved
// file, read back by
// python3-docx, holds the break in the same paragraph and the tab in the header.
TEST_F(PdfPagesTest, ALineBreakAndAHeaderTabFromAnotherProgram) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_written_docx("make_line_break_docx.py", "source.docx", e));
    ASSERT_EQ(texts_of(e), (std::vector<std::string>{"first line\nsecond line", "after the paragraph"}));
    const std::vector<std::string> lines = expect_break_shown_and_saved(e, 0, "breaks");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "after the paragraph"), lines.end()) << ::testing::PrintToString(lines);
    // The header's words, each a word of its own, "Left" at the text's edge and "Right" centred on
    // the style's stop 234 points from it, on one line.
    const std::string words = run_command("pdftotext -bbox -enc UTF-8 '" + at("breaks.pdf") + "' -").second;
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    std::map<std::string, std::tuple<double, double, double>> found;
    for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator(); ++it)
        found.emplace((*it)[4].str(), std::make_tuple(std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                                                      std::stod((*it)[3].str())));
    ASSERT_TRUE(found.count("Left") == 1 && found.count("Right") == 1) << words;
    EXPECT_NEAR(std::get<0>(found["Left"]), 72, 0.5) << words;
    EXPECT_NEAR((std::get<0>(found["Right"]) + std::get<2>(found["Right"])) / 2, 72 + 234, 1) << words;
    EXPECT_NEAR(std::get<1>(found["Right"]), std::get<1>(found["Left"]), 0.5) << words;

    const std::vector<std::string> facts = docx_facts(at("breaks.docx"));
    for (const char* fact : {"P\t\tafter the paragraph", "HDR\t0\tLeft\tRight"})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
}

// The same break as RTF's \line (inside an italic group), ODT's text:line-break (inside a span)
// and DOC's 0x0B (before a bold run), each in a file made here or by make_doc_fixture.py from the
// format: each reader keeps it in its paragraph, the page view and the PDF end the line there,
// and the .docx save writes it as a break.
TEST_F(PdfPagesTest, ALineBreakFromTheRtfOdtAndDocReaders) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string odt_content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body><office:text>"
        "<text:p>first <text:span>line<text:line-break/>second</text:span> line</text:p><text:p>after</text:p>"
        "</office:text></office:body></office:document-content>";
    const std::string rtf = "{\\rtf1\\ansi first {\\i line\\line second} line\\par after\\par}";
    const std::string doc = at("break.doc");
    const std::string doc_script = std::string(kstv::test::source_dir()) + "/tests/writer/documents/make_doc_fixture.py";
    const bool have_doc = run_command("/usr/bin/python3 '" + doc_script + "' --variant line-break '" + doc + "' 2>&1").first;
    write_file(at("break.rtf"), rtf);
    ASSERT_TRUE(write_zip(at("break.odt"), {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", odt_content}}));
    const struct {
        const char* name;
        bool (*load)(TextEditor&, const std::string&);
        int32_t paragraph;  // where the break is; -1: the last paragraph
    } cases[] = {
        {"break.rtf", &load_rtf, 0},
        {"break.odt", &load_odt, 0},
        {"break.doc", &load_doc, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "break.doc" && !have_doc) continue;  // python3-gi with Gsf is missing
        BareEditor b;
        TextEditor& e = b.editor;
        ASSERT_TRUE(c.load(e, at(c.name)));
        expect_break_shown_and_saved(e, c.paragraph >= 0 ? c.paragraph : e.paragraph_count() - 1, c.name);
    }
}

// The words pdftotext finds on the first page, each with the top of its box, in reading order.
std::vector<std::pair<std::string, double>> words_with_tops(const std::string& pdf) {
    const std::string boxes = run_command("pdftotext -f 1 -l 1 -bbox -enc UTF-8 '" + pdf + "' -").second;
    const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
    std::vector<std::pair<std::string, double>> out;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        out.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
    return out;
}

// A header of two paragraphs (the second with a line break) and a footer whose paragraph holds a
// line break, from python3-docx, and a footnote and an endnote of two lines: the PDF shows every
// line on its own, one under the other, and the saved file, read back by python3-docx, keeps the
// header's paragraphs and both breaks.
TEST_F(PdfPagesTest, HeaderFooterAndNoteLinesFromAnotherProgram) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_written_docx("make_header_lines_docx.py", "headers.docx", e));
    const std::string br(1, KSTV_LINE_BREAK);  // a line break, apart from the line feed between paragraphs
    EXPECT_EQ(e.setup.header_text, "Header one\nHeader two" + br + "Header three");
    EXPECT_EQ(e.setup.footer_text, "Footer one" + br + "Footer two");
    e.notes.push_back({0, "1", "note one\nnote two", false, 1});
    e.notes.push_back({0, "i", "end one\nend two", true, 2});

    const std::string pdf = write_pdf(e, "headers.pdf");
    EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
    std::vector<std::string> lines;
    std::istringstream text(run_command("pdftotext -layout -enc UTF-8 '" + pdf + "' -").second);
    for (std::string line; std::getline(text, line);) {
        const size_t from = line.find_first_not_of(' '), to = line.find_last_not_of(" \f");
        if (from != std::string::npos) lines.push_back(line.substr(from, to - from + 1));
    }
    for (const char* expected : {"Header one", "Header two", "Header three", "Footer one", "Footer two", "1 note one", "note two",
                                 "i end one", "end two"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << " in\n"
                                                                                 << ::testing::PrintToString(lines);
    // On the page each second line lies below its first.
    const auto words = words_with_tops(pdf);
    const auto top_of = [&](const std::string& first, const std::string& second) {
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].first == first && words[i + 1].first == second) return words[i].second;
        return -1.0;
    };
    for (const auto& [first, upper, lower] : {std::tuple{"Header", "one", "two"}, {"Header", "two", "three"},
                                              {"Footer", "one", "two"}, {"note", "one", "two"}}) {
        const double above = top_of(first, upper), below = top_of(first, lower);
        EXPECT_GT(above, 0) << first << " " << upper;
        EXPECT_GT(below, above + 5) << first << " " << lower;
    }

    const std::string saved = at("headers-saved.docx");
    ASSERT_TRUE(export_docx(e, saved));
    const std::vector<std::string> facts = docx_facts(saved);
    for (const char* fact : {"HDR\t0\tHeader one | Header two\\nHeader three", "FTR\t0\tFooter one\\nFooter two", "P\t\tBody text"})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
}

// Footnotes of a .docx another program wrote (python3-docx's document with the notes added as
// ECMA-376 lays them out): in the PDF each page's body ends above its notes, the line that no
// longer fits above them begins the next page with its own note, and a save keeps both notes at
// their references, as python3-docx reads them back.
TEST_F(PdfPagesTest, FootnotesTakeTheirRoomFromTheBody) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string script = std::string(kstv::test::source_dir()) + "/tests/writer/output/make_footnotes_docx.py";
    // The paragraph that ends the first page when there are no notes.
    const std::string plain = at("plain.docx");
    ASSERT_TRUE(run_command("/usr/bin/python3 '" + script + "' '" + plain + "'").first);
    int32_t last = -1;
    {
        BareEditor b;
        ASSERT_TRUE(load_docx(b.editor, plain));
        paint_screen(b.editor);
        for (const auto& box : b.editor.line_boxes)
            if (box.page == 0) last = std::max(last, box.paragraph);
    }
    ASSERT_GT(last, 10);
    const std::string moved = "Body paragraph " + std::to_string(last + 1) + " with";
    const std::string docx = at("notes.docx");
    ASSERT_TRUE(run_command("/usr/bin/python3 '" + script + "' '" + docx + "' 3 " + std::to_string(last + 1)).first);
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_docx(e, docx));
    ASSERT_EQ(e.notes.size(), 2u);
    const std::string pdf = write_pdf(e, "notes.pdf");
    EXPECT_TRUE(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1").first);
    const std::string first = page_text(pdf, 1), second = page_text(pdf, 2);
    EXPECT_NE(first.find("The first note."), std::string::npos) << first;
    EXPECT_EQ(first.find("The second note."), std::string::npos) << first;
    EXPECT_EQ(first.find(moved), std::string::npos) << first;
    EXPECT_NE(second.find(moved), std::string::npos) << second;
    EXPECT_NE(second.find("The second note."), std::string::npos) << second;
    // On each page every word of the notes lies below every word of the body.
    const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (int page = 1; page <= 2; ++page) {
        const std::string n = std::to_string(page);
        const std::string words = run_command("pdftotext -bbox -enc UTF-8 -f " + n + " -l " + n + " '" + pdf + "' -").second;
        double body_bottom = 0, notes_top = 1e9;
        for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator(); ++it) {
            const std::string w = (*it)[3].str();
            if (w == "Body" || w == "paragraph") body_bottom = std::max(body_bottom, std::stod((*it)[2].str()));
            if (w == "note.") notes_top = std::min(notes_top, std::stod((*it)[1].str()));
        }
        EXPECT_GT(body_bottom, 0) << page;
        EXPECT_LT(body_bottom, notes_top) << "page " << page << "\n" << words;
    }
    const std::string saved = at("saved.docx");
    ASSERT_TRUE(export_docx(e, saved));
    const std::vector<std::string> facts = docx_facts(saved);
    std::vector<std::string> notes;
    for (const std::string& fact : facts)
        if (fact.rfind("FN\t", 0) == 0) notes.push_back(fact);
    ASSERT_EQ(notes.size(), 2u) << ::testing::PrintToString(facts);
    EXPECT_NE(notes[0].find("Body paragraph 3 with"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("The first note."), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find(moved), std::string::npos) << notes[1];
    EXPECT_NE(notes[1].find("The second note."), std::string::npos) << notes[1];
}

// Pictures of a .docx python3-docx wrote: the one straight after a table stands below the table,
// on screen, in the PDF and after a save (python3-docx reads the table before the picture's
// paragraph), and a picture that would cross a page's bottom margin starts the next page.
TEST_F(PdfPagesTest, PicturesKeepTheirPlaceInTheFlowAndTheirPages) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string png = at("p.png"), docx = at("flow.docx");
    ASSERT_EQ(std::system(("convert -size 120x80 gradient:red-blue '" + png + "'").c_str()), 0);
    ASSERT_TRUE(run_command("/usr/bin/python3 '" + std::string(kstv::test::source_dir()) +
                            "/tests/writer/output/make_flow_pictures_docx.py' '" + docx + "' '" + png + "'")
                    .first);
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_docx(e, docx));
    ASSERT_EQ(e.images.size(), 9u);
    paint_screen(e);
    ASSERT_FALSE(e.cell_boxes.empty());
    ASSERT_EQ(e.image_rects.size(), 9u);
    float table_bottom = 0;
    for (const auto& c : e.cell_boxes) table_bottom = std::max(table_bottom, c.y + c.h);
    EXPECT_GE(e.image_rects[0].y, table_bottom);
    // Every picture lies inside the text area of one page.
    const PaintGeometry& g = e.paint_geometry;
    std::map<size_t, int> per_page;
    for (const auto& r : e.image_rects) {
        size_t page = 0;
        while (page + 1 < e.page_tops.size() && e.page_tops[page + 1] + e.doc_area_top - e.scroll_y <= r.y) ++page;
        const float top = e.page_tops[page] + e.doc_area_top - e.scroll_y;
        EXPECT_GE(r.y, top + g.top_margin) << "picture " << r.index;
        EXPECT_LE(r.y + r.height, top + g.page_h - g.top_margin + 0.5f) << "picture " << r.index;
        ++per_page[page];
    }
    EXPECT_GE(per_page.size(), 3u);
    // The PDF has each page's pictures on that page.
    const std::string pdf = write_pdf(e, "flow.pdf");
    const std::string list = run_command("pdfimages -list '" + pdf + "'").second;
    std::map<size_t, int> in_pdf;
    std::istringstream rows(list);
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        size_t page = 0;
        std::string kind;
        if (fields >> page >> kind && kind != "num") ++in_pdf[page - 1];
    }
    EXPECT_EQ(in_pdf, per_page) << list;
    // Saved, the body keeps its order: the table, then the small picture's paragraph.
    const std::string saved = at("flow_saved.docx");
    ASSERT_TRUE(export_docx(e, saved));
    const std::string order = run_command("/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
                                          "print(' '.join('T' if c.tag.endswith('}tbl') else ('I' if 'graphicData' in "
                                          "c.xml else 'P') for c in d.element.body.iterchildren() if not "
                                          "c.tag.endswith('}sectPr')))\" '" + saved + "'")
                                  .second;
    EXPECT_EQ(order.substr(0, 8), "P T I P ") << order;
}

// Each section's pages show that section's header and footer (the first-page one on a title
// page, the section before's where a section follows it), in the PDF as on screen, and a save
// keeps every section's own, as python3-docx reads them back.
TEST_F(PdfPagesTest, EachSectionsPagesShowItsHeaderAndFooter) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string docx = at("sections.docx");
    ASSERT_TRUE(run_command("/usr/bin/python3 '" + std::string(kstv::test::source_dir()) +
                            "/tests/writer/output/make_section_headers_docx.py' '" + docx + "'")
                    .first);
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_docx(e, docx));
    const std::string pdf = write_pdf(e, "sections.pdf");
    const std::regex pages_line("Pages: +([0-9]+)");
    std::smatch m;
    const std::string info = run_command("pdfinfo '" + pdf + "'").second;
    ASSERT_TRUE(std::regex_search(info, m, pages_line)) << info;
    const int pages = std::stoi(m[1].str());
    // The furniture of each page, and the body text it starts with, in page order.
    std::vector<std::string> seen;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = page_text(pdf, page);
        std::string furniture;
        for (const char* piece : {"First page header", "Header one", "Footer one", "Header two", "Footer two"})
            if (text.find(piece) != std::string::npos) furniture += std::string(furniture.empty() ? "" : "+") + piece;
        const char* body = text.find("Section three") != std::string::npos ? "three"
                           : text.find("Section two") != std::string::npos ? "two"
                                                                          : "one";
        seen.push_back(std::string(body) + ": " + furniture);
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), "one: First page header");
    for (size_t i = 1; i + 2 < seen.size(); ++i) EXPECT_EQ(seen[i], "one: Header one+Footer one") << i;
    EXPECT_EQ(seen[seen.size() - 2], "two: Header two+Footer two");
    EXPECT_EQ(seen.back(), "three: Header two+Footer two");
    const std::string saved = at("sections_saved.docx");
    ASSERT_TRUE(export_docx(e, saved));
    const std::vector<std::string> facts = docx_facts(saved);
    for (const char* fact : {"HDR\t0\tHeader one", "FTR\t0\tFooter one", "HDR\t1\tHeader two", "FTR\t1\tFooter two"})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
    const std::string first = run_command("/usr/bin/python3 -c \"import docx,sys; s=docx.Document(sys.argv[1]).sections[0]; "
                                          "print(s.different_first_page_header_footer, s.first_page_header.paragraphs[0].text)\" '" +
                                          saved + "'")
                                  .second;
    EXPECT_EQ(first, "True First page header\n");
}

}  // namespace
}  // namespace kestova::writer::test
