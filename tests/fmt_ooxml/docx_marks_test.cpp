// Bookmarks, links to them, page borders, watermarks and resolved comments: read from the XML as
// other programs write it (well or badly), and written so that they read back the same.
#include <gtest/gtest.h>

#include <set>

#include "docx_fixture.hpp"

using namespace kstv::test;

namespace {

// The tree's bookmarks as "name p:o-p:o", joined by spaces.
std::string bookmarks_of(const kstv_doctree* tree) {
    // The tests compare this text whole, so it shows order, duplicates and positions at once. A
    // bookmark that cannot be fetched is left out, which then shows as a missing entry.
    std::string out;
    for (int32_t i = 0; i < kstv_doctree_bookmark_count(tree); ++i) {
        kstv_doctree_bookmark b{};
        if (kstv_doctree_bookmark_at(tree, i, &b) != KSTV_OK) continue;
        if (!out.empty()) out += ' ';
        // The name is taken by its length. An empty name leaves the entry starting with a space,
        // as in " 0:1-0:2".
        out += std::string(b.name, b.name_len) + " " + std::to_string(b.paragraph) + ":" + std::to_string(b.offset) + "-" +
               std::to_string(b.end_paragraph) + ":" + std::to_string(b.end_offset);
    }
    return out;
}

// The name goes into the attribute as it is, so it must already be valid there. The id is what
// ties a start to its end; the name plays no part in that.
std::string mark_start(int id, const std::string& name) {
    return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>";
}
std::string mark_end(int id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }

// "?" stands for a failed call, so that it cannot be confused with an empty watermark. The length
// goes in as the buffer's size and comes back as the text's; the min keeps the string within the
// buffer if the text is longer than that.
std::string watermark_of(const kstv_doctree* tree) {
    char text[64] = {};
    size_t length = sizeof text;
    if (kstv_doctree_watermark(tree, text, &length, nullptr) != KSTV_OK) return "?";
    return std::string(text, std::min(length, sizeof text));
}

// The search moves on by one character after each hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int32_t occurrences(const std::string& text, const std::string& what) {
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Where each bookmark starts and ends, for the places files put them and the faults they have.
TEST(DocxMarks, BookmarksAsRead) {
    // The expected text has the form bookmarks_of gives. In the first case "Alpha " is six
    // characters long, so the mark before "beta" lies at 0:6 and the one after it at 0:10.
    struct Case {
        const char* what;
        std::string body;
        std::string bookmarks;
    };
    // A mark between paragraphs belongs to the start of the next one: with "ab" before it, "next"
    // starts at 1:0, and its end after "cd" gives 2:0. With no paragraph following, it falls back
    // to the end of the last, 0:2. Text in a table cell is not among the tree's paragraphs, so a
    // mark there moves to 1:0, after the table. An end with no open start is ignored, and a start
    // that is never closed becomes an empty bookmark.
    const Case cases[] = {
        {"a word", para(run("Alpha ") + mark_start(0, "w") + run("beta") + mark_end(0) + run(" gamma")), "w 0:6-0:10"},
        {"a whole paragraph", para(mark_start(3, "all") + run("one") + run("two") + mark_end(3)), "all 0:0-0:6"},
        {"an empty place", para(run("Back") + mark_start(0, "_GoBack") + mark_end(0) + run(" here")), "_GoBack 0:4-0:4"},
        {"over two paragraphs", para(run("ab") + mark_start(1, "_Toc1")) + para(run("cd") + mark_end(1)), "_Toc1 0:2-1:2"},
        {"inside a link and an insertion",
         para("<w:hyperlink w:anchor=\"x\">" + run("ab") + mark_start(0, "in") + "<w:ins>" + run("c") + mark_end(0) + "</w:ins></w:hyperlink>"),
         "in 0:2-0:3"},
        {"between paragraphs", para(run("ab")) + mark_start(2, "next") + para(run("cd")) + mark_end(2) + para(run("ef")),
         "next 1:0-2:0"},
        {"after the last paragraph", para(run("ab")) + mark_start(2, "tail") + mark_end(2), "tail 0:2-0:2"},
        {"in a table: where the paragraph after it begins",
         para(run("ab")) + "<w:tbl><w:tr><w:tc>" + para(mark_start(5, "cell") + run("x") + mark_end(5)) + "</w:tc></w:tr></w:tbl>" +
             para(run("cd")),
         "cell 1:0-1:0"},
        {"an end without a start", para(run("ab") + mark_end(7) + run("c")), ""},
        {"a start without an end", para(run("ab") + mark_start(7, "open") + run("c")), "open 0:2-0:2"},
        {"an end before its start",
         para(run("ab") + mark_end(4) + run("c") + mark_start(4, "late") + run("d") + mark_end(4)), "late 0:3-0:4"},
        {"an id used again while open: the first ends where it began",
         para(mark_start(1, "first") + run("ab") + mark_start(1, "second") + run("cd") + mark_end(1)), "first 0:0-0:0 second 0:2-0:4"},
        {"a name used twice", para(mark_start(1, "same") + run("ab") + mark_end(1) + mark_start(2, "same") + run("c") + mark_end(2)),
         "same 0:0-0:2 same 0:2-0:3"},
        {"no id, no name", para(run("a") + "<w:bookmarkStart/>" + run("b") + "<w:bookmarkEnd/>"), " 0:1-0:2"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, c.body);
        // The tree is dereferenced on the next line, so a failed import has to stop the test here.
        ASSERT_TRUE(imported.tree) << c.what;
        EXPECT_EQ(bookmarks_of(*imported.tree), c.bookmarks) << c.what;
    }
    // A paragraph holding only a picture makes no paragraph: its bookmark marks the next one's start.
    std::string picture = picture_para("rP", 9525, 9525);
    // The marks go right behind the opening tag, inside the picture's paragraph. This relies on
    // picture_para beginning with exactly "<w:p>".
    picture.insert(std::string("<w:p>").size(), mark_start(0, "pic") + mark_end(0));
    TempDir dir;
    const Imported imported = import_body(dir, para(run("ab")) + picture + para(run("cd")),
                                          {{"word/_rels/document.xml.rels", document_rels({{"rP", "media/a.png"}})},
                                           {"word/media/a.png", png_bytes()}});
    ASSERT_TRUE(imported.tree);
    // Three paragraph elements go in and two come out, so "cd" has index 1 and the picture's
    // bookmark is expected at 1:0.
    EXPECT_EQ(kstv_doctree_paragraph_count(*imported.tree), 2);
    EXPECT_EQ(bookmarks_of(*imported.tree), "pic 1:0-1:0");
}

// The export writes what the tree holds: bookmarks with ids of their own, links to them, the
// page border, the watermark in the last section's header and the comments' resolved state; the
// import reads it all back.
TEST(DocxMarks, WrittenAndReadBack) {
    // The lengths matter for the positions below: 10 and 6 characters, and 10 again for the third
    // paragraph once " link" follows "third".
    Tree tree;
    for (const char* text : {"Alpha beta", "second", "third"}) {
        const int32_t p = kstv_doctree_add_paragraph(tree, 0);
        kstv_doctree_add_run(tree, p, text, -1, 0, nullptr);
    }
    kstv_doctree_add_run(tree, 2, " link", -1, 0, nullptr);
    // The leading # makes this a link within the document. It is written as an anchor without the
    // #, not as an address, and its markup characters must be escaped there.
    kstv_doctree_set_run_href(tree, 2, 1, "#beta <&>", -1);
    const std::string beta = "beta <&>";
    // Each entry gives the name and its length in bytes, then paragraph and offset of the start
    // and of the end. They are deliberately not in order of position, and one name occurs twice.
    // Position 9:2 lies beyond the three paragraphs and is expected back as 2:10; "reversed" runs
    // from 1:5 to 1:2 and is expected back as 1:5-1:5.
    const kstv_doctree_bookmark bookmarks[] = {
        {beta.data(), beta.size(), 0, 6, 0, 10},
        {"_GoBack", 7, 1, 3, 1, 3},
        {"span", 4, 0, 0, 2, 5},
        {"same", 4, 1, 0, 1, 6},
        {"same", 4, 2, 0, 2, 0},
        {"past the end", 12, 9, 2, 9, 9},   // lands at the end of the last paragraph
        {"reversed", 8, 1, 5, 1, 2},        // ends where it starts
    };
    // Positions that are out of range or reversed are accepted too; they are corrected and not
    // refused.
    for (const kstv_doctree_bookmark& b : bookmarks) ASSERT_GE(kstv_doctree_add_bookmark(tree, &b), 0);
    kstv_doctree_section section{};
    // The zeroes from the initialiser would be indexes, so the slots are set to -1. With no header
    // of its own in the section, the header part looked for below has to be made for the
    // watermark.
    for (int i = 0; i < 3; ++i) section.headers[i] = section.footers[i] = -1;
    section.page_width = 12240;
    section.page_height = 15840;
    ASSERT_EQ(kstv_doctree_add_section(tree, &section), 0);
    // All four sides are on, since 15 sets four bits. The width of 24 eighths of a point is 3
    // points. With no XML given, the element has to be built from these fields, and the opaque
    // 0xFF336699 is written as 336699.
    const kstv_doctree_page_border border{15, KSTV_BORDER_LINE_SINGLE, 24, 0xFF336699u, 24, 1, 1, nullptr, 0};
    ASSERT_EQ(kstv_doctree_set_section_page_border(tree, 0, &border), KSTV_OK);
    ASSERT_EQ(kstv_doctree_set_watermark(tree, "DRAFT & \"x\"", -1), KSTV_OK);
    // The line break makes the first comment two paragraphs in the file, which is needed to see
    // which of them carries the id.
    const std::string first = "first\nof two lines", second = "second";
    // The last field is the resolved state, 0 here and 1 for the next comment. The four numbers
    // before it are the commented range, here "Alpha" at 0:0 to 0:5.
    kstv_doctree_comment open{"Ana", 3, nullptr, 0, nullptr, 0, first.data(), first.size(), 0, 0, 0, 5, 0};
    kstv_doctree_comment done{"Luis", 4, nullptr, 0, nullptr, 0, second.data(), second.size(), 1, 0, 1, 6, 1};
    kstv_doctree_add_comment(tree, &open);
    kstv_doctree_add_comment(tree, &done);

    TempDir dir;
    const std::string path = (dir / "marks.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx_v4(tree, path.c_str(), nullptr, 0, nullptr, nullptr, 0, nullptr), KSTV_OK);
    const std::string document = entry_text(path, "word/document.xml");
    // These are the parts that receive the names and texts with markup characters, so a missed
    // escape shows up here as XML that does not parse.
    for (const std::string& part : {document, entry_text(path, "word/header1.xml"), entry_text(path, "word/comments.xml"),
                                    entry_text(path, "word/commentsExtended.xml")}) {
        std::string why;
        EXPECT_TRUE(xmllint_accepts(dir.str(), part, &why)) << why << part;
    }
    // Every bookmark has its own id, and each start its end.
    std::set<std::string> ids;
    // 23 is the length of the searched text, so the id runs from there to the next quote. The set
    // drops repeats, and its size matches the seven bookmarks only if no two share an id. The two
    // called "same" show why this is needed: readers pair starts and ends by id.
    for (size_t at = document.find("<w:bookmarkStart w:id=\""); at != std::string::npos;
         at = document.find("<w:bookmarkStart w:id=\"", at + 1))
        ids.insert(document.substr(at + 23, document.find('"', at + 23) - at - 23));
    EXPECT_EQ(ids.size(), std::size(bookmarks));
    EXPECT_EQ(occurrences(document, "<w:bookmarkEnd "), static_cast<int32_t>(std::size(bookmarks)));
    EXPECT_NE(document.find("<w:hyperlink w:anchor=\"beta &lt;&amp;&gt;\">"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"single\" w:sz=\"24\" w:space=\"24\" "
                            "w:color=\"336699\"/>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<w:headerReference w:type=\"default\""), std::string::npos);
    EXPECT_NE(entry_text(path, "word/header1.xml").find("string=\"DRAFT &amp; &quot;x&quot;\""), std::string::npos);
    const std::string extended = entry_text(path, "word/commentsExtended.xml");
    // The first comment has two paragraphs but one entry. Ids count up from 1 and are written as
    // eight digits.
    EXPECT_NE(extended.find("<w15:commentEx w15:paraId=\"00000001\" w15:done=\"0\"/>"), std::string::npos) << extended;
    EXPECT_NE(extended.find("<w15:commentEx w15:paraId=\"00000002\" w15:done=\"1\"/>"), std::string::npos) << extended;
    // The id stands on the comment's last paragraph.
    const std::string comments = entry_text(path, "word/comments.xml");
    EXPECT_LT(comments.find("first"), comments.find("<w:p w14:paraId=\"00000001\">")) << comments;
    // The part must be declared in the content types and also be linked from the document's
    // relationships, as a reader finds it through those.
    EXPECT_NE(entry_text(path, "[Content_Types].xml").find("/word/commentsExtended.xml"), std::string::npos);
    EXPECT_NE(entry_text(path, "word/_rels/document.xml.rels").find("relationships/commentsExtended\" Target=\"commentsExtended.xml\""),
              std::string::npos);

    const Imported back = import_with_callbacks(path);
    // The list expected next is sorted by start, unlike the order in which the bookmarks were
    // added: "span" at 0:0 moves ahead of "beta <&>" at 0:6, and the two called "same" are
    // separated by those starting at 1:3 and 1:5.
    ASSERT_TRUE(back.tree);
    // Read back in the order they start.
    EXPECT_EQ(bookmarks_of(*back.tree),
              "span 0:0-2:5 beta <&> 0:6-0:10 same 1:0-1:6 _GoBack 1:3-1:3 reversed 1:5-1:5 same 2:0-2:0 "
              "past the end 2:10-2:10");
    EXPECT_EQ(run_href_of(*back.tree, 2, 1), "#beta <&>");
    EXPECT_EQ(watermark_of(*back.tree), "DRAFT & \"x\"");
    kstv_doctree_page_border read{};
    // The border is read from the last section, so the check does not depend on how many sections
    // the import makes.
    ASSERT_EQ(kstv_doctree_section_page_border(*back.tree, kstv_doctree_section_count(*back.tree) - 1, &read), KSTV_OK);
    EXPECT_EQ(read.sides, 15);
    EXPECT_EQ(read.line, KSTV_BORDER_LINE_SINGLE);
    EXPECT_EQ(read.width_eighths, 24);
    EXPECT_EQ(read.color, 0xFF336699u);
    EXPECT_EQ(read.space, 24);
    EXPECT_EQ(read.from_edge, 1);
    EXPECT_EQ(read.uniform, 1);
    ASSERT_EQ(kstv_doctree_comment_count(*back.tree), 2);
    kstv_doctree_comment c{};
    kstv_doctree_comment_at(*back.tree, 0, &c);
    EXPECT_EQ(c.resolved, 0);
    kstv_doctree_comment_at(*back.tree, 1, &c);
    EXPECT_EQ(c.resolved, 1);
}

// A page border as files hold it: the fields tell the first side's line; the element comes back
// as it was, unless it names a picture of the package.
TEST(DocxMarks, PageBordersAsRead) {
    // The expected border leaves its XML fields empty. Whether the original element comes back is
    // told by the last field and compared with the input itself.
    struct Case {
        const char* what;
        std::string borders;
        kstv_doctree_page_border expected;
        bool kept;
    };
    // Sides are bits: top is 1 and bottom 4, so the second case gives 5, its left side being
    // "none". The first case is not uniform, because the spaces are 1 and 4; the fields take the
    // top's 1. An "auto" or unreadable colour gives 0. Numbers out of range are clamped: the
    // negative width to 0, the huge space to INT32_MAX. An unknown line name becomes the "other"
    // kind.
    const Case cases[] = {
        {"four equal sides from the text",
         "<w:pgBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/><w:left w:val=\"single\" "
         "w:sz=\"4\" w:space=\"4\" w:color=\"auto\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/>"
         "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"auto\"/></w:pgBorders>",
         {15, KSTV_BORDER_LINE_SINGLE, 4, 0, 1, 0, 0, nullptr, 0}, true},
        {"top and bottom double, from the page",
         "<w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"double\" w:sz=\"12\" w:space=\"24\" w:color=\"FF0000\"/>"
         "<w:left w:val=\"none\"/><w:bottom w:val=\"double\" w:sz=\"12\" w:space=\"24\" w:color=\"FF0000\"/></w:pgBorders>",
         {5, KSTV_BORDER_LINE_DOUBLE, 12, 0xFFFF0000u, 24, 1, 1, nullptr, 0}, true},
        {"a picture border and hostile numbers",
         "<w:pgBorders><w:top w:val=\"apples\" w:sz=\"-99999999999\" w:space=\"99999999999\" w:color=\"zz\"/></w:pgBorders>",
         {1, KSTV_BORDER_LINE_OTHER, 0, 0, INT32_MAX, 0, 1, nullptr, 0}, true},
        {"a side naming a part", "<w:pgBorders><w:top w:val=\"single\" w:sz=\"8\" r:id=\"rArt\"/></w:pgBorders>",
         {1, KSTV_BORDER_LINE_SINGLE, 8, 0, 0, 0, 1, nullptr, 0}, false},
        {"no side", "<w:pgBorders/>", {0, 0, 0, 0, 0, 0, 1, nullptr, 0}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(dir, para(run("x")) + "<w:sectPr>" + c.borders + "</w:sectPr>");
        ASSERT_TRUE(imported.tree) << c.what;
        kstv_doctree_page_border b{};
        ASSERT_EQ(kstv_doctree_section_page_border(*imported.tree, 0, &b), KSTV_OK) << c.what;
        EXPECT_EQ(b.sides, c.expected.sides) << c.what;
        EXPECT_EQ(b.line, c.expected.line) << c.what;
        EXPECT_EQ(b.width_eighths, c.expected.width_eighths) << c.what;
        EXPECT_EQ(b.color, c.expected.color) << c.what;
        EXPECT_EQ(b.space, c.expected.space) << c.what;
        EXPECT_EQ(b.from_edge, c.expected.from_edge) << c.what;
        EXPECT_EQ(b.uniform, c.expected.uniform) << c.what;
        // An element that names a picture by relationship id is not kept, since the id means
        // something only within the package it came from. The fields are filled in all the same.
        EXPECT_EQ(std::string(b.xml, b.xml_len), c.kept ? c.borders : "") << c.what;
        // Written back, the section holds the element as read (or one built from the fields).
        const std::string saved = (dir / "saved.docx").string();
        // The tree just imported is exported with no changes, which shows what the border's stored
        // XML is for.
        ASSERT_EQ(kstv_ooxml_export_docx_v4(*imported.tree, saved.c_str(), nullptr, 0, nullptr, nullptr, 0, nullptr), KSTV_OK);
        const std::string document = entry_text(saved, "word/document.xml");
        // A kept element must appear in the new document character for character, details the
        // fields cannot hold included, such as the "apples" line. The one not kept is rebuilt from
        // its fields, with the width 8 and without the picture.
        if (c.kept) EXPECT_NE(document.find(c.borders), std::string::npos) << c.what << document;
        else EXPECT_NE(document.find("<w:pgBorders><w:top w:val=\"single\" w:sz=\"8\""), std::string::npos) << document;
        std::string why;
        EXPECT_TRUE(xmllint_accepts(dir.str(), document, &why)) << c.what << why;
    }
}

namespace {

// The prefixes for drawing shapes and relationships are declared on the root, because the content
// put inside uses them and would not parse otherwise.
std::string marks_header(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
           "\" xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">" + inner +
           "</w:hdr>";
}

// The shape's id is what varies between the cases: one starting with PowerPlusWaterMarkObject is
// taken for a watermark, another one for ordinary word art. The text is inserted unescaped.
std::string text_watermark(const std::string& id, const std::string& text) {
    return "<w:r><w:pict><v:shape id=\"" + id + "\" type=\"#_x0000_t136\"><v:textpath string=\"" + text +
           "\"/></v:shape></w:pict></w:r>";
}

}  // namespace

// A watermark is a header's shape; only a text one becomes the tree's watermark, and writing it
// back keeps the header's own content, replacing the shape only when the text changed.
TEST(DocxMarks, WatermarksInHeaders) {
    // The last field is the count the tree reports for watermarks it found but could not hold.
    struct Case {
        const char* what;
        std::string header;
        std::string watermark;
        int32_t unkept;
    };
    // A picture watermark and a text path without a string are both known by their ids but have no
    // text to give, so the watermark stays empty and the count is 1. Word art with an ordinary id
    // gives no text either, but is not counted, as it was no watermark. The content control case
    // shows that the search goes into nested content.
    const Case cases[] = {
        {"Word's text watermark beside the header's text",
         para(run("Head") + text_watermark("PowerPlusWaterMarkObject357831064", "CONFIDENTIAL")), "CONFIDENTIAL", 0},
        {"inside a content control",
         "<w:sdt><w:sdtContent>" + para(text_watermark("PowerPlusWaterMarkObject1", "DRAFT")) + "</w:sdtContent></w:sdt>",
         "DRAFT", 0},
        {"a picture watermark", para("<w:r><w:pict><v:shape id=\"WordPictureWatermark1\"><v:imagedata r:id=\"rI\"/></v:shape></w:pict></w:r>"),
         "", 1},
        {"word art that is no watermark", para(text_watermark("_x0000_s1026", "Art")), "", 0},
        {"a text path without its text", para("<w:r><w:pict><v:shape id=\"PowerPlusWaterMarkObject2\"><v:textpath/></v:shape></w:pict></w:r>"),
         "", 1},
    };
    const std::string rels = document_rels({{"rH", "header1.xml"}});
    for (const Case& c : cases) {
        TempDir dir;
        const Imported imported = import_body(
            dir, para(run("body")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>",
            {{"word/_rels/document.xml.rels", rels}, {"word/header1.xml", marks_header(c.header)}});
        ASSERT_TRUE(imported.tree) << c.what;
        EXPECT_EQ(watermark_of(*imported.tree), c.watermark) << c.what;
        EXPECT_EQ(kstv_doctree_unkept(*imported.tree, KSTV_UNKEPT_WATERMARK), c.unkept) << c.what;
        // Saved unchanged, the header is as it was.
        const std::string same = (dir / "same.docx").string();
        ASSERT_EQ(kstv_ooxml_export_docx_v4(*imported.tree, same.c_str(), nullptr, 0, nullptr, nullptr, 0, nullptr), KSTV_OK);
        // Compared as a whole, so even a shape the tree could not hold, such as the picture
        // watermark, must survive an unchanged save.
        EXPECT_EQ(entry_text(same, "word/header1.xml"), marks_header(c.header)) << c.what;
    }
    // A new text: the old shape goes, the header's text stays, the new shape is read back.
    TempDir dir;
    const Imported imported = import_body(
        dir, para(run("body")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>",
        {{"word/_rels/document.xml.rels", rels},
         {"word/header1.xml", marks_header(para(run("Head") + text_watermark("PowerPlusWaterMarkObject9", "OLD")))}});
    ASSERT_TRUE(imported.tree);
    // Nothing but the text is changed in the tree; the header imported with it still contains the
    // shape that says OLD.
    kstv_doctree_set_watermark(*imported.tree, "NEW", -1);
    const std::string changed = (dir / "changed.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx_v4(*imported.tree, changed.c_str(), nullptr, 0, nullptr, nullptr, 0, nullptr), KSTV_OK);
    const std::string header = entry_text(changed, "word/header1.xml");
    EXPECT_EQ(header.find("OLD"), std::string::npos) << header;
    // Exactly one, because adding the new shape twice, or for each pass over the header, would
    // stack watermarks on the page.
    EXPECT_EQ(occurrences(header, "string=\"NEW\""), 1) << header;
    EXPECT_NE(header.find(">Head</w:t>"), std::string::npos) << header;
    std::string why;
    EXPECT_TRUE(xmllint_accepts(dir.str(), header, &why)) << why;
    // The shape written by the export must be recognised by the import, otherwise a later change
    // could not find it to replace it.
    const Imported back = import_with_callbacks(changed);
    ASSERT_TRUE(back.tree);
    EXPECT_EQ(watermark_of(*back.tree), "NEW");
    // Taken away, no shape is left.
    kstv_doctree_set_watermark(*back.tree, "", 0);
    const std::string removed = (dir / "removed.docx").string();
    ASSERT_EQ(kstv_ooxml_export_docx_v4(*back.tree, removed.c_str(), nullptr, 0, nullptr, nullptr, 0, nullptr), KSTV_OK);
    EXPECT_EQ(entry_text(removed, "word/header1.xml").find("v:shape"), std::string::npos);
}

// commentsExtended.xml marks comments resolved by their last paragraph's id; ids it does not
// know, a part that does not parse and a comment without an id leave the comments open.
TEST(DocxMarks, ResolvedCommentsAsRead) {
    // The first comment has two paragraphs, 1A and 2B, so its id is 2B. The second has 3C, and the
    // third has no id at all. The list of resolved states in each case follows this order.
    const std::string comments =
        "<?xml version=\"1.0\"?><w:comments xmlns:w=\"" + kW +
        "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
        "<w:comment w:id=\"0\" w:author=\"A\"><w:p w14:paraId=\"1A\"><w:r><w:t>x</w:t></w:r></w:p>"
        "<w:p w14:paraId=\"2B\"><w:r><w:t>y</w:t></w:r></w:p></w:comment>"
        "<w:comment w:id=\"1\" w:author=\"B\"><w:p w14:paraId=\"3C\"><w:r><w:t>z</w:t></w:r></w:p></w:comment>"
        "<w:comment w:id=\"2\" w:author=\"C\"><w:p><w:r><w:t>none</w:t></w:r></w:p></w:comment></w:comments>";
    const std::string ns = "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
    struct Case {
        const char* what;
        std::string extended;
        std::vector<int32_t> resolved;
    };
    // The entry without an id in the third case is there for the third comment, which has none
    // either: two missing ids must not count as a match, so its state stays 0. In the same case
    // the unknown FFFF is passed over and 3C after it still takes effect.
    const Case cases[] = {
        {"the last paragraph's id", "<w15:commentsEx " + ns + "><w15:commentEx w15:paraId=\"2B\" w15:done=\"1\"/>"
                                    "<w15:commentEx w15:paraId=\"3C\" w15:done=\"0\"/></w15:commentsEx>", {1, 0, 0}},
        {"a first paragraph's id does not count", "<w15:commentsEx " + ns + "><w15:commentEx w15:paraId=\"1A\" w15:done=\"1\"/></w15:commentsEx>",
         {0, 0, 0}},
        {"unknown and empty ids", "<w15:commentsEx " + ns + "><w15:commentEx w15:paraId=\"FFFF\" w15:done=\"1\"/>"
                                  "<w15:commentEx w15:done=\"1\"/><w15:commentEx w15:paraId=\"3C\" w15:done=\"1\"/></w15:commentsEx>",
         {0, 1, 0}},
        {"a part that does not parse", "<w15:commentsEx " + ns + "><w15:commentEx", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The comments and their extension are separate parts, each reached through its own
        // relationship from the document. The default relationships would not name them, so the
        // case supplies its own.
        const std::string rels =
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
            "Target=\"comments.xml\"/><Relationship Id=\"rE\" "
            "Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" Target=\"commentsExtended.xml\"/>"
            "</Relationships>";
        const Imported imported =
            import_body(dir, para(run("text")), {{"word/_rels/document.xml.rels", rels}, {"word/comments.xml", comments},
                                                 {"word/commentsExtended.xml", c.extended}});
        ASSERT_TRUE(imported.tree) << c.what;
        // The count is settled first, as the loop reads three comments by index. It is also 3 when
        // the extension part is broken: that part adds a state to comments and does not decide
        // whether they exist.
        ASSERT_EQ(kstv_doctree_comment_count(*imported.tree), 3) << c.what;
        std::vector<int32_t> resolved;
        for (int32_t i = 0; i < 3; ++i) {
            kstv_doctree_comment comment{};
            kstv_doctree_comment_at(*imported.tree, i, &comment);
            resolved.push_back(comment.resolved);
        }
        EXPECT_EQ(resolved, c.resolved) << c.what;
        // The body must come through in each case, including the one whose extension part ends in
        // the middle of a tag.
        EXPECT_EQ(paragraph_text_of(*imported.tree, 0), "text") << c.what;
    }
}
