// Bookmarks, links to them, the page border, the watermark and resolved comments through a save:
// a file python3-docx wrote, opened and saved by Writer and read back by python3-docx and lxml;
// Writer's own document saved, checked the same way and opened again; and damaged files that
// still open with the rest of their content.
#include <gtest/gtest.h>

#include "documents_support.hpp"
#include "fmt_edit.hpp"
#include "save_warnings.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

std::vector<std::string> checked(const std::string& args) { return checker_cases("check_docx_marks.py", args); }

TEST(DocxMarksRoundTrip, AnotherProgramsBookmarksLinkAndBorderSurvive) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "marks.docx").string(), saved = (dir / "saved.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + documents_script("make_docx_marks.py") + "' '" + original + "'").c_str()), 0);
    BareEditor bare;
    TextEditor& e = bare.editor;
    ASSERT_TRUE(load_docx(e, original));
    // The editor holds them as the file has them: nothing of it is named as left out.
    EXPECT_EQ(e.bookmarks, (std::vector<TextEditor::Bookmark>{{"word", 0, 6, 0, 10},
                                                              {"whole", 1, 0, 1, 21},
                                                              {"_GoBack", 2, 4, 2, 4},
                                                              {"_Toc123", 3, 8, 4, 4}}));
    EXPECT_EQ(e.char_fmt_at(5, 4).link.str(), "#word");
    EXPECT_TRUE(e.page_border);
    EXPECT_EQ(e.page_border_color, 0xFFC00000u);
    EXPECT_FLOAT_EQ(e.page_border_width, 1.5f);
    EXPECT_TRUE(dropped_on_save(e).empty()) << ::testing::PrintToString(dropped_on_save(e));
    ASSERT_TRUE(export_docx(e, saved));
    expect_all_ok(checked("file '" + saved + "' '" + original + "'"), 5);
    // Edited before the save, the bookmarks move with the text and the file keeps what they mark.
    e.do_insert(0, 0, "New ", 4);
    e.do_split(1, 6);
    ASSERT_TRUE(export_docx(e, saved));
    BareEditor again;
    ASSERT_TRUE(load_docx(again.editor, saved));
    EXPECT_EQ(again.editor.bookmarks, e.bookmarks);
    EXPECT_EQ(again.editor.bookmarks[1], (TextEditor::Bookmark{"whole", 1, 0, 2, 15}));
}

// Writer's own document: a bookmark over a word, one over two paragraphs, a link to the first,
// a watermark, a page border and a resolved comment; saved, checked and opened again.
TEST(DocxMarksRoundTrip, WritersOwnMarksSurviveAndComeBack) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string saved = (dir / "own.docx").string();
    BareEditor bare;
    TextEditor& e = bare.editor;
    e.insert_text("Intro text here\nSee go");
    edit_fmts(e, 1, 4, 6, [](TextEditor::CharFmt& f) { f.link = "#intro"; });
    e.bookmarks = {{"intro", 0, 0, 0, 5}, {"span", 0, 6, 1, 3}};
    e.watermark = "DRAFT";
    e.page_border = true;
    e.page_border_color = 0xFF336699u;
    e.page_border_width = 3.0f;
    e.comments.push_back({0, "Ana", "open one", false, {}, {}});
    e.comments.push_back({1, "Luis", "done one", true, {}, {}});
    EXPECT_TRUE(dropped_on_save(e).empty()) << ::testing::PrintToString(dropped_on_save(e));
    ASSERT_TRUE(export_docx(e, saved));
    expect_all_ok(checked("own '" + saved + "'"), 7);

    BareEditor back;
    TextEditor& b = back.editor;
    ASSERT_TRUE(load_docx(b, saved));
    EXPECT_EQ(b.bookmarks, e.bookmarks);
    EXPECT_EQ(b.char_fmt_at(1, 4).link.str(), "#intro");
    EXPECT_EQ(b.watermark, "DRAFT");
    EXPECT_TRUE(b.page_border);
    EXPECT_EQ(b.page_border_color, 0xFF336699u);
    EXPECT_FLOAT_EQ(b.page_border_width, 3.0f);
    ASSERT_EQ(b.comments.size(), 2u);
    EXPECT_FALSE(b.comments[0].resolved);
    EXPECT_TRUE(b.comments[1].resolved);
    EXPECT_EQ(b.setup.header_text, "");  // the watermark's header has no text of its own
    EXPECT_FALSE(b.setup.header_footer);

    // Saved again unchanged, then with the watermark and the border taken away.
    const std::string twice = (dir / "twice.docx").string();
    ASSERT_TRUE(export_docx(b, twice));
    expect_all_ok(checked("own '" + twice + "'"), 7);
    b.watermark.clear();
    b.page_border = false;
    ASSERT_TRUE(export_docx(b, twice));
    BareEditor plain;
    ASSERT_TRUE(load_docx(plain.editor, twice));
    EXPECT_EQ(plain.editor.watermark, "");
    EXPECT_FALSE(plain.editor.page_border);
    EXPECT_EQ(plain.editor.bookmarks, e.bookmarks);
}

