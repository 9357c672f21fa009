// Packages written in the test read through kstv_ooxml_import_docx_v2: how the body's elements
// become paragraphs, runs, pictures and tables, what the callbacks report, and the failures.
#include <gtest/gtest.h>

#include "docx_body_reader.hpp"
#include "docx_fixture.hpp"

using namespace kstv::test;
namespace docx = kestova::ooxml::docx;

TEST(DocxImport, RunTextKeepsSpacesTabsAndBreaksInPlace) {
    struct Case {
        std::string body, text;
    };
    const Case cases[] = {
        {para(run("Hello") + run(" ") + run("world")), "Hello world"},
        {para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>"), "a\tb"},
        {para("<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:cr/></w:r>"), "a\nb\n"},
        {para("<w:r><w:t>  two  </w:t></w:r>"), "  two  "},
        {para("<w:r><w:t><![CDATA[x<y]]></w:t></w:r>"), "x<y"},
        // Field instructions, deleted text and symbols add nothing; the field's result is text.
        {para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>DATE</w:instrText></w:r>"
              "<w:r><w:delText>gone</w:delText><w:sym w:char=\"F0B7\"/></w:r>" + run("today")),
         "today"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, c.body);
        ASSERT_TRUE(imported.tree);
        EXPECT_EQ(paragraph_text_of(*imported.tree, 0), c.text) << c.body;
    }
    // The space run is a run of its own.
    TempDir dir;
    const Imported imported = import_body(dir, para(run("Hello") + run(" ") + run("world")));
    ASSERT_EQ(kstv_doctree_run_count(*imported.tree, 0), 3);
    EXPECT_EQ(run_text_of(*imported.tree, 0, 1), " ");
}

TEST(DocxImport, TextInsideWrappersIsReadDeletedTextIsNot) {
    struct Case {
        std::string inner, text;
    };
    const Case cases[] = {
        {"<w:ins w:id=\"1\">" + run("ins") + "</w:ins>", "ins"},
        {"<w:del w:id=\"2\"><w:r><w:delText>del</w:delText></w:r>" + run("deltext") + "</w:del>", ""},
        {"<w:moveFrom>" + run("from") + "</w:moveFrom><w:moveTo>" + run("to") + "</w:moveTo>", "to"},
        {"<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" + run("sdt") + "</w:sdtContent></w:sdt>",
         "sdt"},
        {"<w:smartTag w:element=\"place\"><w:smartTagPr/>" + run("tag") + "</w:smartTag>", "tag"},
        {"<w:customXml w:element=\"c\">" + run("custom") + "</w:customXml>", "custom"},
        {"<w:fldSimple w:instr=\" AUTHOR \">" + run("Ann") + "</w:fldSimple>", "Ann"},
        {"<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + run("mark") + "<w:bookmarkEnd w:id=\"0\"/>", "mark"},
        {"<w:ins><w:sdt><w:sdtContent><w:smartTag>" + run("deep") + "</w:smartTag></w:sdtContent></w:sdt></w:ins>" +
             run("!"),
         "deep!"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, para(run("[") + c.inner + run("]")));
        EXPECT_EQ(paragraph_text_of(*imported.tree, 0), "[" + c.text + "]") << c.inner;
    }
    // Block-level content controls, custom XML and insertions hold paragraphs and tables.
    TempDir dir;
    const Imported imported = import_body(
        dir, "<w:sdt><w:sdtContent>" + para(run("one")) + "<w:customXml>" + para(run("two")) +
                 "</w:customXml></w:sdtContent></w:sdt>" + para(run("three")) +
                 "<w:customXml><w:tbl><w:tr><w:tc>" + para(run("cell")) + "</w:tc></w:tr></w:tbl></w:customXml>");
    ASSERT_EQ(kstv_doctree_paragraph_count(*imported.tree), 3);
    EXPECT_EQ(paragraph_text_of(*imported.tree, 0), "one");
    EXPECT_EQ(paragraph_text_of(*imported.tree, 1), "two");
    EXPECT_EQ(paragraph_text_of(*imported.tree, 2), "three");
    EXPECT_EQ(cell_text_of(*imported.tree, 0, 0, 0), "cell");
}

