// Trees written by the .docx export: the exact bytes of small packages, relationship numbering,
// the optional parts each setting asks for, escaping, and failures that leave the old file.
#include <gtest/gtest.h>

#include <filesystem>

#include "docx_body_writer.hpp"
#include "docx_export.hpp"
#include "docx_fixed_parts.hpp"
#include "docx_fixture.hpp"
#include "part_writer.hpp"

using namespace kstv::test;
namespace docx = kestova::ooxml::docx;

namespace {

// The declaration ends in a carriage return and line feed, and the root element follows with
// nothing between. The tests put this in front of whole expected parts, so a change of even the
// line ending in the writer shows up in most of the exact comparisons below.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Returns the paragraph's index so that the caller can go on to set its style, font or link; the
// text added here is the paragraph's run 0. The length is passed explicitly, so the text need not
// end at a zero byte, unlike the calls below that pass -1.
int32_t add_text_paragraph(kstv_doctree* tree, const std::string& text, int32_t style = 0, kstv_run_flags flags = 0) {
    const int32_t p = kstv_doctree_add_paragraph(tree, style);
    kstv_doctree_add_run(tree, p, text.data(), static_cast<int32_t>(text.size()), flags, nullptr);
    return p;
}

// Appends a run and then links that same run, found as the last one by its count minus one. An
// empty target leaves the run without a link, which is how the link group test gets its plain run
// between two links.
void add_link_run(kstv_doctree* tree, int32_t p, const std::string& text, const std::string& target) {
    kstv_doctree_add_run(tree, p, text.c_str(), -1, 0, nullptr);
    if (!target.empty())
        kstv_doctree_set_run_href(tree, p, kstv_doctree_run_count(tree, p) - 1, target.c_str(), -1);
}

// The body of word/document.xml between <w:body> and </w:body>.
std::string body_of(const std::string& document) {
    // Takes the first opening tag and the last closing one. The 8 is the length of the opening
    // tag: for a body holding one empty w:p, the closing tag is found 14 bytes after the opening
    // one, and 14 - 8 leaves the 6 bytes of that element. If either tag is missing, the marker
    // text makes the caller's comparison fail with something readable, where substr on npos would
    // go wrong.
    const std::size_t start = document.find("<w:body>");
    const std::size_t end = document.rfind("</w:body>");
    if (start == std::string::npos || end == std::string::npos) return "<no body>";
    return document.substr(start + 8, end - start - 8);
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// An empty list is passed as a null pointer with count 0. The kinds in the list belong to the
// tree's paragraphs by position. For options and props a null pointer and a struct full of nulls
// are different inputs: props that are present but empty still ask for the docProps parts, as
// DocumentProperties checks.
kstv_result export_v4(const kstv_doctree* tree, const std::string& path, const std::vector<int32_t>& lists,
                      const kstv_docx_export_options* options, const kstv_docx_core_props* props, int32_t preset,
                      kstv_error* error = nullptr) {
    return kstv_ooxml_export_docx_v4(tree, path.c_str(), lists.empty() ? nullptr : lists.data(),
                                     static_cast<int32_t>(lists.size()), options, props, preset, error);
}

}  // namespace

// This pins the smallest package: five entries in this order, with no numbering, header, footer or
// docProps part. Any part that becomes unconditional changes the list here first.
TEST(DocxExport, EmptyTreeGivesOneEmptyParagraphAndAStylesPart) {
    Tree tree;
    TempDir dir;
    const std::string path = (dir / "empty.docx").string();
    kstv_error error{};
    ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), &error), KSTV_OK) << error.message;
    EXPECT_EQ(entry_names(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                           "word/_rels/document.xml.rels", "word/styles.xml"}));
    // A body with nothing in it still gets one empty w:p, and there is no w:sectPr because no
    // header or footer asks for one. The relationships namespace is declared even though nothing
    // in this body uses it.
    EXPECT_EQ(entry_text(path, "word/document.xml"),
              kDecl + "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\"><w:body><w:p/></w:body></w:document>");
    // The png default is listed although the package holds no picture, while the jpeg default is
    // absent here and appears only in the picture test, where a JPEG is stored.
    EXPECT_EQ(entry_text(path, "[Content_Types].xml"),
              kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                      "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>");
    // With no picture, link or numbering to take a number first, the styles part gets rId1. The
    // tests below show it moving up as soon as something else takes a number.
    EXPECT_EQ(entry_text(path, "word/_rels/document.xml.rels"),
              kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + kR + "/styles\" Target=\"styles.xml\"/></Relationships>");
    // The styles part defines the default paragraph style at the default size of 12 points.
    const std::string styles = entry_text(path, "word/styles.xml");
    // w:sz counts half points, so 24 stands for 12 points.
    EXPECT_TRUE(contains(styles, "<w:sz w:val=\"24\"/>")) << styles;
    EXPECT_TRUE(contains(styles, "w:styleId=\"Normal\"")) << styles;
    EXPECT_EQ(entry_text(path, "_rels/.rels"),
              kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + kR + "/officeDocument\" Target=\"word/document.xml\"/>"
                      "</Relationships>");
    // An unknown handle reads as an empty tree.
    kstv_doctree* gone = kstv_doctree_create();
    // After this the handle is not null but has no tree behind it. The export accepts that and
    // writes the empty body, whereas a null tree is refused with KSTV_ERR_INVALID_ARG in the last
    // test.
    kstv_doctree_destroy(gone);
    ASSERT_EQ(kstv_ooxml_export_docx(gone, path.c_str(), &error), KSTV_OK);
    EXPECT_EQ(body_of(entry_text(path, "word/document.xml")), "<w:p/>");
}

