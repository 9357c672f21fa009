// .docx files made to hurt the editor's reading of their structure, opened, saved and opened
// again: spans far past the grid, merges that continue nothing, lists and notes the file does not
// define, ten thousand insertions inside each other, page sizes no page has, comments and headers
// pointing at nothing. Each opens, keeps its text, and reads what is missing as absent.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "documents_support.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

// The helpers below write w: names without declaring the prefix, so their output parses only
// inside a root element that binds w to this address, as write_package and the tests' own
// footnotes and header parts do.
const char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Used in two ways: as the namespace bound to r in document.xml, and as the stem of a relationship
// type, so the type "header" becomes this address followed by "/header".
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The text goes in unescaped, so callers must pass none with & or < in it. The preserve attribute
// keeps spaces at either end of the text.
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// ppr holds the children of w:pPr, not the element itself. It is written ahead of inner because
// the format wants the properties first in a paragraph.
std::string para(const std::string& inner, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + inner + "</w:p>";
}
// The text is wrapped in a paragraph because a table cell must hold at least one; tcpr takes the
// children of w:tcPr, such as a span or a merge.
std::string cell(const std::string& text, const std::string& tcpr = "") {
    return "<w:tc>" + (tcpr.empty() ? "" : "<w:tcPr>" + tcpr + "</w:tcPr>") + para(run(text)) + "</w:tc>";
}
// Loops build the nesting, so the depth costs string length and no call stack here; only the
// reader under test has to cope with it.
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += inside;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

// A package of the body and the given parts of word/ (name, relationship type, bytes); the
// relationships are rId1 ... in order.
bool write_package(const std::string& path, const std::string& body,
                   const std::vector<std::tuple<std::string, std::string, std::string>>& parts = {}) {
    std::string rels = std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/") +
                       "package/2006/relationships\">";
    std::vector<std::pair<std::string, std::string>> entries;
    int id = 1;
    for (const auto& [name, type, bytes] : parts) {
        // Numbering starts at rId1 in the order of parts, so a body can name a part before the
        // package exists. With one part, rId1 resolves and rId77 does not.
        rels += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + name +
                "\"/>";
        entries.emplace_back("word/" + name, bytes);
    }
    rels += "</Relationships>";
    // Only document.xml gets a type of its own. The parts a test adds fall under the plain xml
    // default, so what they are is told by their relationship type alone.
    entries.emplace_back("[Content_Types].xml",
                         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                         "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
                         "PartName=\"/word/document.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    entries.emplace_back("_rels/.rels",
                         std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/") +
                             "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                             "/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    entries.emplace_back("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW +
                                                  "\" xmlns:r=\"" + kRel + "\"><w:body>" + body + "</w:body></w:document>");
    // Written even when no parts are given; the list of relationships is then empty.
    entries.emplace_back("word/_rels/document.xml.rels", rels);
    return write_zip(path, entries);
}

// Every span of every table stays inside its grid.
void expect_spans_inside(const TextEditor& e) {
    for (const TextEditor::Table& t : e.tables) {
        // The size is checked first because the loops ask for each row and column. A failed ASSERT
        // leaves this helper only, and the calling check carries on.
        ASSERT_EQ(t.cells.size(), static_cast<size_t>(t.rows) * static_cast<size_t>(t.cols));
        for (int32_t r = 0; r < t.rows; ++r)
            for (int32_t c = 0; c < t.cols; ++c) {
                // Zero is accepted as a span; a negative one is not.
                EXPECT_GE(t.col_span(r, c), 0);
                // In a grid of two columns a cell at column 0 may span 2 and a cell at column 1 at
                // most 1.
                EXPECT_LE(c + t.col_span(r, c), t.cols) << r << "," << c;
                EXPECT_LE(r + t.row_span(r, c), t.rows) << r << "," << c;
            }
    }
}

// Opened, saved and opened again; the second open reads what the first did.
void open_save_open(const std::string& path, const std::function<void(const TextEditor&)>& check) {
    BareEditor first;
    ASSERT_TRUE(load_docx(first.editor, path));
    // The same check runs on the damaged file and on the saved one, so what it expects must hold
    // for both. An ASSERT that fails inside it ends the check, not the save and second open that
    // follow.
    check(first.editor);
    const std::string saved = path + ".saved.docx";
    ASSERT_TRUE(export_docx(first.editor, saved));
    BareEditor second;
    ASSERT_TRUE(load_docx(second.editor, saved));
    check(second.editor);
    // Catches text lost or changed by the save in paragraphs the check does not mention.
    EXPECT_EQ(texts_of(second.editor), texts_of(first.editor));
}

TEST(DocxHostileOpen, SpansPastTheGridAndMergesOfNothing) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "spans.docx").string();
    // Two grid columns against a span of 100000 with another cell after it, a vMerge without a
    // value (which means continue) under a cell that starts no merge, a negative span, the largest
    // 32-bit int, to which nothing can be added without overflow, and a row told to skip 99999
    // columns.
    const std::string table =
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr>" + cell("wide", "<w:gridSpan w:val=\"100000\"/>") + cell("spill") + "</w:tr>"
        "<w:tr>" + cell("orphan", "<w:vMerge/>") + cell("b", "<w:gridSpan w:val=\"-7\"/><w:vMerge w:val=\"restart\"/>") +
        "</w:tr><w:tr>" + cell("c", "<w:gridSpan w:val=\"2147483647\"/>") + "</w:tr>"
        "<w:tr><w:trPr><w:gridBefore w:val=\"99999\"/></w:trPr>" + cell("late") + "</w:tr></w:tbl>";
    ASSERT_TRUE(write_package(path, para(run("before")) + table + para(run("after"))));
    open_save_open(path, [](const TextEditor& e) {
        ASSERT_EQ(e.tables.size(), 1u);
        const TextEditor::Table& t = e.tables[0];
        EXPECT_EQ(t.cols, 2);
        EXPECT_EQ(t.text(0, 0), "wide");
        // The span of 100000 starting at column 0 is cut to the 2 columns there are.
        EXPECT_EQ(t.col_span(0, 0), 2);
        EXPECT_EQ(t.text(1, 0), "orphan");
        // With no merge above to join, the cell stands as its own single row and keeps its text.
        EXPECT_EQ(t.row_span(1, 0), 1);
        expect_spans_inside(e);
    });
}