// Damaged marks: the document opens with its text, and what makes sense of the marks is kept.
TEST(DocxMarksRoundTrip, DamagedMarksOpenWithTheRestIntact) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const auto document = [&](const std::string& body) {
        return "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + w + "\"><w:body>" + body + "</w:body></w:document>";
    };
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"c\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
        "Target=\"comments.xml\"/><Relationship Id=\"e\" "
        "Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" Target=\"commentsExtended.xml\"/>"
        "</Relationships>";
    const std::string comments = "<?xml version=\"1.0\"?><w:comments xmlns:w=\"" + w +
                                 "\"><w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:comment>"
                                 "</w:comments>";
    const std::string extended =
        "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"><w15:commentEx "
        "w15:paraId=\"DEADBEEF\" w15:done=\"1\"/><w15:commentEx w15:paraId=\"\" w15:done=\"1\"/></w15:commentsEx>";
    const std::string body =
        "<w:p><w:bookmarkEnd w:id=\"5\"/><w:r><w:t>one</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"dup\"/>"
        "<w:bookmarkStart w:id=\"1\" w:name=\"dup\"/><w:commentRangeStart w:id=\"0\"/></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>two</w:t></w:r><w:bookmarkStart w:id=\"9\" w:name=\"never closed\"/>"
        "<w:commentRangeEnd w:id=\"0\"/></w:p>"
        "<w:sectPr><w:pgBorders><w:top w:val=\"single\" w:sz=\"999999999999\" w:color=\"12345\"/>"
        "<w:left w:val=\"wave\"/></w:pgBorders></w:sectPr>";
    kstv::test::TempDir dir;
    const std::string path = (dir / "damaged.docx").string();
    ASSERT_TRUE(write_zip(path, {{"word/document.xml", document(body)},
                                 {"word/_rels/document.xml.rels", rels},
                                 {"word/comments.xml", comments},
                                 {"word/commentsExtended.xml", extended}}));
    BareEditor bare;
    TextEditor& e = bare.editor;
    ASSERT_TRUE(load_docx(e, path));
    EXPECT_EQ(bare.paragraphs(), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(e.tables.size(), 1u);
    EXPECT_EQ(e.tables[0].cells[0], "cell");
    EXPECT_EQ(e.bookmarks, (std::vector<TextEditor::Bookmark>{
                               {"dup", 0, 3, 0, 3}, {"dup", 0, 3, 1, 0}, {"never closed", 1, 3, 1, 3}}));
    ASSERT_EQ(e.comments.size(), 1u);
    EXPECT_FALSE(e.comments[0].resolved);
    EXPECT_TRUE(e.page_border);
    EXPECT_FLOAT_EQ(e.page_border_width, 12.0f);
    // Saved and opened again, all of it is still there.
    const std::string saved = (dir / "saved.docx").string();
    ASSERT_TRUE(export_docx(e, saved));
    BareEditor back;
    ASSERT_TRUE(load_docx(back.editor, saved));
    EXPECT_EQ(back.paragraphs(), bare.paragraphs());
    EXPECT_EQ(back.editor.bookmarks, e.bookmarks);
    EXPECT_TRUE(back.editor.page_border);
}

}  // namespace
}  // namespace kestova::writer::test
