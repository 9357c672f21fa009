// The output area's model: the HTML writer's text escaping and body elements, the print
// paragraphs they are made from, the page geometry and document information of the PDF, the
// SHA-256 digest, and the opener seam behind the one gate to the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt_edit.hpp"
#include "document_output.hpp"
#include "editor_support.hpp"
#include "html_writer.hpp"
#include "output_system.hpp"
#include "print_output.hpp"

namespace kestova::writer::test {
namespace {

using records::PrintPara;
using records::PrintRun;

TEST(EscapeHtml, EntitiesControlsAndMalformedUtf8) {
    // Each byte of a malformed sequence gives its own U+FFFD, so the three bytes of an encoded
    // surrogate give three. FFFE and FFFF are well formed but not allowed in XML, so each gives
    // one for the whole character. The literal "a\x01" "b\x1F\r\x7F" is split because the hex
    // escape would otherwise take in the b.
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's > 1", "it&#39;s &gt; 1"},
        {"tab\there\nline", "tab\there\nline"},                      // tab and line feed stay
        {"a\x01" "b\x1F\r\x7F", "ab\x7F"},                            // other C0 controls go
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"x\xFFy", "x\xEF\xBF\xBDy"},                                 // a byte no UTF-8 has
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                     // an overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD"},               // a cut sequence
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // the noncharacters FFFE, FFFF
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    // PrintToString shows control and invalid bytes as escapes, so a failing case can be
    // recognised in the log.
    for (const auto& c : cases) EXPECT_EQ(escape_html(c.text), c.escaped) << ::testing::PrintToString(c.text);
}

PrintPara para(std::vector<PrintRun> runs, int32_t style = 0, int32_t align = 0, int32_t list = 0) {
    PrintPara p;
    p.runs = std::move(runs);
    p.style = style;
    p.align = align;
    p.list = list;
    return p;
}

// Zero for a colour or highlight means none was set, and no span is written for it. Otherwise the
// value has its alpha in the top byte, which the HTML leaves out: 0xFFFF0000 comes out as #FF0000.
PrintRun run(const std::string& text, uint8_t bold = 0, uint8_t italic = 0, uint32_t color = 0, uint32_t highlight = 0) {
    PrintRun r{text};
    r.bold = bold;
    r.italic = italic;
    r.color = color;
    r.highlight = highlight;
    return r;
}

TEST(BuildHtmlBody, ElementsOfParagraphsListsAndRuns) {
    // A run with every attribute set fixes the nesting order: strong, em, u, s and innermost the
    // span with the colour.
    PrintRun every = run("x", 1, 1, 0xFFFF0000);
    every.underline = every.strike = 1;
    // Neighbouring items of one kind share a list, so a, b and c stand in one ul. The change of
    // kind at d closes it and opens an ol, which the plain paragraph e closes. An empty paragraph
    // gets a non-breaking space, but an empty heading stays empty.
    const struct {
        std::vector<PrintPara> paras;
        std::string html;
    } cases[] = {
        {{para({})}, "<p>&nbsp;</p>\n"},
        {{}, ""},
        {{para({run("x", 1, 1)})}, "<p><strong><em>x</em></strong></p>\n"},
        {{para({run("x", 0, 0, 0xFFFF0000)})}, "<p><span style=\"color:#FF0000;\">x</span></p>\n"},
        {{para({run("x", 0, 0, 0, 0xFFFFFF00)})}, "<p><span style=\"background-color:#FFFF00;\">x</span></p>\n"},
        {{para({every})}, "<p><strong><em><u><s><span style=\"color:#FF0000;\">x</span></s></u></em></strong></p>\n"},
        {{para({run("Title")}, 1, 1)}, "<h1 style=\"text-align:center;\">Title</h1>\n"},
        {{para({}, 1)}, "<h1></h1>\n"},
        {{para({run("r")}, 3, 2), para({run("j")}, 0, 3)},
         "<h3 style=\"text-align:right;\">r</h3>\n<p style=\"text-align:justify;\">j</p>\n"},
        {{para({}, 0, 1)}, "<p>&nbsp;</p>\n"},  // an empty paragraph keeps no alignment
        {{para({run("a")}, 0, 0, 1), para({run("b")}, 0, 0, 1), para({run("c")}, 0, 0, 1), para({run("d")}, 0, 0, 2),
          para({run("e")})},
         "<ul>\n  <li>a</li>\n  <li>b</li>\n  <li>c</li>\n</ul>\n<ol>\n  <li>d</li>\n</ol>\n<p>e</p>\n"},
        {{para({run("h")}, 1, 1, 2)}, "<ol>\n  <li>h</li>\n</ol>\n"},  // list items drop heading and alignment
        {{para({run(""), run("<")})}, "<p>&lt;</p>\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_html_body(c.paras, false), c.html) << c.html;
    // The true flag asks for XHTML. XML predefines only five named entities and nbsp is not among
    // them, so the space has to be written as a number for a strict parser to accept it.
    EXPECT_EQ(build_html_body({para({})}, true), "<p>&#160;</p>\n");
}

class PrintParasTest : public EditorTest {};

// Formats are stored per byte, and neighbouring bytes join into one run while their formats agree.
// Paragraph 2 is cut at offset 3 by the second link target, at 4 where the links end, and around
// offset 5 by the green h, which gives lin, k, a space, h and ere.
TEST_F(PrintParasTest, RunsFollowTheStoredFormats) {
    set_text({"one two", "", "link here"});
    editor.sync_char_fmts();
    for (int32_t o = 4; o < 7; ++o) edit_fmt(editor, 0, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    for (int32_t o = 0; o < 4; ++o) edit_fmt(editor, 2, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.link = "https://a.example"; });
    edit_fmt(editor, 2, 3, [&](TextEditor::CharFmt& f) { f.link = "https://b.example"; });  // another target: a run of its own
    edit_fmt(editor, 2, 5, [&](TextEditor::CharFmt& f) { f.color = 0xFF00FF00; });
    editor.sync_para_fmts();
    editor.para_fmts[2].text_color = 0xFF123456;
    // A stored size of 0 means none was chosen and falls back to the default, while the 15 of
    // paragraph 0 is taken as it is.
    editor.para_fmts[1].font_size = 0;
    editor.para_fmts[0].font_size = 15;
    const auto paras = build_print_paras(editor);
    ASSERT_EQ(paras.size(), 3u);
    ASSERT_EQ(paras[0].runs.size(), 2u);
    EXPECT_EQ(paras[0].runs[0].text, "one ");
    EXPECT_EQ(paras[0].runs[1].text, "two");
    EXPECT_EQ(paras[0].runs[1].bold, 1);
    EXPECT_FLOAT_EQ(paras[0].size, 15);
    EXPECT_TRUE(paras[1].runs.empty());
    EXPECT_FLOAT_EQ(paras[1].size, 12);  // the editor's default size
    std::vector<std::string> texts;
    for (const auto& r : paras[2].runs) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"lin", "k", " ", "h", "ere"}));
    EXPECT_EQ(paras[2].runs[0].color, 0xFF0563C1u);  // links are blue and underlined
    EXPECT_EQ(paras[2].runs[0].underline, 1);
    EXPECT_EQ(paras[2].runs[2].color, 0xFF123456u);  // automatic colour: the paragraph's
    EXPECT_EQ(paras[2].runs[3].color, 0xFF00FF00u);  // its own colour
}