TEST(DocxHostileOpen, ListsAndNotesTheFileDoesNotDefine) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "absent.docx").string();
    const std::string footnotes = std::string("<?xml version=\"1.0\"?><w:footnotes xmlns:w=\"") + kW +
                                  "\"><w:footnote w:id=\"1\">" + para(run("kept note")) + "</w:footnote></w:footnotes>";
    // Numbering 77, the style, footnote 5, endnote 1 and comment 40 have no definition in the
    // package; footnote 1 has. Endnote 1 shares its number with that footnote, so a reader that
    // mixed the two kinds would count a note too many.
    const std::string body =
        para(run("listed"), "<w:numPr><w:ilvl w:val=\"-3\"/><w:numId w:val=\"77\"/></w:numPr>") +
        para(run("styled"), "<w:pStyle w:val=\"NoSuchStyle\"/>") +
        para(run("noted") + "<w:r><w:footnoteReference w:id=\"5\"/></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r>" +
             "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + run("!")) +
        para("<w:commentRangeStart w:id=\"40\"/>" + run("commented") + "<w:commentRangeEnd w:id=\"40\"/>" +
             "<w:r><w:commentReference w:id=\"40\"/></w:r>");
    ASSERT_TRUE(write_package(path, body, {{"footnotes.xml", "footnotes", footnotes}}));
    open_save_open(path, [](const TextEditor& e) {
        EXPECT_EQ(texts_of(e)[0], "listed");
        // The unknown list leaves a plain paragraph: neither its kind nor its number survives,
        // whatever the level of -3 says.
        EXPECT_EQ(e.para_fmts[0].list_kind, 0);
        EXPECT_EQ(e.para_fmts[0].num_id, 0);
        EXPECT_EQ(e.para_fmts[1].style, 0);
        // Only the start and the end are pinned, which leaves open what the note references put
        // between them.
        EXPECT_EQ(texts_of(e)[2].rfind("noted", 0), 0u);
        EXPECT_EQ(texts_of(e)[2].back(), '!');
        ASSERT_EQ(e.notes.size(), 1u);  // the one note that is there
        EXPECT_EQ(e.notes[0].text, "kept note");
        EXPECT_TRUE(e.comments.empty());
        EXPECT_EQ(texts_of(e)[3], "commented");
    });
}