// Numbers are handed out in document order: the first picture takes 1, the link 2, the second
// picture 3, the JPEG 4, and the styles part comes last with 5. A media file carries the number of
// its relationship, so there is no image2 in the package; the gap is the link.
TEST(DocxExport, PicturesAndLinksShareOneCounter) {
    Tree tree;
    const std::string png = png_bytes(), jpeg = jpeg_bytes();
    // The height of 0 is replaced by a default of 200 pixels, which is the cy of 1905000 checked
    // below (200 x 9525). The width of 4 is kept and gives 38100.
    kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), 4, 0);
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    // The ampersand in the address has to come out as an entity in the relationships part, since
    // the target is written there as an attribute value.
    add_link_run(tree, p, "link", "https://example.com/?a=1&b=2");
    kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), 10, 20);
    kstv_doctree_add_image(tree, jpeg.data(), static_cast<int32_t>(jpeg.size()), 1, 1);
    TempDir dir;
    const std::string path = (dir / "pictures.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
    EXPECT_EQ(entry_names(path),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                        "word/_rels/document.xml.rels", "word/media/image1.png",
                                        "word/media/image3.png", "word/media/image4.jpeg", "word/styles.xml"}));
    // Pictures are stored byte for byte. The first two pictures have identical bytes and still get
    // a file each, image1 and image3: equal pictures are not merged.
    EXPECT_EQ(entry_text(path, "word/media/image3.png"), png);
    EXPECT_EQ(entry_text(path, "word/media/image4.jpeg"), jpeg);
    // The ids follow document order but the elements do not: the picture relationships are stored
    // first, then the link, then the styles, which is why rId2 stands after rId4. The link carries
    // TargetMode External because its target lies outside the package; the others name parts
    // inside it.
    EXPECT_EQ(entry_text(path, "word/_rels/document.xml.rels"),
              kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + kR + "/image\" Target=\"media/image1.png\"/>"
                      "<Relationship Id=\"rId3\" Type=\"" + kR + "/image\" Target=\"media/image3.png\"/>"
                      "<Relationship Id=\"rId4\" Type=\"" + kR + "/image\" Target=\"media/image4.jpeg\"/>"
                      "<Relationship Id=\"rId2\" Type=\"" + kR + "/hyperlink\" Target=\"https://example.com/?a=1&amp;b=2\" "
                      "TargetMode=\"External\"/>"
                      "<Relationship Id=\"rId5\" Type=\"" + kR + "/styles\" Target=\"styles.xml\"/></Relationships>");
    const std::string types = entry_text(path, "[Content_Types].xml");
    // The jpeg default comes directly after the png one and before the first override, so the new
    // extension joins the group of defaults.
    EXPECT_TRUE(contains(types, "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"jpeg\" "
                                "ContentType=\"image/jpeg\"/><Override"))
        << types;
    const std::string body = body_of(entry_text(path, "word/document.xml"));
    // A width below 1 becomes 300 pixels, and sizes are 9525 EMU per pixel.
    EXPECT_TRUE(contains(body, "<wp:extent cx=\"38100\" cy=\"1905000\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"));
    // The drawing's id and its name both reuse the relationship number, 3 here. 10 pixels x 9525
    // gives 95250 and 20 x 9525 gives 190500.
    EXPECT_TRUE(contains(body, "<wp:extent cx=\"95250\" cy=\"190500\"/><wp:docPr id=\"3\" name=\"Picture 3\"/>"));
    EXPECT_TRUE(contains(body, "<pic:cNvPr id=\"4\" name=\"image4.jpeg\"/>"));
    // The number that the picture refers to must match both the relationship and the media file
    // name, or the picture would point at another part. The prefix is declared again on the
    // element itself.
    EXPECT_TRUE(contains(body, "<a:blip r:embed=\"rId3\" xmlns:r=\"" + kR + "\"/>"));
    EXPECT_TRUE(contains(body, "<w:p><w:hyperlink r:id=\"rId2\"><w:r><w:t xml:space=\"preserve\">link</w:t></w:r>"
                               "</w:hyperlink></w:p>"));
}

// The empty paragraph that only carries the section of the picture before it is written as that
// picture's paragraph; one with text, one not marked, one after no picture, or one ending no
// section is a paragraph of its own.
TEST(DocxExport, APicturesSectionGoesOnThePicturesParagraph) {
    // The first case is the one where the two paragraphs merge; each later case changes a
    // condition from it and expects the paragraph to stay separate. The count of 1 in the case
    // without a picture is the section paragraph itself.
    const std::string png = png_bytes();
    struct Case {
        const char* name;
        bool picture, marked, text, section;
        int paragraphs;  // w:p elements in the body
    } cases[] = {
        {"picture, marked, empty, section", true, true, false, true, 1},
        {"with text", true, true, true, true, 2},
        {"not marked", true, false, false, true, 2},
        {"no picture before it", false, true, false, true, 1},
        {"no section", true, true, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        if (c.picture) kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), 4, 4);
        // This paragraph directly follows the picture when there is one, which the merging depends
        // on. With neither text nor mark nor section set it is simply an empty paragraph.
        const int32_t p = kstv_doctree_add_paragraph(tree, 0);
        if (c.text) kstv_doctree_add_run(tree, p, "x", 1, 0, nullptr);
        if (c.marked) kstv_doctree_set_paragraph_picture_section(tree, p, 1);
        if (c.section) {
            // Zero initialisation would leave 0 in the three header and three footer slots, so
            // they are set to -1 by hand. The page size is the default of 12240 by 15840 twips
            // turned on its side, so finding it in the body shows that this section was written.
            kstv_doctree_section section{};
            for (int i = 0; i < 3; ++i) section.headers[i] = section.footers[i] = -1;
            section.page_width = 15840;
            section.page_height = 12240;
            // The first section added gets index 0, and the next call relies on that when it ties
            // the paragraph to section 0.
            ASSERT_EQ(kstv_doctree_add_section(tree, &section), 0);
            kstv_doctree_set_paragraph_section(tree, p, 0);
        }
        // A paragraph with text always closes the body, so the section paragraph is never the last
        // one. It adds one w:p to the count, which is taken off again below.
        kstv_doctree_add_run(tree, kstv_doctree_add_paragraph(tree, 0), "after", 5, 0, nullptr);
        TempDir dir;
        const std::string path = (dir / "picture_section.docx").string();
        ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
        const std::string body = body_of(entry_text(path, "word/document.xml"));
        int paragraphs = 0;
        // The search text includes the closing bracket, so w:pPr elements and the self-closing
        // form of an empty paragraph are not counted. In the case with no section the picture, the
        // empty paragraph and the last one give 3, and 3 - 1 is the expected 2.
        for (size_t at = body.find("<w:p>"); at != std::string::npos; at = body.find("<w:p>", at + 1)) ++paragraphs;
        EXPECT_EQ(paragraphs - 1, c.paragraphs) << body;  // the last is "after"
        if (c.section) {
            EXPECT_TRUE(contains(body, "w:w=\"15840\" w:h=\"12240\"")) << body;
        }
        // Only the merged case gets here. The section must be the first thing in the paragraph
        // properties of the picture's own paragraph; the count alone would not show where it went.
        if (c.picture && c.paragraphs == 1) {
            EXPECT_TRUE(contains(body, "<w:p><w:pPr><w:sectPr>")) << body;
        }
    }
}