TEST_F(PrintParasTest, PageSetupAndDocumentInformation) {
    // Sizes are in points, 72 to the inch. Landscape swaps width and height but not the margins:
    // the sideways A4 page with margin setting 2 keeps 108 across and 81 down, just like the
    // upright page with that setting.
    const struct {
        int32_t size, orientation, margins;
        float w, h, mx, my;
    } cases[] = {
        {0, 0, 0, 612, 792, 72, 54},     {1, 0, 1, 595.5f, 842.25f, 36, 36}, {2, 0, 2, 612, 1008, 108, 81},
        {1, 1, 2, 842.25f, 595.5f, 108, 81}, {7, 3, 9, 612, 792, 72, 54},  // unknown values: Letter, portrait, normal
    };
    for (const auto& c : cases) {
        editor.page_size = c.size;
        editor.orientation = c.orientation;
        editor.margins = c.margins;
        const auto setup = pdf_page_setup(editor);
        EXPECT_FLOAT_EQ(setup.width, c.w);
        EXPECT_FLOAT_EQ(setup.height, c.h);
        EXPECT_FLOAT_EQ(setup.margin_x, c.mx);
        EXPECT_FLOAT_EQ(setup.margin_y, c.my);
    }
    // The title is taken from the first source that has one: the stored PDF title, then the file
    // name without its last extension, then a default in the interface language. The checks below
    // go through these from last to first.
    editor.language_mode = 2;  // English
    EXPECT_EQ(pdf_doc_info(editor).producer, "Kestova Writer");
    EXPECT_EQ(pdf_doc_info(editor).title, "Document 1");
    EXPECT_EQ(suggested_file_name(editor, ".pdf"), "Document 1.pdf");
    editor.language_mode = 1;
    EXPECT_EQ(pdf_doc_info(editor).title, "Documento 1");
    EXPECT_EQ(suggested_file_name(editor, ".epub"), "Documento 1.epub");
    editor.path = "/docs/memo.final.docx";
    EXPECT_EQ(pdf_doc_info(editor).title, "memo.final");
    EXPECT_EQ(suggested_file_name(editor, ".html"), "memo.final.html");
    editor.pdf_title = "Chosen";
    EXPECT_EQ(pdf_doc_info(editor).title, "Chosen");
}

TEST(Sha256Hex, Fips180Vectors) {
    // The lengths lie around the padding limit. SHA-256 adds one byte and an 8-byte length to the
    // message and fills blocks of 64: 55 + 1 + 8 is exactly 64, while 56 bytes already need a
    // second block. At 64 the message itself fills a block.
    const struct {
        std::string input, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.input.data(), c.input.size()), c.digest) << c.input.size();
    // A null pointer is accepted with length 0 and gives the digest of the empty text.
    EXPECT_EQ(sha256_hex(nullptr, 0), cases[0].digest);
}

TEST(ShellOpen, RefusedTargetsNeverReachTheOpener) {
    // Static, so that the lambda below can use it without a capture and still convert to a plain
    // function pointer.
    static std::vector<std::string> opened;
    // The seams are global to the process, so the whole set is copied here and put back after the
    // calls. Otherwise later tests would open their targets through this recorder.
    const OutputSystem saved = output_system();
    output_system().open = [](const std::string& target) {
        opened.push_back(target);
        return true;
    };
    // Two targets pass unchanged, the https link and the absolute path. The javascript scheme, the
    // empty text and the path that is not UTF-8 are dropped. "-x.pdf" passes as "./-x.pdf", so
    // that the opener cannot read it as an option.
    for (const char* target : {"https://ok.example", "javascript:x", "", "/tmp/bad\xFF.pdf", "/tmp/ok.pdf", "-x.pdf"})
        TextEditor::shell_open(target);
    TextEditor::shell_open(nullptr);
    output_system() = saved;
    EXPECT_EQ(opened, (std::vector<std::string>{"https://ok.example", "/tmp/ok.pdf", "./-x.pdf"}));
}

}  // namespace
}  // namespace kestova::writer::test