TEST(DocxHostileOpen, TenThousandNestedInsertions) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "nested.docx").string();
    // Every level repeats the same id and author, so each pile of ten thousand should read as one
    // change: one insertion and one deletion.
    const std::string body = "<w:p>" + run("[") +
                             nested("<w:ins w:id=\"1\" w:author=\"A\">", "</w:ins>", 10000, run("inside")) +
                             nested("<w:del w:id=\"2\" w:author=\"B\">", "</w:del>", 10000,
                                    "<w:r><w:delText>gone</w:delText></w:r>") +
                             run("]") + "</w:p>";
    ASSERT_TRUE(write_package(path, body));
    open_save_open(path, [](const TextEditor& e) {
        // The inserted text counts as part of the paragraph, the deleted text does not.
        EXPECT_EQ(texts_of(e)[0], "[inside]");
        ASSERT_EQ(e.tracked_changes.size(), 2u);
        EXPECT_TRUE(e.tracked_changes[0].inserted);
        EXPECT_EQ(e.tracked_changes[0].text, "inside");
        EXPECT_EQ(e.tracked_changes[0].offset, 1);
        EXPECT_FALSE(e.tracked_changes[1].inserted);
        EXPECT_EQ(e.tracked_changes[1].text, "gone");
        // The bracket takes offset 0 and "inside" offsets 1 to 6, so the deletion sits at 7, just
        // before the closing bracket.
        EXPECT_EQ(e.tracked_changes[1].offset, 7);
    });
}

TEST(DocxHostileOpen, PagesAndStoriesPointingAtNothing) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "pages.docx").string();
    // The field in this header begins and has neither a separator nor an end.
    const std::string header = std::string("<?xml version=\"1.0\"?><w:hdr xmlns:w=\"") + kW + "\">" +
                               para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + run("no end")) + "</w:hdr>";
    // The w:sectPr inside the first paragraph closes the first section; the one at the end of the
    // body describes the last. The first points at a header that is not there, the second uses
    // rId1 for both its default and its first page.
    const std::string body =
        para(run("one"), "<w:sectPr><w:pgSz w:w=\"-5\" w:h=\"999999999\" w:orient=\"landscape\"/>"
                         "<w:pgMar w:top=\"-99999\" w:left=\"2147483647\"/><w:headerReference w:type=\"default\" "
                         "r:id=\"rId77\"/><w:type w:val=\"bogus\"/><w:cols w:num=\"-4\"/></w:sectPr>") +
        para(run("two")) +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/><w:headerReference w:type=\"first\" "
        "r:id=\"rId1\"/><w:pgSz w:w=\"0\" w:h=\"0\"/><w:titlePg/></w:sectPr>";
    ASSERT_TRUE(write_package(path, body, {{"header1.xml", "header", header}}));
    open_save_open(path, [](const TextEditor& e) {
        EXPECT_EQ(texts_of(e), (std::vector<std::string>{"one", "two"}));
        for (const TextEditor::PageSection& s : e.page_sections) {
            // A count of -4 columns has to come out as at least one, and the unknown break type as
            // one of the kinds 0 to 4.
            EXPECT_GE(s.columns, 1);
            EXPECT_GE(s.break_kind, 0);
            EXPECT_LE(s.break_kind, 4);
        }
        EXPECT_GE(e.page_width(), 96);
        int32_t w = 1, h = 1;
        // The bound is inclusive, so a list of n sections is asked for n + 1 sizes, the last index
        // being one past the list.
        for (int32_t s = 0; s <= static_cast<int32_t>(e.page_sections.size()); ++s) {
            e.section_page_size(s, &w, &h);
            EXPECT_GE(w, 1);
            EXPECT_GE(h, 1);
        }
    });
}

}  // namespace
}  // namespace kestova::writer::test