// Neighbouring runs with the same target share one w:hyperlink and one number: a1 and a2 together
// take rId1, b takes rId2. The plain run belongs to no link and ends the group, so a3 opens a new
// one with rId3 although its target A was seen before. AA begins with A but is a different target,
// so it takes rId4.
TEST(DocxExport, LinkGroupsOfEqualAdjacentTargets) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    add_link_run(tree, p, "a1", "A");
    add_link_run(tree, p, "a2", "A");
    add_link_run(tree, p, "b", "B");
    add_link_run(tree, p, "plain", "");
    add_link_run(tree, p, "a3", "A");
    add_link_run(tree, p, "aa", "AA");
    TempDir dir;
    const std::string path = (dir / "links.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
    auto r = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
    EXPECT_EQ(body_of(entry_text(path, "word/document.xml")),
              "<w:p><w:hyperlink r:id=\"rId1\">" + r("a1") + r("a2") + "</w:hyperlink><w:hyperlink r:id=\"rId2\">" +
                  r("b") + "</w:hyperlink>" + r("plain") + "<w:hyperlink r:id=\"rId3\">" + r("a3") +
                  "</w:hyperlink><w:hyperlink r:id=\"rId4\">" + r("aa") + "</w:hyperlink></w:p>");
    // Target A is stored twice, under rId1 and rId3, because numbers belong to groups and not to
    // distinct targets. These checks look for pieces only; the body comparison above has already
    // fixed which group uses which id.
    const std::string rels = entry_text(path, "word/_rels/document.xml.rels");
    for (const char* piece : {"Id=\"rId1\" Type=\"", "Target=\"A\"", "Target=\"B\"", "Id=\"rId4\""})
        EXPECT_TRUE(contains(rels, piece)) << piece;
}