TEST(DocxImport, HyperlinkTargets) {
    const std::string body = para(
        "<w:hyperlink r:id=\"rL\">" + run("a") + "<w:ins>" + run("b") + "</w:ins></w:hyperlink>" + run("c") +
        "<w:hyperlink w:anchor=\"_Toc1\">" + run("d") + "</w:hyperlink><w:hyperlink r:id=\"rMissing\">" + run("e") +
        "</w:hyperlink><w:hyperlink r:id=\"rL\"><w:hyperlink r:id=\"rM\">" + run("f") + "</w:hyperlink>" + run("g") +
        "</w:hyperlink>");
    TempDir dir;
    const Imported imported = import_body(
        dir, body, {{"word/_rels/document.xml.rels", document_rels({{"rL", "https://a.example/?x=1&amp;y=2"}, {"rM", "mailto:m"}})}});
    // A link to a bookmark reads as "#" and its name.
    const std::vector<std::string> expected = {"https://a.example/?x=1&y=2", "https://a.example/?x=1&y=2", "", "#_Toc1", "",
                                               "mailto:m", "https://a.example/?x=1&y=2"};
    ASSERT_EQ(kstv_doctree_run_count(*imported.tree, 0), 7);
    for (int32_t r = 0; r < 7; ++r) EXPECT_EQ(run_href_of(*imported.tree, 0, r), expected[r]) << r;
    EXPECT_EQ(paragraph_text_of(*imported.tree, 0), "abcdefg");
}

TEST(DocxImport, RunProperties) {
    struct Case {
        std::string rpr;
        kstv_run_flags flags;
        uint32_t colour, highlight;
        std::string font;
        int32_t size;
    };
    const Case cases[] = {
        {"<w:b/>", KSTV_RUN_BOLD, 0, 0, "", 0},
        {"<w:b w:val=\"0\"/><w:i w:val=\"false\"/>", 0, 0, 0, "", 0},
        {"<w:b w:val=\"off\"/><w:i w:val=\"1\"/><w:strike w:val=\"\"/>",
         KSTV_RUN_BOLD | KSTV_RUN_ITALIC | KSTV_RUN_STRIKETHROUGH, 0, 0, "", 0},
        {"<w:u w:val=\"single\"/>", KSTV_RUN_UNDERLINE, 0, 0, "", 0},
        {"<w:u w:val=\"double\"/>", KSTV_RUN_UNDERLINE | KSTV_RUN_DOUBLE_UNDERLINE, 0, 0, "", 0},
        {"<w:smallCaps/><w:shadow w:val=\"true\"/>", KSTV_RUN_SMALL_CAPS | KSTV_RUN_SHADOW, 0, 0, "", 0},
        {"<w:smallCaps w:val=\"0\"/><w:shadow w:val=\"false\"/>", 0, 0, 0, "", 0},
        {"<w:u w:val=\"none\"/>", 0, 0, 0, "", 0},
        {"<w:color w:val=\"FF0000\"/>", 0, 0xFFFF0000u, 0, "", 0},
        {"<w:color w:val=\"ff0000\"/>", 0, 0xFFFF0000u, 0, "", 0},
        {"<w:color w:val=\"000000\"/>", 0, 0xFF000000u, 0, "", 0},
        {"<w:color w:val=\"auto\"/>", 0, 0, 0, "", 0},
        {"<w:color w:val=\"FF00001\"/>", 0, 0, 0, "", 0},
        {"<w:color w:val=\"GG0000\"/>", 0, 0, 0, "", 0},
        {"<w:highlight w:val=\"yellow\"/>", 0, 0, 0xFFFFFF00u, "", 0},
        {"<w:highlight w:val=\"none\"/>", 0, 0, 0, "", 0},
        {"<w:highlight w:val=\"mauve\"/>", 0, 0, 0, "", 0},
        {"<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Calibri\"/><w:sz w:val=\"28\"/>", 0, 0, 0, "Arial", 28},
        {"<w:rFonts w:ascii=\"\" w:hAnsi=\"Calibri\"/>", 0, 0, 0, "Calibri", 0},
        {"<w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"20\"/>", 0, 0, 0, "", 20},
        {"<w:sz w:val=\"-4\"/>", 0, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, para(run("x", c.rpr)));
        SCOPED_TRACE(c.rpr);
        kstv_run_flags flags = 99;
        EXPECT_EQ(run_text_of(*imported.tree, 0, 0, &flags), "x");
        EXPECT_EQ(flags, c.flags);
        uint32_t colour = 1, highlight = 1;
        kstv_doctree_run_color(*imported.tree, 0, 0, &colour, &highlight);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(highlight, c.highlight);
        int32_t size = -1;
        EXPECT_EQ(run_font_of(*imported.tree, 0, 0, &size), c.font);
        EXPECT_EQ(size, c.size);
    }
    // A toggle outside w:rPr counts for nothing, and an empty run is dropped with its properties.
    TempDir dir;
    const Imported imported =
        import_body(dir, para("<w:r><w:b/><w:t>plain</w:t></w:r><w:r><w:rPr><w:b/></w:rPr></w:r>"));
    ASSERT_EQ(kstv_doctree_run_count(*imported.tree, 0), 1);
    kstv_run_flags flags = 99;
    run_text_of(*imported.tree, 0, 0, &flags);
    EXPECT_EQ(flags, 0u);
}

// A run's character style gives what the run does not give itself, along the style's basedOn
// chain (a loop is followed a bounded number of steps); a style that is missing, or not a
// character style, gives nothing.
TEST(DocxImport, CharacterStylesGiveWhatTheRunDoesNot) {
    const std::string styles =
        "<w:styles xmlns:w=\"" + kW + "\">"
        "<w:style w:type=\"character\" w:styleId=\"Base\"><w:rPr><w:i/><w:color w:val=\"00FF00\"/>"
        "<w:rFonts w:ascii=\"Serif\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Loud\"><w:basedOn w:val=\"Base\"/><w:rPr><w:b/><w:sz w:val=\"32\"/>"
        "<w:color w:val=\"FF0000\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"LoopA\"><w:basedOn w:val=\"LoopB\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/><w:rPr><w:u w:val=\"double\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Para\"><w:rPr><w:b/></w:rPr></w:style></w:styles>";
    struct Case {
        std::string rpr;
        kstv_run_flags flags;
        uint32_t colour;
        std::string font;
        int32_t size;
    };
    const Case cases[] = {
        {"<w:rStyle w:val=\"Loud\"/>", KSTV_RUN_BOLD | KSTV_RUN_ITALIC, 0xFFFF0000u, "Serif", 32},
        {"<w:rStyle w:val=\"Loud\"/><w:b w:val=\"0\"/><w:color w:val=\"auto\"/><w:sz w:val=\"20\"/>", KSTV_RUN_ITALIC, 0,
         "Serif", 20},
        {"<w:rStyle w:val=\"Base\"/><w:rFonts w:ascii=\"Mono\"/>", KSTV_RUN_ITALIC, 0xFF00FF00u, "Mono", 0},
        {"<w:rStyle w:val=\"LoopA\"/>", KSTV_RUN_BOLD | KSTV_RUN_UNDERLINE | KSTV_RUN_DOUBLE_UNDERLINE, 0, "", 0},
        {"<w:rStyle w:val=\"Missing\"/><w:i/>", KSTV_RUN_ITALIC, 0, "", 0},
        {"<w:rStyle w:val=\"Para\"/>", 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpr);
        TempDir dir;
        const Imported imported = import_body(dir, para(run("x", c.rpr)), {{"word/styles.xml", styles}});
        kstv_run_flags flags = 99;
        EXPECT_EQ(run_text_of(*imported.tree, 0, 0, &flags), "x");
        EXPECT_EQ(flags, c.flags);
        uint32_t colour = 1, highlight = 1;
        kstv_doctree_run_color(*imported.tree, 0, 0, &colour, &highlight);
        EXPECT_EQ(colour, c.colour);
        int32_t size = -1;
        EXPECT_EQ(run_font_of(*imported.tree, 0, 0, &size), c.font);
        EXPECT_EQ(size, c.size);
    }
}