// The tree and the expected body are built from the same two case tables in the same order, and
// the whole body is compared at the end. A new case therefore needs only a new row, and a stray
// element anywhere makes the test fail.
TEST(DocxExport, ParagraphsRunsAndTables) {
    Tree tree;
    // Properties of each paragraph and the exact pPr written.
    struct Para {
        // Numbers map to style names: 1 to Title, 7 to Heading6, 9 to ListParagraph. 0 and the
        // unknown 12 write no style, and with nothing else set no w:pPr at all.
        int32_t style;
        // Runs after the text has been added, with the new paragraph's index, and may call several
        // setters.
        std::function<void(kstv_doctree*, int32_t)> set;
        std::string ppr;
    };
    // An indent set to 0 is not the same as no indent: it writes w:ind with three zeros, while an
    // untouched paragraph writes nothing. A negative first line turns into a hanging indent of the
    // same size, -360 into 360. An alignment of 9 is outside the known values and leaves no trace.
    const Para paras[] = {
        {0, [](kstv_doctree*, int32_t) {}, ""},
        {7, [](kstv_doctree*, int32_t) {}, "<w:pPr><w:pStyle w:val=\"Heading6\"/></w:pPr>"},
        {9, [](kstv_doctree*, int32_t) {}, "<w:pPr><w:pStyle w:val=\"ListParagraph\"/></w:pPr>"},
        {12, [](kstv_doctree*, int32_t) {}, ""},
        {0, [](kstv_doctree* t, int32_t p) { kstv_doctree_set_paragraph_indent(t, p, 720, 0, -360); },
         "<w:pPr><w:ind w:left=\"720\" w:right=\"0\" w:hanging=\"360\"/></w:pPr>"},
        {0, [](kstv_doctree* t, int32_t p) { kstv_doctree_set_paragraph_indent(t, p, 0, 0, 0); },
         "<w:pPr><w:ind w:left=\"0\" w:right=\"0\" w:firstLine=\"0\"/></w:pPr>"},
        {1,
         [](kstv_doctree* t, int32_t p) {
             // The setters run as alignment, spacing, page break, but the expected elements stand
             // as page break, spacing, alignment. WordprocessingML fixes the order of the children
             // of w:pPr, so the writer must follow that order and not the order of the calls. The
             // spacing of -1 is written as given.
             kstv_doctree_set_paragraph_align(t, p, 4);
             kstv_doctree_set_paragraph_spacing(t, p, 240, -1, 480);
             kstv_doctree_set_paragraph_page_break(t, p, 1);
         },
         "<w:pPr><w:pStyle w:val=\"Title\"/><w:pageBreakBefore/><w:spacing w:before=\"240\" w:after=\"-1\" "
         "w:line=\"480\"/><w:jc w:val=\"both\"/></w:pPr>"},
        {0, [](kstv_doctree* t, int32_t p) { kstv_doctree_set_paragraph_align(t, p, 9); }, ""},
    };
    for (const Para& p : paras) p.set(tree, add_text_paragraph(tree, "x", p.style));
    // Runs and the exact run written.
    struct Run {
        std::string text;
        kstv_run_flags flags;
        // 0 means not set for both values, so plain black cannot be given as 0: 0xFF000000 has a
        // nonzero top byte that marks it as set, and only the lower three bytes reach the output
        // as 000000. A value without that byte, such as 0x123456, works as well.
        uint32_t colour, highlight;
        // Null and the empty string both mean that no font is written. A real name is escaped like
        // any attribute value.
        const char* font;
        // Given in half points, the unit of w:sz, so 28 is written as 28; 0 writes no size.
        int32_t size;
        // What stands inside w:r, without the w:r itself, which the loop below adds.
        std::string xml;
    };
    // Flags of 15 switch on bold, italic, strike and underline together. Text is cut at tabs and
    // line feeds, which become w:tab and w:br, and the pieces between them get a w:t each. Where
    // two of them meet, or at the start or end, no empty w:t is written, so a lone tab gives w:tab
    // and nothing else. The space after c survives because of xml:space.
    const Run runs[] = {
        {"u", KSTV_RUN_UNDERLINE, 0, 0, nullptr, 0, "<w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">u</w:t>"},
        {"all", 15, 0xFF000000u, 0xFFFF00u, "A&B", 28,
         "<w:rPr><w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\"/><w:b/><w:i/><w:strike/><w:color w:val=\"000000\"/>"
         "<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/></w:rPr>"
         "<w:t xml:space=\"preserve\">all</w:t>"},
        {"hl", 0, 0, 0x808000u, nullptr, 0,
         "<w:rPr><w:highlight w:val=\"darkYellow\"/></w:rPr><w:t xml:space=\"preserve\">hl</w:t>"},
        {"grey", 0, 0x123456u, 0x7F7F7Fu, nullptr, 0,
         "<w:rPr><w:color w:val=\"123456\"/><w:highlight w:val=\"darkGray\"/></w:rPr><w:t xml:space=\"preserve\">grey</w:t>"},
        {"a\tb\n\tc ", 0, 0, 0, nullptr, 0,
         "<w:t xml:space=\"preserve\">a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t><w:br/><w:tab/>"
         "<w:t xml:space=\"preserve\">c </w:t>"},
        {"\t", 0, 0, 0, nullptr, 0, "<w:tab/>"},
        {"<'\">", 0, 0, 0, "", 20,
         "<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">&lt;&apos;&quot;&gt;</w:t>"},
    };
    const int32_t rp = kstv_doctree_add_paragraph(tree, 0);
    kstv_doctree_add_run(tree, rp, "", 0, 0, nullptr);  // an empty run writes nothing
    for (const Run& r : runs) {
        kstv_doctree_add_run(tree, rp, r.text.data(), static_cast<int32_t>(r.text.size()), r.flags, nullptr);
        // The index is asked of the tree and not taken from the loop, so it is right whether or
        // not the empty run added first counts as a run.
        const int32_t i = kstv_doctree_run_count(tree, rp) - 1;
        // Both setters are called for each run, including those whose values are 0 and null. The
        // expected XML of such runs has no colour or font, so setting these values amounts to not
        // setting them.
        kstv_doctree_set_run_color(tree, rp, i, r.colour, r.highlight);
        kstv_doctree_set_run_font(tree, rp, i, r.font, r.size);
    }
    const int32_t table = kstv_doctree_add_table(tree, 1, 2);
    // The ampersand must be escaped in cells too. The expected cell has a run without properties,
    // so the bold flag passed here does not appear in the exported cell. The second cell is left
    // without text.
    kstv_doctree_table_set_cell_text(tree, table, 0, 0, "c&1", -1, KSTV_RUN_BOLD, nullptr);
    TempDir dir;
    const std::string path = (dir / "body.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
    std::string expected;
    for (const Para& p : paras) expected += "<w:p>" + p.ppr + "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>";
    expected += "<w:p>";
    for (const Run& r : runs) expected += "<w:r>" + r.xml + "</w:r>";
    expected += "</w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        expected += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    // A table without grid or properties: lines, and columns of 2400 twips.
    const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2400\" w:type=\"dxa\"/></w:tcPr>";
    // An empty cell still holds a w:p, because the format requires a paragraph in each cell. The
    // w:p after the table is added by the export: the tree has nothing after its table.
    expected += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2400\"/>"
                "<w:gridCol w:w=\"2400\"/></w:tblGrid><w:tr>" +
                cell + "<w:p><w:r><w:t xml:space=\"preserve\">c&amp;1</w:t></w:r></w:p></w:tc>" + cell +
                "<w:p/></w:tc></w:tr></w:tbl><w:p/>";
    EXPECT_EQ(body_of(entry_text(path, "word/document.xml")), expected);
}

// A kept cell whose text changed: the bytes it shares with the text as read at its start and end
// keep their runs' properties, new bytes take those of the byte before them, and paragraphs their
// properties; characters of several bytes are never split between runs.
TEST(DocxExport, AnEditedKeptCellKeepsItsRunsProperties) {
    // Three distinct sets of properties, two for runs and one for a paragraph, so that the
    // expected XML shows for each byte where its formatting came from.
    const std::string b = "<w:rPr><w:b/></w:rPr>", i = "<w:rPr><w:i/></w:rPr>", centred = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    const auto r = [](const std::string& rpr, const std::string& text) {
        return "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    // The text read from this cell is "Bold it\xC3\xA9", a line feed and "two". The first
    // paragraph is centred with a bold and an italic run, the second has no properties at all.
    const std::string read = "<w:p>" + centred + r(b, "Bold") + r(i, " it\xC3\xA9") + "</w:p><w:p>" + r("", "two") + "</w:p>";
    // In Boxld the shared start is "Bo" and the shared end begins at "ld", so the x between them
    // follows the o and becomes bold. The added exclamation mark follows the italic character. A
    // single x shares nothing with the old text and takes the properties of the first run and the
    // first paragraph. With no text left, one centred paragraph without runs remains. The
    // paragraph with "three" follows a plain one and is plain.
    const struct {
        const char* what;
        const char* text;
        std::string paragraphs;
    } cases[] = {
        {"unchanged", "Bold it\xC3\xA9\ntwo", read},
        {"added at the end", "Bold it\xC3\xA9!\ntwo",
         "<w:p>" + centred + r(b, "Bold") + r(i, " it\xC3\xA9!") + "</w:p><w:p>" + r("", "two") + "</w:p>"},
        {"added inside the first run", "Boxld it\xC3\xA9\ntwo",
         "<w:p>" + centred + r(b, "Boxld") + r(i, " it\xC3\xA9") + "</w:p><w:p>" + r("", "two") + "</w:p>"},
        {"a character of two bytes replaced", "Bold it\xC3\xA8\ntwo",
         "<w:p>" + centred + r(b, "Bold") + r(i, " it\xC3\xA8") + "</w:p><w:p>" + r("", "two") + "</w:p>"},
        {"a paragraph added", "Bold it\xC3\xA9\ntwo\nthree",
         "<w:p>" + centred + r(b, "Bold") + r(i, " it\xC3\xA9") + "</w:p><w:p>" + r("", "two") + "</w:p><w:p>" +
             r("", "three") + "</w:p>"},
        {"all new", "x", "<w:p>" + centred + r(b, "x") + "</w:p>"},
        {"emptied", "", "<w:p>" + centred + "</w:p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kstv_doctree* tree = kstv_doctree_create();
        const int32_t table = kstv_doctree_add_table(tree, 1, 1);
        // The cell's own properties are part of the kept XML, and the check below expects them in
        // front of the paragraphs in all the cases.
        const std::string tc = "<w:tc><w:tcPr><w:vAlign w:val=\"center\"/></w:tcPr>" + read + "</w:tc>";
        ASSERT_EQ(kstv_doctree_set_table_cell_xml(tree, table, 0, 0, tc.data(), static_cast<int32_t>(tc.size())), KSTV_OK);
        // The text has to be set after the cell's XML: the case is about a text that differs from
        // the one the kept XML holds. In the first case both are the same and the paragraphs come
        // back exactly as read.
        kstv_doctree_table_set_cell_text(tree, table, 0, 0, c.text, -1, 0, nullptr);
        TempDir dir;
        const std::string path = (dir / "cell.docx").string();
        ASSERT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
        kstv_doctree_destroy(tree);
        const std::string body = body_of(entry_text(path, "word/document.xml"));
        // The expected text runs from the cell's properties to its closing tag, so a paragraph too
        // many or too few at either end fails as well.
        EXPECT_TRUE(contains(body, "<w:vAlign w:val=\"center\"/></w:tcPr>" + c.paragraphs + "</w:tc>")) << body;
    }
}

TEST(DocxExport, HighlightNames) {
    // Colours between the named ones go to the nearest. 0x0000C0 is 63 away from full blue, FF,
    // and 64 from the standard's dark blue, 80, so it becomes blue. Against the standard's greys
    // of 80 and C0, A0 lies 32 from both and goes to the darker one, while B0 is 16 from the
    // lighter. The top byte does not count: 0xFF0000FF is plain blue.
    const std::pair<uint32_t, const char*> cases[] = {
        {0xFFFF00u, "yellow"}, {0x808000u, "darkYellow"}, {0x7F7F7Fu, "darkGray"}, {0xFF000000u, "black"},
        {0x000001u, "black"},  {0x0000C0u, "blue"},       {0xA0A0A0u, "darkGray"}, {0xB0B0B0u, "lightGray"},
        {0xFFFFFFu, "white"},  {0xFF0000FFu, "blue"},
    };
    for (const auto& [colour, name] : cases) EXPECT_EQ(docx::nearest_highlight_name(colour), name) << std::hex << colour;
}

TEST(DocxExport, OptionalPartsFollowTheSettings) {
    struct Case {
        std::string name;
        // One kind per paragraph, by position: 0 is no list, 1 a bullet, 2 the other list. An
        // unknown kind such as 7 counts as a bullet. Each case has two paragraphs, so the third
        // kind in {0, 0, 2} belongs to no paragraph and brings in no numbering part.
        std::vector<int32_t> lists;
        // Tells a null options pointer from a struct with nothing set. The first two cases expect
        // the same package from both.
        bool with_options;
        kstv_docx_export_options options;
        // Decides where the page number goes: under 1 it moves to a right-aligned paragraph in the
        // header, under 0 and 2 it stays in the footer after the footer's text. Without page
        // numbers, preset 1 adds no header.
        int32_t preset;
        std::vector<std::string> extra_entries;  // after word/document.xml
        std::string sect_refs;                   // inside w:sectPr before w:pgSz; "-" for no w:sectPr
        // Stored order and number order differ: the styles come first in the part, but numbering
        // takes its number before them, hence rId2=styles.xml rId1=numbering.xml.
        std::string rels;                        // Id=Target pairs in stored order
        // An empty string means that the part must not exist. Header and footer text is split at
        // line feeds and empty lines are dropped, so "Head\n\nline 2\n" gives two paragraphs. A
        // lone line feed still asks for a header; it holds one empty paragraph, or just the page
        // number if that goes there.
        std::string header, footer;              // bodies of the parts written
    };
    // A page number is a field spread over five runs: begin, the instruction, separate, a stored
    // result and end. The 1 is the result shown until the field is updated.
    const std::string page_runs =
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
        "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"end\"/></w:r>";
    auto p = [](const std::string& t) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>"; };
    // Every export has a styles part; the numbering part takes its number first, headers and
    // footers have ids of their own.
    const Case cases[] = {
        {"no options", {}, false, {}, 0, {"word/_rels/document.xml.rels", "word/styles.xml"}, "-", "rId1=styles.xml", "", ""},
        {"options without anything", {}, true, {"", nullptr, 0}, 0, {"word/_rels/document.xml.rels", "word/styles.xml"},
         "-", "rId1=styles.xml", "", ""},
        {"page numbers only", {}, true, {nullptr, nullptr, 1}, 0,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/footer1.xml"},
         "<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>", "rId1=styles.xml rIdFooter1=footer1.xml", "",
         "<w:p>" + page_runs + "</w:p>"},
        {"preset 1 moves the page number", {}, true, {nullptr, nullptr, 1}, 1,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/header1.xml"},
         "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>", "rId1=styles.xml rIdHeader1=header1.xml",
         "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" + page_runs + "</w:p>", ""},
        {"preset 1 without page numbers", {}, true, {nullptr, "Foot", 0}, 1,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/footer1.xml"},
         "<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>", "rId1=styles.xml rIdFooter1=footer1.xml", "",
         p("Foot")},
        {"preset 2 keeps it in the footer", {1, 2}, true, {"Head\n\nline 2\n", "Foot", 1}, 2,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml", "word/header1.xml", "word/footer1.xml"},
         "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/><w:footerReference w:type=\"default\" "
         "r:id=\"rIdFooter1\"/>",
         "rId2=styles.xml rId1=numbering.xml rIdHeader1=header1.xml rIdFooter1=footer1.xml", p("Head") + p("line 2"),
         p("Foot") + "<w:p>" + page_runs + "</w:p>"},
        {"lone line feed header under preset 1", {}, true, {"\n", nullptr, 1}, 1,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/header1.xml"},
         "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>", "rId1=styles.xml rIdHeader1=header1.xml",
         "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" + page_runs + "</w:p>", ""},
        {"header text that is only a line feed", {}, true, {"\n", nullptr, 0}, 0,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/header1.xml"},
         "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>", "rId1=styles.xml rIdHeader1=header1.xml", "<w:p/>",
         ""},
        {"bullets only", {0, 1}, false, {}, 0, {"word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml"},
         "-", "rId2=styles.xml rId1=numbering.xml", "", ""},
        {"kinds beyond the paragraphs", {0, 0, 2}, false, {}, 0, {"word/_rels/document.xml.rels", "word/styles.xml"}, "-",
         "rId1=styles.xml", "", ""},
        {"other kinds count as bullets", {7}, false, {}, 0,
         {"word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml"}, "-",
         "rId2=styles.xml rId1=numbering.xml", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        add_text_paragraph(tree, "one");
        add_text_paragraph(tree, "two");
        TempDir dir;
        const std::string path = (dir / "parts.docx").string();
        kstv_error error{};
        ASSERT_EQ(export_v4(tree, path, c.lists, c.with_options ? &c.options : nullptr, nullptr, c.preset, &error),
                  KSTV_OK)
            << error.message;
        std::vector<std::string> expected{"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
        expected.insert(expected.end(), c.extra_entries.begin(), c.extra_entries.end());
        EXPECT_EQ(entry_names(path), expected);
        const std::string document = entry_text(path, "word/document.xml");
        // Without a header or footer there must be no section anywhere in the document, not even
        // one with the default page size.
        if (c.sect_refs == "-") {
            EXPECT_FALSE(contains(document, "w:sectPr"));
        } else {
            // The section must be the last thing in the body. 12240 by 15840 twips is 8.5 by 11
            // inches and each margin of 1440 is one inch. The references stand before the page
            // size, as the format's fixed order asks.
            EXPECT_TRUE(contains(document, "<w:sectPr>" + c.sect_refs +
                                               "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                                               "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
                                               "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body>"))
                << document;
        }
        std::string rels;
        const std::string rels_part = entry_text(path, "word/_rels/document.xml.rels");
        // Boils the part down to pairs such as rId1=styles.xml. The 4 skips Id and its opening
        // quote, the 8 does the same for Target. The first Target after an Id belongs to the same
        // element because the writer puts Id first, and the search text does not match TargetMode.
        for (std::size_t at = rels_part.find("Id=\""); at != std::string::npos; at = rels_part.find("Id=\"", at + 1)) {
            const std::size_t id_end = rels_part.find('"', at + 4);
            const std::size_t target = rels_part.find("Target=\"", at) + 8;
            if (!rels.empty()) rels += ' ';
            rels += rels_part.substr(at + 4, id_end - at - 4) + "=" +
                    rels_part.substr(target, rels_part.find('"', target) - target);
        }
        EXPECT_EQ(rels, c.rels);
        if (!c.header.empty()) {
            EXPECT_EQ(entry_text(path, "word/header1.xml"), kDecl + "<w:hdr xmlns:w=\"" + kW + "\">" + c.header + "</w:hdr>");
        }
        if (!c.footer.empty()) {
            EXPECT_EQ(entry_text(path, "word/footer1.xml"), kDecl + "<w:ftr xmlns:w=\"" + kW + "\">" + c.footer + "</w:ftr>");
        }
        const std::string types = entry_text(path, "[Content_Types].xml");
        EXPECT_TRUE(contains(types, "/word/styles.xml"));
        // The content types must name a part exactly when the package holds it, so these
        // comparisons fail both for a forgotten override and for one without its part. For
        // numbering the expectation is read from the case's relationships.
        EXPECT_EQ(contains(types, "/word/header1.xml"), !c.header.empty());
        EXPECT_EQ(contains(types, "/word/footer1.xml"), !c.footer.empty());
        EXPECT_EQ(contains(types, "/word/numbering.xml"), contains(c.rels, "numbering"));
    }
    // List paragraphs refer to list 1 or 2.
    Tree tree;
    // The kinds passed are 1, 2 and 5, so the third item checks that an unknown kind ends up in
    // the bullet list.
    for (int i = 0; i < 3; ++i) add_text_paragraph(tree, "item");
    TempDir dir;
    const std::string path = (dir / "lists.docx").string();
    ASSERT_EQ(export_v4(tree, path, {1, 2, 5}, nullptr, nullptr, 0), KSTV_OK);
    const std::string body = body_of(entry_text(path, "word/document.xml"));
    EXPECT_TRUE(contains(body, "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"));
    EXPECT_TRUE(contains(body, "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>"));
    // The inner search finds the paragraph of list 2, and the outer one looks for list 1 after it.
    // Only the third item can match there, since the first stands before list 2. If list 2 were
    // missing, the search would start at npos and fail too.
    EXPECT_EQ(body.find("<w:numId w:val=\"1\"/>", body.find("<w:numId w:val=\"2\"/>")) != std::string::npos, true);
}

TEST(DocxExport, FixedParts) {
    const std::string styles = docx::build_styles_xml();
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // part begins with the given text.
    EXPECT_EQ(styles.rfind(kDecl + "<w:styles xmlns:w=\"" + kW + "\"><w:docDefaults>", 0), 0u);
    // None of these may turn up in the styles part. The body writer still refers to Heading6 and
    // ListParagraph for paragraphs of styles 7 and 9.
    for (const char* absent : {"Heading6", "ListParagraph", "w:type=\"character\"", "w:latentStyles"})
        EXPECT_FALSE(contains(styles, absent)) << absent;
    // The outline level counts from 0, so heading 4 has level 3. The first line indent of 720
    // twips is half an inch.
    EXPECT_EQ(docx::build_heading_style("Heading4", "heading 4", 3, "left", true, false, true),
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading4\"><w:name w:val=\"heading 4\"/><w:basedOn "
              "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:ind "
              "w:firstLine=\"720\"/><w:jc w:val=\"left\"/><w:outlineLvl w:val=\"3\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>");
    // The styles part must contain exactly what the builder returns for Heading3, which ties the
    // two functions together.
    EXPECT_TRUE(contains(styles, docx::build_heading_style("Heading3", "heading 3", 2, "left", true, true, false)));
    // Lines end at a line feed only: the empty line between A and B is dropped, but the carriage
    // return after B stays in the text.
    EXPECT_EQ(docx::build_header_footer_part("w:hdr", "A\n\nB\r", false, true),
              kDecl + "<w:hdr xmlns:w=\"" + kW + "\"><w:p><w:r><w:t xml:space=\"preserve\">A</w:t></w:r></w:p><w:p><w:r>"
                      "<w:t xml:space=\"preserve\">B\r</w:t></w:r></w:p></w:hdr>");

    // The styles part is the same for every nonzero preset.
    Tree tree;
    add_text_paragraph(tree, "x");
    TempDir dir;
    std::string parts[2];
    for (int preset : {1, 2}) {
        const std::string path = (dir / ("preset" + std::to_string(preset) + ".docx")).string();
        ASSERT_EQ(export_v4(tree, path, {}, nullptr, nullptr, preset), KSTV_OK);
        // Presets 1 and 2 fill slots 0 and 1. Both are then compared with the builder's own
        // result, so the export may not alter the part on its way into the package.
        parts[preset - 1] = entry_text(path, "word/styles.xml");
    }
    EXPECT_EQ(parts[0], styles);
    EXPECT_EQ(parts[1], styles);
}

TEST(DocxExport, DocumentProperties) {
    Tree tree;
    TempDir dir;
    const std::string path = (dir / "props.docx").string();
    // All fields are null, yet passing the struct at all asks for both docProps parts. The exports
    // above pass a null pointer instead and get neither.
    const kstv_docx_core_props none{};
    ASSERT_EQ(export_v4(tree, path, {}, nullptr, &none, 0), KSTV_OK);
    EXPECT_EQ(entry_names(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                           "docProps/core.xml", "docProps/app.xml",
                                                           "word/_rels/document.xml.rels", "word/styles.xml"}));
    const std::string core = entry_text(path, "docProps/core.xml");
    const std::string open =
        kDecl + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // The creation time directly follows the root tag, so fields that are null leave no empty
    // elements behind.
    ASSERT_EQ(core.rfind(open + "<dcterms:created xsi:type=\"dcterms:W3CDTF\">", 0), 0u) << core;
    // The position of the first character of the creation time.
    const std::size_t stamp = open.size() + std::strlen("<dcterms:created xsi:type=\"dcterms:W3CDTF\">");
    // The times are those of the export and cannot be compared as text, so the length is checked
    // instead. A time like YYYY-MM-DDThh:mm:ssZ has 20 characters, with T at 10 after the date and
    // Z at 19. Two times plus the fixed tags must account for the whole part, which leaves no room
    // for other elements.
    EXPECT_EQ(core.size(), stamp + 20 + std::strlen("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">") +
                               20 + std::strlen("</dcterms:modified></cp:coreProperties>"));
    EXPECT_EQ(core[stamp + 10], 'T');
    EXPECT_EQ(core[stamp + 19], 'Z');
    EXPECT_EQ(entry_text(path, "docProps/app.xml"),
              kDecl + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>"
                      "Kestova Writer</Application></Properties>");
    const std::string rels = entry_text(path, "_rels/.rels");
    EXPECT_TRUE(contains(rels, "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                               "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/><Relationship "
                               "Id=\"rId3\" Type=\"" + kR + "/extended-properties\" Target=\"docProps/app.xml\"/>"));
    const std::string types = entry_text(path, "[Content_Types].xml");
    EXPECT_TRUE(contains(types, "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-package.core-properties+xml\"/><Override PartName=\"/docProps/app.xml\""));

    // The elements come out in an order of their own: the subject stands before the creator,
    // though the struct has them the other way round. Empty strings are left out just like null.
    // The creation time is copied as it is, so even "yesterday" gets through without being checked
    // as a date.
    const kstv_docx_core_props props{"a<b & 'c'", "Ann", "Sub", "", nullptr, "Draft", "yesterday", ""};
    ASSERT_EQ(export_v4(tree, path, {}, nullptr, &props, 0), KSTV_OK);
    const std::string written = entry_text(path, "docProps/core.xml");
    EXPECT_TRUE(contains(written, "<dc:title>a&lt;b &amp; &apos;c&apos;</dc:title><dc:subject>Sub</dc:subject>"
                                  "<dc:creator>Ann</dc:creator><cp:contentStatus>Draft</cp:contentStatus>"
                                  "<dcterms:created xsi:type=\"dcterms:W3CDTF\">yesterday</dcterms:created>"))
        << written;
    char title[64], created[64];
    // Fields that are not wanted get a null buffer of size 0. The title must come back with its
    // entities resolved.
    ASSERT_EQ(kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                         0, nullptr, 0, created, sizeof created, nullptr, 0, nullptr),
              KSTV_OK);
    EXPECT_STREQ(title, "a<b & 'c'");
    EXPECT_STREQ(created, "yesterday");
}

TEST(DocxExport, EscapingMakesValidXml) {
    // Control bytes are dropped, except tab, carriage return and line feed; 7F is allowed in XML
    // and stays. Invalid UTF-8 gives one U+FFFD per bad byte, so the three bytes of a surrogate
    // give three, and the x after a lone lead byte is kept. U+FFFE and U+FFFF are well formed but
    // not allowed in XML, and are dropped. Explicit lengths keep zero bytes, and the split
    // literals stop a hex escape from swallowing the letter after it.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
        {std::string("a\x01" "b\x1F" "c\x7F", 6), "abc\x7F"},
        {std::string("t\tr\rn\n", 6), std::string("t\tr\rn\n", 6)},
        {std::string("\0x", 2), "x"},
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC3", "\xEF\xBF\xBD"},
        {"\xC3x", "\xEF\xBF\xBDx"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"\xEF\xBF\xBE|\xEF\xBF\xBF|\xEF\xBF\xBD", "||\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(kestova::ooxml::xml_escape(in), out) << in;
    // The cast picks the form that takes a C string, for which null counts as empty text.
    EXPECT_EQ(kestova::ooxml::xml_escape(static_cast<const char*>(nullptr)), "");

    // A run, a cell, a link, a font, a header and a title holding a control byte and a lone lead
    // byte still give parts that an XML checker accepts and that read back.
    const std::string bad("A\x01\xC3Z", 4);
    Tree tree;
    const int32_t p = add_text_paragraph(tree, bad);
    // Font names and link targets are written as attribute values, so they pass through the
    // escaping by other routes than the run's text.
    kstv_doctree_set_run_font(tree, p, 0, bad.c_str(), 0);
    kstv_doctree_set_run_href(tree, p, 0, bad.c_str(), -1);
    const int32_t t = kstv_doctree_add_table(tree, 1, 1);
    kstv_doctree_table_set_cell_text(tree, t, 0, 0, bad.c_str(), -1, 0, nullptr);
    const kstv_docx_export_options options{bad.c_str(), bad.c_str(), 1};
    const kstv_docx_core_props props{bad.c_str(), bad.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    TempDir dir;
    const std::string path = (dir / "bad.docx").string();
    ASSERT_EQ(export_v4(tree, path, {}, &options, &props, 1), KSTV_OK);
    // With no picture in the tree all the entries are XML, so each can go to the checker,
    // including the relationships and the content types.
    for (const std::string& name : entry_names(path)) {
        std::string why;
        EXPECT_TRUE(xmllint_accepts(dir.str(), entry_text(path, name), &why)) << name << ": " << why;
    }
    Imported imported = import_with_callbacks(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    // Of the four bytes, 01 is dropped and the lone C3 becomes U+FFFD because Z cannot continue
    // it, which leaves A, U+FFFD and Z.
    EXPECT_EQ(paragraph_text_of(*imported.tree, 0), "A\xEF\xBF\xBDZ");
    EXPECT_EQ(cell_text_of(*imported.tree, 0, 0, 0), "A\xEF\xBF\xBDZ");
    // Preset 1 also puts the page number into this header, but the text handed to the callback
    // holds only the header's own line.
    EXPECT_EQ(imported.calls.header, "A\xEF\xBF\xBDZ");
}

TEST(DocxExport, BadArgumentsAndFailedWrites) {
    Tree tree;
    add_text_paragraph(tree, "new");
    TempDir dir;
    const std::string path = (dir / "target.docx").string();
    kstv_error error{};
    // Null arguments are refused before anything is written, which the check that the target does
    // not exist confirms.
    EXPECT_EQ(kstv_ooxml_export_docx(nullptr, path.c_str(), &error), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(error.message, "null arg");
    EXPECT_EQ(kstv_ooxml_export_docx_v4(tree, nullptr, nullptr, 0, nullptr, nullptr, 1, &error), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(error.message, "null arg");
    EXPECT_FALSE(std::filesystem::exists(path));

    // The target is a folder: the zip writer's own record comes back.
    std::filesystem::create_directory(dir / "folder.docx");
    // The generic message belongs to a part that could not be added. Here the cause is the target
    // itself, so the caller must see the more precise message and not have it overwritten.
    EXPECT_EQ(kstv_ooxml_export_docx(tree, (dir / "folder.docx").c_str(), &error), KSTV_ERR_IO);
    EXPECT_STRNE(error.message, "failed writing docx parts");
    EXPECT_STRNE(error.message, "");

    // A third part that fails: nothing after it is attempted, and the file that was there stays
    // byte for byte. The failing adder spoils the real archive the way any refused add does.
    Tree old_tree;
    add_text_paragraph(old_tree, "old");
    ASSERT_EQ(kstv_ooxml_export_docx(old_tree, path.c_str(), nullptr), KSTV_OK);
    const std::string before = read_bytes(path);
    // Stands in for the function that adds parts, to make the export fail at a chosen point. It
    // notes each name before deciding, so the list includes the part that failed.
    struct Adder {
        int calls = 0;
        std::vector<std::string> names;
        // Static, so that it can be passed as a plain function pointer; its own object comes back
        // through the context argument.
        static bool add(kstv_zip_writer* writer, const char* name, std::string_view text, void* context) {
            auto* self = static_cast<Adder*>(context);
            self->names.push_back(name);
            if (++self->calls == 3) {
                // The first call already stored this name through the real function, so the
                // archive refuses the second entry and is left in a failed state.
                kstv_zip_writer_add_entry(writer, "[Content_Types].xml", "x", 1, 6, nullptr);  // refused: a duplicate
                return false;
            }
            return kestova::ooxml::add_zip_part(writer, name, text);
        }
    } adder;
    // A header and document properties would bring further parts after the third, so an export
    // that carried on after the failure would show up as extra names in the list.
    docx::DocxWriteSettings settings;
    settings.header_text = "H";
    settings.style_preset = 1;
    settings.core_props_present = true;
    EXPECT_EQ(docx::write_docx_package(tree, path.c_str(), settings, &error, Adder::add, &adder), KSTV_ERR_IO);
    EXPECT_EQ(error.code, KSTV_ERR_IO);
    EXPECT_STREQ(error.message, "failed writing docx parts");
    // Three names and no more: the export stops at the first part that cannot be added.
    EXPECT_EQ(adder.names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
    // The tree being exported says "new" while the file was written from the one that says "old",
    // so a replaced file could not compare equal.
    EXPECT_EQ(read_bytes(path), before);
    // Only regular files count, so folder.docx is left out and the one expected file is the old
    // target.
    std::size_t siblings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) siblings += entry.is_regular_file();
    EXPECT_EQ(siblings, 1u);  // no temporary file left behind
}