TEST(DocxImport, ParagraphProperties) {
    struct Case {
        std::string ppr;
        int32_t style, align;
        kstv_ppr_fields fields;
        int32_t left, right, first, before, after, line;
    };
    constexpr kstv_ppr_fields kInd = KSTV_PPR_INDENT_LEFT | KSTV_PPR_INDENT_RIGHT | KSTV_PPR_INDENT_FIRST_LINE;
    constexpr kstv_ppr_fields kSp = KSTV_PPR_SPACING_BEFORE | KSTV_PPR_SPACING_AFTER | KSTV_PPR_SPACING_LINE;
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Title\"/>", 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Heading1\"/>", 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Ttulo1\"/>", 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Ttulo\"/>", 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Heading6\"/>", 7, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"IntenseQuote\"/>", 10, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Subtitle\"/>", 11, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"ListParagraph\"/>", 9, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"heading1\"/>", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // A number the package does not define is no list.
        {"<w:numPr><w:numId w:val=\"1\"/></w:numPr>", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:pStyle w:val=\"Heading2\"/><w:numPr><w:numId w:val=\"1\"/></w:numPr>", 3, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:jc w:val=\"start\"/>", 0, 1, KSTV_PPR_ALIGN, 0, 0, 0, 0, 0, 0},
        {"<w:jc w:val=\"center\"/>", 0, 2, KSTV_PPR_ALIGN, 0, 0, 0, 0, 0, 0},
        {"<w:jc w:val=\"end\"/>", 0, 3, KSTV_PPR_ALIGN, 0, 0, 0, 0, 0, 0},
        {"<w:jc w:val=\"distribute\"/>", 0, 4, KSTV_PPR_ALIGN, 0, 0, 0, 0, 0, 0},
        {"<w:jc w:val=\"middle\"/>", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:ind w:hanging=\"360\"/>", 0, 0, kInd, 0, 0, -360, 0, 0, 0},
        {"<w:ind w:left=\"720\" w:right=\"10\" w:firstLine=\"100\" w:hanging=\"200\"/>", 0, 0, kInd, 720, 10, -200, 0,
         0, 0},
        {"<w:ind w:firstLine=\"240\"/>", 0, 0, kInd, 0, 0, 240, 0, 0, 0},
        {"<w:ind w:hanging=\"-2147483648\"/>", 0, 0, kInd, 0, 0, 2147483647, 0, 0, 0},
        {"<w:ind w:hanging=\"-9223372036854775808\" w:left=\"99999999999\"/>", 0, 0, kInd, 2147483647, 0, 2147483647, 0,
         0, 0},
        {"<w:ind w:start=\"720\"/>", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<w:spacing w:after=\"120\"/>", 0, 0, kSp, 0, 0, 0, 0, 120, 0},
        {"<w:spacing w:before=\"240\" w:after=\"0\" w:line=\"360\" w:lineRule=\"auto\"/>", 0, 0, kSp, 0, 0, 0, 240, 0,
         360},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, para(run("x"), c.ppr));
        SCOPED_TRACE(c.ppr);
        const kstv_doctree* tree = *imported.tree;
        EXPECT_EQ(kstv_doctree_paragraph_style(tree, 0), c.style);
        EXPECT_EQ(kstv_doctree_paragraph_align(tree, 0), c.align);
        EXPECT_EQ(kstv_doctree_paragraph_ppr_fields(tree, 0), c.fields);
        int32_t left = 1, right = 1, first = 1, before = 1, after = 1, line = 1;
        kstv_doctree_paragraph_indent(tree, 0, &left, &right, &first);
        kstv_doctree_paragraph_spacing(tree, 0, &before, &after, &line);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(line, c.line);
    }
}

TEST(DocxImport, ListKindsThroughTheCallback) {
    const std::string numbering =
        "<w:numbering xmlns:w=\"" + kW +
        "\"><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"5\"/>"
        "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num><w:num w:numId=\"8\"><w:abstractNumId "
        "w:val=\"4\"/></w:num><w:num w:numId=\"9\"><w:abstractNumId w:val=\"5\"/></w:num>"
        "<w:num w:numId=\"10\"><w:abstractNumId w:val=\"99\"/></w:num></w:numbering>";
    auto list_para = [](const std::string& num_id, const std::string& level = "0") {
        return para(run("item"), "<w:numPr><w:ilvl w:val=\"" + level + "\"/><w:numId w:val=\"" + num_id + "\"/></w:numPr>");
    };
    // An image paragraph takes no paragraph index, so the list items are paragraphs 1 to 6. The
    // kind is that of the paragraph's level; a number without levels or over an unknown abstract
    // definition is a list of bullets; number 0 is none.
    const std::string body = para(run("plain")) + picture_para("rIdImg", 9525, 9525) + list_para("7") +
                             list_para("7", "1") + list_para("8") + list_para("9") + list_para("10") + list_para("0");
    std::vector<Part> extra{{"word/numbering.xml", numbering},
                            {"word/_rels/document.xml.rels", document_rels({{"rIdImg", "media/a.png"}})},
                            {"word/media/a.png", png_bytes()}};
    TempDir dir;
    const Imported imported = import_body(dir, body, extra);
    EXPECT_EQ(kstv_doctree_paragraph_count(*imported.tree), 7);
    EXPECT_EQ(imported.calls.lists,
              (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    int32_t num_id = 0, level = 0;
    kstv_doctree_paragraph_list(*imported.tree, 2, &num_id, &level);
    EXPECT_EQ(num_id, 7);
    EXPECT_EQ(level, 1);

    // A numbering part declared over the part cap is left out with a partial import, and its
    // numbers then name no list, with or without a list callback.
    const std::string path = (dir / "big-numbering.docx").string();
    write_docx(path, list_para("7"), {{"word/numbering.xml", numbering}});
    declare_size(path, "word/numbering.xml", 0x7FFFFFFFu);
    Imported with_list = import_with_callbacks(path, true, false);
    EXPECT_EQ(with_list.result, KSTV_OK);
    EXPECT_TRUE(starts_with(with_list.error.message, "partial import:")) << with_list.error.message;
    EXPECT_TRUE(with_list.calls.lists.empty());
    Imported without = import_with_callbacks(path, false, false);
    EXPECT_EQ(without.result, KSTV_OK);
    EXPECT_TRUE(starts_with(without.error.message, "partial import:")) << without.error.message;
    EXPECT_EQ(kstv_doctree_paragraph_style(*without.tree, 0), 0);
}

TEST(DocxImport, InlinePictures) {
    const std::string jpeg = jpeg_bytes();
    std::vector<Part> extra{
        {"word/_rels/document.xml.rels",
         document_rels({{"rId1", "media/image1.jpeg"}, {"rId2", "media/missing.png"}, {"rId3", "/word/media/abs.png"}})},
        {"word/media/image1.jpeg", jpeg},
        {"word/media/abs.png", png_bytes()}};
    // 3 x 2 inches; a picture with text (the paragraph, then the picture); a picture whose part
    // is missing; a blip without embed; an absolute target; a drawing without extent; a blip
    // straight under the drawing.
    const std::string body =
        picture_para("rId1", 3 * 914400, 2 * 914400) +
        "<w:p>" + run("caption") + "<w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"19050\"/><a:blip "
        "r:embed=\"rId1\"/></wp:inline></w:drawing></w:r></w:p>" +
        "<w:p>" + run("missing") + picture_para("rId2", 9525, 9525).substr(5) +
        "<w:p>" + run("linked") + "<w:r><w:drawing><a:blip r:link=\"rId1\"/></w:drawing></w:r></w:p>" +
        picture_para("rId3", 9524, 19049) + "<w:p><w:r><w:drawing><a:blip r:embed=\"rId3\"/></w:drawing></w:r></w:p>";
    TempDir dir;
    const Imported imported = import_body(dir, body, extra);
    const kstv_doctree* tree = *imported.tree;
    const std::vector<int32_t> kinds = {2, 0, 2, 0, 0, 2, 2};
    ASSERT_EQ(kstv_doctree_block_count(tree), 7);
    for (int32_t b = 0; b < 7; ++b) EXPECT_EQ(kstv_doctree_block_kind(tree, b), kinds[b]) << b;
    int32_t w = 0, h = 0;
    kstv_doctree_image_size(tree, 0, &w, &h);
    EXPECT_EQ(w, 288);
    EXPECT_EQ(h, 192);
    EXPECT_EQ(image_bytes_of(tree, 0), jpeg);  // kept as stored
    kstv_doctree_image_size(tree, 1, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(paragraph_text_of(tree, 0), "caption");
    EXPECT_EQ(paragraph_text_of(tree, 1), "missing");
    EXPECT_EQ(paragraph_text_of(tree, 2), "linked");
    kstv_doctree_image_size(tree, 2, &w, &h);
    EXPECT_EQ(w, 0);  // 9524 EMU is less than a pixel
    EXPECT_EQ(h, 1);
    kstv_doctree_image_size(tree, 3, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(DocxImport, TablesOfPlainCellTexts) {
    const std::string body =
        "<w:tbl><w:tblPr/><w:tr><w:tc>" + para(run("a", "<w:b/>")) + "</w:tc><w:tc>" + para(run("ab")) +
        para(run("cd")) + "</w:tc><w:tc>" + para(run("x\ty") + "<w:r><w:tab/></w:r>") + "</w:tc></w:tr><w:tr><w:tc>" +
        para(run(" ")) + "</w:tc><w:tc>" + para("<w:ins>" + run("ins") + "</w:ins>") +
        "</w:tc></w:tr></w:tbl><w:tbl><w:tr/></w:tbl>" + para(run("after"));
    TempDir dir;
    const Imported imported = import_body(dir, body);
    const kstv_doctree* tree = *imported.tree;
    ASSERT_EQ(kstv_doctree_block_count(tree), 2);  // the table without cells adds nothing
    EXPECT_EQ(kstv_doctree_table_rows(tree, 0), 2);
    EXPECT_EQ(kstv_doctree_table_cols(tree, 0), 3);
    EXPECT_EQ(cell_text_of(tree, 0, 0, 0), "a");
    EXPECT_EQ(cell_text_of(tree, 0, 0, 1), "ab\ncd");  // a line a paragraph
    EXPECT_EQ(cell_text_of(tree, 0, 0, 2), "x\ty\t");
    EXPECT_EQ(cell_text_of(tree, 0, 1, 0), " ");
    EXPECT_EQ(cell_text_of(tree, 0, 1, 1), "ins");
    EXPECT_EQ(cell_text_of(tree, 0, 1, 2), "");
    EXPECT_EQ(paragraph_text_of(tree, 0), "after");
}

TEST(DocxImport, HeaderAndFooterThroughTheSectionCallback) {
    auto hdr = [](const std::string& paragraphs) {
        return "<w:hdr xmlns:w=\"" + kW + "\">" + paragraphs + "</w:hdr>";
    };
    const std::string page_field =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r>"
        "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    struct Case {
        std::string name, sect_pr;
        std::vector<Part> parts;
        int sections;
        bool header_null, footer_null;
        std::string header, footer;
        int32_t page;
    };
    const std::string rels = document_rels(
        {{"rH", "header1.xml"}, {"rF", "footer1.xml"}, {"rFirst", "header2.xml"}, {"r9", "/word/header9.xml"},
         {"rUp", "../header.xml"}});
    const std::string ftr = "<w:ftr xmlns:w=\"" + kW + "\">" + para(run("Foot")) +
                            "<w:p><w:fldSimple w:instr=\"PAGE \\* MERGEFORMAT\">" + run("1") + "</w:fldSimple></w:p></w:ftr>";
    const Case cases[] = {
        {"page field only", "<w:headerReference w:type=\"default\" r:id=\"rH\"/>", {{"word/header1.xml", hdr(page_field)}},
         1, false, true, "", "", 1},
        {"two lines", "<w:headerReference r:id=\"rH\"/>",
         {{"word/header1.xml", hdr(para(run("Left")) + "<w:p/>" + para(run("Right")))}}, 1, false, true, "Left\nRight",
         "", 0},
        {"default wins over first", "<w:headerReference w:type=\"first\" r:id=\"rFirst\"/><w:headerReference "
         "w:type=\"default\" r:id=\"rH\"/><w:footerReference w:type=\"default\" r:id=\"rF\"/>",
         {{"word/header1.xml", hdr(para(run("Default")))}, {"word/header2.xml", hdr(para(run("First")))},
          {"word/footer1.xml", ftr}},
         1, false, false, "Default", "Foot", 1},
        {"absolute target", "<w:headerReference w:type=\"default\" r:id=\"r9\"/>",
         {{"word/header9.xml", hdr(para(run("Nine")))}}, 1, false, true, "Nine", "", 0},
        {"dot-dot target not found", "<w:headerReference w:type=\"default\" r:id=\"rUp\"/>",
         {{"header.xml", hdr(para(run("Up")))}}, 0, true, true, "", "", -1},
        {"wrong root", "<w:headerReference w:type=\"default\" r:id=\"rH\"/>",
         {{"word/header1.xml", "<w:ftr xmlns:w=\"" + kW + "\"/>"}}, 0, true, true, "", "", -1},
        {"no section properties", "", {}, 0, true, true, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Part> parts = c.parts;
        parts.push_back({"word/_rels/document.xml.rels", rels});
        TempDir dir;
        const Imported imported =
            import_body(dir, para(run("body")) + (c.sect_pr.empty() ? "" : "<w:sectPr>" + c.sect_pr + "</w:sectPr>"), parts);
        EXPECT_EQ(imported.calls.sections, c.sections);
        if (c.sections == 0) continue;
        EXPECT_EQ(imported.calls.header_null, c.header_null);
        EXPECT_EQ(imported.calls.footer_null, c.footer_null);
        EXPECT_EQ(imported.calls.header, c.header);
        EXPECT_EQ(imported.calls.footer, c.footer);
        EXPECT_EQ(imported.calls.has_page_field, c.page);
    }
}

TEST(DocxImport, PageInstructionTest) {
    const std::pair<const char*, bool> cases[] = {
        {" PAGE ", true},     {"PAGE", true},        {" PAGE \\* MERGEFORMAT ", true}, {"PAGE\\*Arabic", true},
        {" NUMPAGES ", false}, {" PAGEREF _Toc1 ", false}, {" page ", false},          {"XPAGE", false},
        {"", false},          {"PAGEREF PAGE", true},
    };
    for (const auto& [instruction, expected] : cases)
        EXPECT_EQ(docx::is_page_instruction(instruction), expected) << instruction;
}

TEST(DocxImport, CorePropertiesIntoBuffers) {
    const std::string title300(300, 't');
    const std::string core =
        "<?xml version=\"1.0\"?><cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\"><dc:title>" +
        title300 + "</dc:title><dc:creator>   </dc:creator><dc:subject>S &amp; T</dc:subject><cp:keywords>k</cp:keywords>"
                   "<cp:category>c\xC3\xA9</cp:category><dcterms:created>2020-01-02T03:04:05Z</dcterms:created>"
                   "<dcterms:modified>not a time</dcterms:modified></cp:coreProperties>";
    TempDir dir;
    const std::string path = (dir / "props.docx").string();
    write_docx(path, "", {{"docProps/core.xml", core}});
    char title[256], creator[64], subject[64], keywords[64], category[3], status[64], created[64], modified[64];
    std::memset(status, 'x', sizeof status);
    kstv_error error{};
    ASSERT_EQ(kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, creator, sizeof creator, subject,
                                         sizeof subject, keywords, sizeof keywords, category, sizeof category, status,
                                         sizeof status, created, sizeof created, modified, sizeof modified, &error),
              KSTV_OK)
        << error.message;
    EXPECT_EQ(std::string(title), title300.substr(0, 255));
    EXPECT_STREQ(creator, "");
    EXPECT_STREQ(subject, "S & T");
    EXPECT_STREQ(keywords, "k");
    EXPECT_STREQ(category, "c");  // "é" does not fit in the two bytes left and is not cut in half
    EXPECT_STREQ(status, "");
    EXPECT_STREQ(created, "2020-01-02T03:04:05Z");
    EXPECT_STREQ(modified, "not a time");

    // A null buffer and a zero capacity are skipped; the others are still filled.
    char keep[4] = "abc";
    ASSERT_EQ(kstv_ooxml_read_core_props(path.c_str(), nullptr, 100, keep, 0, subject, sizeof subject, nullptr, 0,
                                         nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              KSTV_OK);
    EXPECT_STREQ(keep, "abc");
    EXPECT_STREQ(subject, "S & T");

    // Without the part: success and empty buffers. Failures empty the buffers too.
    const std::string bare = (dir / "bare.docx").string();
    write_docx(bare, "");
    std::strcpy(subject, "old");
    EXPECT_EQ(kstv_ooxml_read_core_props(bare.c_str(), nullptr, 0, nullptr, 0, subject, sizeof subject, nullptr, 0,
                                         nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &error),
              KSTV_OK);
    EXPECT_STREQ(subject, "");
    struct Failure {
        std::string path;
        kstv_result code;
        std::string message;
    };
    const std::string text_file = (dir / "plain.txt").string();
    write_bytes(text_file, "just text");
    const std::string broken = (dir / "broken.docx").string();
    write_docx(broken, "", {{"docProps/core.xml", "<cp:coreProperties><dc:title>x</cp:coreProperties>"}});
    const std::string huge = (dir / "huge.docx").string();
    write_docx(huge, "", {{"docProps/core.xml", core}});
    declare_size(huge, "docProps/core.xml", 0x7FFFFFFFu);
    for (const Failure& f : {Failure{text_file, KSTV_ERR_NOT_FOUND, "cannot open .docx as zip"},
                             Failure{broken, KSTV_ERR_IO, "core.xml parse failed"},
                             Failure{huge, KSTV_ERR_IO, "docProps/core.xml too large"}}) {
        std::strcpy(subject, "old");
        EXPECT_EQ(kstv_ooxml_read_core_props(f.path.c_str(), nullptr, 0, nullptr, 0, subject, sizeof subject, nullptr,
                                             0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &error),
                  f.code);
        EXPECT_EQ(std::string(error.message), f.message);
        EXPECT_STREQ(subject, "");
    }
    std::strcpy(subject, "old");
    EXPECT_EQ(kstv_ooxml_read_core_props(nullptr, nullptr, 0, nullptr, 0, subject, sizeof subject, nullptr, 0, nullptr,
                                         0, nullptr, 0, nullptr, 0, nullptr, 0, &error),
              KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(error.message, "null path");
    EXPECT_STREQ(subject, "");
}

TEST(DocxImport, BadInputGivesAClearErrorAndNoTree) {
    TempDir dir;
    const std::string text_file = (dir / "plain.txt").string();
    write_bytes(text_file, "not a zip at all");
    const std::string no_document = (dir / "nodoc.docx").string();
    write_package(no_document, {{"word/other.xml", "<x/>"}});
    const std::string empty_document = (dir / "emptydoc.docx").string();
    write_package(empty_document, {{"word/document.xml", ""}});
    const std::string ill_formed = (dir / "ill.docx").string();
    write_package(ill_formed, {{"word/document.xml", "<w:document><w:body></w:document>"}});
    const std::string huge = (dir / "huge.docx").string();
    write_docx(huge, para(run("x")));
    declare_size(huge, "word/document.xml", 0x7FFFFFFFu);
    struct Case {
        std::string name;
        const char* path;
        bool with_out;
        kstv_result code;
        std::string message;
    };
    const Case cases[] = {
        {"null path", nullptr, true, KSTV_ERR_INVALID_ARG, "null arg"},
        {"null out", text_file.c_str(), false, KSTV_ERR_INVALID_ARG, "null arg"},
        {"missing file", "/nonexistent/x.docx", true, KSTV_ERR_NOT_FOUND, "cannot open .docx as zip"},
        {"text file", text_file.c_str(), true, KSTV_ERR_NOT_FOUND, "cannot open .docx as zip"},
        {"no document part", no_document.c_str(), true, KSTV_ERR_NOT_FOUND, "word/document.xml not found"},
        {"empty document part", empty_document.c_str(), true, KSTV_ERR_NOT_FOUND, "word/document.xml not found"},
        {"ill-formed", ill_formed.c_str(), true, KSTV_ERR_IO, "Start-end tags mismatch"},
        {"over the cap", huge.c_str(), true, KSTV_ERR_IO, "word/document.xml too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstv_doctree* sentinel = reinterpret_cast<kstv_doctree*>(0x1);
        kstv_doctree* out = sentinel;
        kstv_error error{};
        EXPECT_EQ(kstv_ooxml_import_docx(c.path, c.with_out ? &out : nullptr, &error), c.code);
        EXPECT_EQ(std::string(error.message), c.message);
        EXPECT_EQ(out, sentinel);  // not written
    }

    // A root other than w:document, or a body under another prefix, is an empty tree.
    for (const std::string& xml : {std::string("<document><body><p/></body></document>"),
                                   "<x:document xmlns:x=\"" + kW + "\"><x:body><x:p/></x:body></x:document>"}) {
        const std::string path = (dir / "other-root.docx").string();
        write_package(path, {{"word/document.xml", xml}});
        kstv_doctree* out = nullptr;
        kstv_error error{};
        ASSERT_EQ(kstv_ooxml_import_docx(path.c_str(), &out, &error), KSTV_OK) << error.message;
        Tree tree(out);
        EXPECT_EQ(kstv_doctree_block_count(tree), 0);
    }
}
