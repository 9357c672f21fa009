// .docx save and open through the editor: what survives the round trip, what an independent
// reader (python3-docx) finds in a saved file, pictures encoded in memory, the text readers, the
// style import, and a package read only in part.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fmt_edit.hpp"
#include "documents_support.hpp"
#include "fmt_ooxml/xlsx_fixture.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_platform/folders.hpp"

namespace kestova::writer::test {
namespace {

using records::kBold;
using records::kItalic;

// A document with one of everything the exchange carries.
void build_sample(TextEditor& e) {
    // Seven line breaks make eight paragraphs, so the indices used below run from 0 ("Title text")
    // to 7 ("indented"). Adding or removing a line here shifts the expectations of the tests that
    // build on this sample.
    e.insert_text("Title text\nab\nHeading four\nHeading five\nHeading six\nnumbered\nlinked words\nindented");
    // The format arrays are indexed directly from here on, so both are brought level with the new
    // text first.
    e.sync_char_fmts();
    e.sync_para_fmts();
    auto& p = e.para_fmts;
    p[0].style = 1;
    p[0].align = 1;
    p[0].font_size = 18;
    // Bold goes on byte 0 of "ab" alone, which puts a run boundary inside a paragraph; a writer
    // that kept one format per paragraph would lose it.
    edit_fmt(e, 1, 0, [&](TextEditor::CharFmt& f) { f.flags = kBold; });
    // Styles 14, 15 and 16 are headings four, five and six. Their numbers don't follow on from
    // headings one to three, which are 1, 2 and 3.
    p[2].style = 14;
    p[2].page_break_before = true;
    p[3].style = 15;
    p[4].style = 16;
    // List kind 2 is the numbered one and 1 the bulleted one; the python3-docx test below sees
    // them as "decimal" and "bullet".
    p[5].list_kind = 2;
    // The range runs from 0 to the row's size, so the whole of "linked words" shares one format
    // and a check may look at whichever byte it likes.
    e.char_fmts[6].update(0, e.char_fmts[6].size(), [](TextEditor::CharFmt& f) {
        f.flags = kItalic;
        f.color = 0xFF336699;
        f.font_family = "Liberation Serif";
        f.link = "https://example.com/x";
    });
    p[7].indent_level = 2;
    // A negative first line hangs to the left of the paragraph's indent, so this also checks that
    // the sign survives.
    p[7].first_line = -18;
    p[7].space_after = 6;
    p[7].line_spacing = 1.5f;
    TextEditor::Table table;
    // The table hangs on a paragraph with more text after it. One at the end of the document comes
    // back with an extra empty paragraph, as the first window test shows, and the plain text
    // comparison in the round trip would then fail.
    table.anchor_para = 1;
    table.rows = 2;
    table.cols = 2;
    table.cells = {"A", "B", "C", "D"};
    e.tables.push_back(table);
    TextEditor::ImageObject image;
    image.anchor_para = 0;
    uint32_t* pixels = nullptr;
    // A 4 x 2 picture from the toolkit's own encoder and decoder.
    std::vector<uint32_t> source(8, 0xFF2040C0);
    // Index 3 is the last pixel of the first row, 4 pixels wide. Its different colour lets the
    // round trip notice pixels that came back in the wrong place.
    source[3] = 0xFFFF0000;
    const std::vector<uint8_t> png = encode_png(source.data(), 4, 2);
    // A failed ASSERT returns from this helper but not from the test that called it. The caller
    // then carries on with a sample that has neither picture nor title, so later failures about
    // those may start here.
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(kstv_ui_image_decode_memory(png.data(), static_cast<int32_t>(png.size()), &pixels, &image.px_width,
                                          &image.px_height),
              0);
    // The image keeps the buffer the decoder returned, not `source`, which is gone once this
    // function ends.
    image.pixels = pixels;
    e.images.push_back(image);
    e.setup.properties[0] = "Sample title";
}

// One editor saves the sample and a second one loads it, so nothing can be carried over in memory:
// whatever the checks find came through the file.
TEST(DocxRoundTrip, FormattingSurvivesSaveAndOpen) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "sample.docx").string();
    BareEditor a;
    build_sample(a.editor);
    ASSERT_TRUE(export_docx(a.editor, path));
    BareEditor b;
    // Text already in the editor shows that a load replaces the content; if it appended, the
    // paragraph comparison would fail.
    b.editor.insert_text("old text");
    ASSERT_TRUE(load_docx(b.editor, path));
    TextEditor& e = b.editor;
    EXPECT_EQ(texts_of(e), texts_of(a.editor));
    // A freshly opened document counts as unmodified, and an empty `partial_import` means the
    // reader skipped nothing.
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
    EXPECT_TRUE(e.partial_import.empty());
    // Stops the test here if the count is wrong, because the loop below reads eight entries
    // without a further check.
    ASSERT_EQ(e.para_fmts.size(), 8u);
    // One row for each paragraph in order, with zeros where the sample set nothing. This also
    // catches a format that leaked to a neighbour, such as the page break of paragraph 2 turning
    // up on 3.
    const struct {
        int32_t style, align, list_kind;
        float size;
        bool page_break;
    } want[] = {{1, 1, 0, 18, false}, {0, 0, 0, 0, false}, {14, 0, 0, 0, true}, {15, 0, 0, 0, false},
                {16, 0, 0, 0, false}, {0, 0, 2, 0, false}, {0, 0, 0, 0, false}, {0, 0, 0, 0, false}};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.para_fmts[i].style, want[i].style);
        EXPECT_EQ(e.para_fmts[i].align, want[i].align);
        EXPECT_EQ(e.para_fmts[i].list_kind, want[i].list_kind);
        EXPECT_FLOAT_EQ(e.para_fmts[i].font_size, want[i].size);
        EXPECT_EQ(e.para_fmts[i].page_break_before, want[i].page_break);
    }
    EXPECT_EQ(e.para_fmts[7].indent_level, 2);
    EXPECT_FLOAT_EQ(e.para_fmts[7].first_line, -18);
    EXPECT_FLOAT_EQ(e.para_fmts[7].space_after, 6);
    EXPECT_FLOAT_EQ(e.para_fmts[7].line_spacing, 1.5f);
    e.sync_char_fmts();
    // Runs split where any field changes: "a" bold, "b" plain.
    EXPECT_EQ(e.char_fmts[1][0].flags, kBold);
    EXPECT_EQ(e.char_fmts[1][1].flags, 0u);
    const TextEditor::CharFmt& linked = e.char_fmts[6][3];
    EXPECT_EQ(linked.flags, kItalic);
    EXPECT_EQ(linked.color, 0xFF336699u);
    EXPECT_EQ(linked.font_family, "Liberation Serif");
    EXPECT_EQ(linked.link, "https://example.com/x");
    ASSERT_EQ(e.tables.size(), 1u);
    EXPECT_EQ(e.tables[0].anchor_para, 1);
    EXPECT_EQ(e.tables[0].cells, (std::vector<std::string>{"A", "B", "C", "D"}));
    ASSERT_EQ(e.images.size(), 1u);
    EXPECT_EQ(e.images[0].px_width, 4);
    EXPECT_EQ(e.images[0].px_height, 2);
    // PNG is lossless, so the odd pixel must come back with exactly its colour and at the same
    // index.
    EXPECT_EQ(e.images[0].pixels[3], 0xFFFF0000u);
    EXPECT_EQ(e.setup.properties[0], "Sample title");
}

// A load over a document with longer, formatted paragraphs reuses their rows: every byte gets
// the format a load into a fresh editor gives, with nothing left over from the old document.
TEST(DocxRoundTrip, OpeningOverAFormattedDocumentGivesTheSameFormats) {
    // Two loads of one file are compared: `fresh` starts empty, `over` starts full of formatted
    // text. Differences between them can only come from what `over` held before.
    kstv::test::TempDir dir;
    const std::string path = (dir / "sample.docx").string();
    BareEditor a;
    build_sample(a.editor);
    // Link and family end where the next run has none.
    edit_fmt(a.editor, 7, 0, [&](TextEditor::CharFmt& f) { f.link = "https://example.com/y"; });
    // Paragraph 7 now falls into three runs: byte 0 with a link, byte 1 with a font family, the
    // rest with neither. A loader that writes over an old row has to clear the link at byte 1 and
    // the family at byte 2.
    edit_fmt(a.editor, 7, 1, [&](TextEditor::CharFmt& f) { f.font_family = "DejaVu Sans"; });
    ASSERT_TRUE(export_docx(a.editor, path));
    BareEditor fresh;
    ASSERT_TRUE(load_docx(fresh.editor, path));
    BareEditor over;
    std::string old_text;
    // Twelve paragraphs of 300 bytes outnumber the sample's eight, and each is far longer than the
    // sample's longest line, so the old rows have more than enough room to be reused.
    for (int i = 0; i < 12; ++i) old_text += std::string(300, 'x') + "\n";
    over.editor.insert_text(old_text);
    over.editor.sync_char_fmts();
    // Flags, link and family are set on every old byte, so a field the load forgets to reset shows
    // up wherever the sample leaves it plain.
    for (auto& row : over.editor.char_fmts)
        row.update(0, row.size(), [](TextEditor::CharFmt& f) {
            f.flags = kBold | kItalic;
            f.link = "https://old.example/";
            f.font_family = "Old Family";
        });
    // The first pass loads over the long old text, the second over the result of the first, where
    // the rows already have the right shape.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(load_docx(over.editor, path));
        EXPECT_EQ(texts_of(over.editor), texts_of(fresh.editor));
        over.editor.sync_char_fmts();
        fresh.editor.sync_char_fmts();
        // Compares all rows and all fields at once, so formats added to the sample later are
        // covered without a new check.
        EXPECT_TRUE(over.editor.char_fmts == fresh.editor.char_fmts);
    }
    // Equality alone would also hold if both loads were wrong in the same way, so the fresh
    // editor's three runs are checked against known values as well.
    const auto& row = fresh.editor.char_fmts[7];
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row[0].link, "https://example.com/y");
    EXPECT_TRUE(row[1].link.empty());
    EXPECT_EQ(row[1].font_family, "DejaVu Sans");
    EXPECT_TRUE(row[2].font_family.empty());
    EXPECT_TRUE(row[2].link.empty());
}

TEST(DocxRoundTrip, AnUnreadablePackageLeavesTheDocument) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "bad.docx").string();
    // Three ways to be unreadable: an empty file, one that begins with the zip signature but has
    // no archive behind it, and one that isn't a zip at all.
    for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not really"), std::string("<html>")}) {
        write_file(path, bytes);
        BareEditor b;
        b.editor.insert_text("keep me");
        EXPECT_FALSE(load_docx(b.editor, path));
        // The text must be untouched after the failure, so a load may not clear the editor until
        // it knows the package can be read.
        EXPECT_EQ(b.paragraphs(), (std::vector<std::string>{"keep me"}));
    }
}

// A picture is encoded in memory: a file planted at the old fixed temporary name is neither
// read back into the document nor touched.
TEST(DocxRoundTrip, PicturesNeverPassThroughTheTemporaryFolder) {
    kstv::test::TempDir temp;
    const std::string saved_tmpdir = kstv::platform::temp_dir();
    // From here until the variable is put back, the process's temporary folder is the test's own,
    // which makes it possible to list what saving and opening leave there.
    setenv("TMPDIR", temp.str().c_str(), 1);
    const std::string planted = temp.str() + "/kestova-writer-media-1.png";
    write_file(planted, "planted bytes");
    BareEditor a;
    build_sample(a.editor);
    const std::string path = (temp / "pic.docx").string();
    ASSERT_TRUE(export_docx(a.editor, path));
    // Checked straight after the save, before the load: the writer must not have used the planted
    // name for its own picture.
    EXPECT_EQ(read_file(planted), "planted bytes");
    BareEditor b;
    ASSERT_TRUE(load_docx(b.editor, path));
    ASSERT_EQ(b.editor.images.size(), 1u);
    // The planted bytes aren't a picture at all, so a width of 4 shows that the pixels came from
    // the package.
    EXPECT_EQ(b.editor.images[0].px_width, 4);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.str())) left.push_back(entry.path().filename());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    // The listing is made after both the save and the load, so a temporary file left by either of
    // them would appear as a third name.
    EXPECT_EQ(left, (std::vector<std::string>{"kestova-writer-media-1.png", "pic.docx"}));
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
}

TEST(DocxTextReaders, ParagraphsAndTheCappedText) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "t.docx").string();
    BareEditor a;
    a.editor.insert_text("a\n\nb");
    ASSERT_TRUE(export_docx(a.editor, path));
    // The old entry shows that the reader replaces the vector's content instead of adding to it.
    std::vector<std::string> paragraphs{"stale"};
    ASSERT_TRUE(read_docx_paragraphs(path, paragraphs));
    EXPECT_EQ(paragraphs, (std::vector<std::string>{"a", "", "b"}));
    // The text form ends each paragraph with a line break, the last one too, so "a\n\nb" gains one
    // at the end.
    EXPECT_EQ(read_docx_text(path), "a\n\nb\n");

    // The single "a" moves the two-byte characters to odd offsets. The full text is 1 + 2 × 15000
    // = 30001 bytes, and the expected 23999 is 1 + 2 × 11999: whole characters up to the cut.
    // Without the "a", a cut at an even offset could never split a character.
    std::string long_text = "a";
    for (int i = 0; i < 15000; ++i) long_text += "\xC3\xA9";
    BareEditor c;
    c.editor.insert_text(long_text);
    ASSERT_TRUE(export_docx(c.editor, path));
    const std::string text = read_docx_text(path);
    EXPECT_EQ(text.size(), 23999u);  // the cut falls before a two-byte character
    EXPECT_TRUE(clean_utf8(text));

    write_file(path, "not a package");
    EXPECT_FALSE(read_docx_paragraphs(path, paragraphs));
    // The vector still held the three paragraphs from above, so a failed read has to empty it and
    // not merely return false.
    EXPECT_TRUE(paragraphs.empty());
    EXPECT_EQ(read_docx_text(path), "");
}

TEST(DocxStyles, ImportsAtMost24DistinctFormatsOnce) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "styles.docx").string();
    BareEditor a;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "x";
    a.editor.insert_text(text);
    a.editor.sync_char_fmts();
    // Each of the 30 characters gets its own colour, 0xFF000001 to 0xFF00001E, so the file holds
    // 30 distinct formats, six more than the import takes.
    for (int i = 0; i < 30; ++i) edit_fmt(a.editor, 0, static_cast<size_t>(i), [&](TextEditor::CharFmt& f) { f.color = 0xFF000000u + static_cast<uint32_t>(i + 1); });
    // Just the first character names a font, and the import is expected to report that one and
    // make it the editor's default.
    edit_fmt(a.editor, 0, 0, [&](TextEditor::CharFmt& f) { f.font_family = "Body Face"; });
    ASSERT_TRUE(export_docx(a.editor, path));
    BareEditor b;
    std::string font;
    EXPECT_EQ(import_styles_from(b.editor, path, &font), 24);
    EXPECT_EQ(font, "Body Face");
    EXPECT_EQ(b.editor.default_font_family, "Body Face");
    EXPECT_EQ(b.editor.char_styles.size(), 24u);
    EXPECT_EQ(b.editor.char_styles[0].name, "Importado 1");
    // A second import of the same file adds nothing: the 24 known formats aren't duplicated, and
    // the six left out the first time don't slip in now.
    EXPECT_EQ(import_styles_from(b.editor, path, &font), 0);
    write_file(path, "junk");
    // An unreadable file gives -1, which callers can tell apart from 0, a readable file with
    // nothing new.
    EXPECT_EQ(import_styles_from(b.editor, path, &font), -1);
}

class DocxWindowTest : public ShellTest {
protected:
    // The base set-up runs first because the folder is made under its `home`. The tests save into
    // Documents and write files there directly, and opening a file for writing doesn't create
    // missing folders.
    void SetUp() override {
        ShellTest::SetUp();
        std::filesystem::create_directories(home.str() + "/Documents");
    }
    // A save dialog answered with a path.
    static DialogScript::Step answer_path(const std::string& path) { return type_text_and_accept(path); }
    // Looks for an exact entry among the dialogs the script met, written as in
    // "KestovaFileWindow|Save As"; a partial title doesn't match.
    static bool saw(const DialogScript& s, const std::string& what) {
        return std::find(s.seen().begin(), s.seen().end(), what) != s.seen().end();
    }
};

// The black-box check: a document built by the editor's commands, saved with
// "file.save", read by python3-docx; then opened again.
TEST_F(DocxWindowTest, SavedDocumentReadsTheSameInPythonDocx) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    e.insert_text("Big heading\nbold plain\ncentred");
    e.set_caret(0, 0);
    w->on_command("style.h1");
    e.set_caret(1, 0);
    // The anchor is set at column 0 and the caret then moved to column 4, which selects the word
    // "bold" for the command.
    e.set_anchor();
    e.set_caret(1, 4);
    w->on_command("font.bold");
    // Dropping the selection leaves the centring and the blank page to work from the caret alone.
    e.clear_selection();
    e.set_caret(2, 1);
    w->on_command("par.center");
    // A blank page after "bold plain": two empty paragraphs, each starting a page.
    e.set_caret(1, e.paragraph_length(1));
    w->on_command("ins.blank");
    // The two new paragraphs push "centred" from index 2 to 4, and the lines below rely on that
    // index.
    ASSERT_EQ(texts_of(e), (std::vector<std::string>{"Big heading", "bold plain", "", "", "centred"}));
    e.sync_para_fmts();
    // Size and page break are set on the model directly. Together with the two paragraphs from the
    // blank page, three in a row now start a page.
    e.para_fmts[4].font_size = 18;
    e.para_fmts[4].page_break_before = true;
    TextEditor::Table table;
    // This is the last paragraph, so the file ends with a table and the writer has to add an empty
    // paragraph after it; the reload below expects a sixth paragraph for that reason.
    table.anchor_para = 4;
    table.rows = table.cols = 2;
    table.cells = {"r0c0", "r0c1", "r1c0", "r1c1"};
    e.tables.push_back(table);
    std::vector<uint32_t> px(6, 0xFF00AA00);
    TextEditor::ImageObject image;
    const auto png = encode_png(px.data(), 3, 2);
    ASSERT_EQ(kstv_ui_image_decode_memory(png.data(), static_cast<int32_t>(png.size()), &image.pixels,
                                          &image.px_width, &image.px_height), 0);
    e.images.push_back(image);
    const std::string path = home.str() + "/Documents/built.docx";
    {
        // The script has to be in place before the command runs, since the command itself brings
        // up the chooser that the script answers.
        DialogScript script({answer_path(path)});
        w->on_command("file.save");
        EXPECT_TRUE(saw(script, "KestovaFileWindow|Save As")) << ::testing::PrintToString(script.seen());
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
    EXPECT_EQ(e.path.string(), path);
    const std::vector<std::string> facts = docx_facts(path);
    // Fields are separated by tabs: P is a paragraph's style and text, R a run's flags and text, C
    // a table cell's row, column and text. An empty field means a plain style or run.
    const std::vector<std::string> expected = {
        "P\tHeading1\tBig heading", "R\t\tBig heading", "P\t\tbold plain", "R\tb\tbold", "R\t\t plain",
        "P\t\tcentred",             "R\t\tcentred",     "C\t0\t0\tr0c0", "C\t0\t1\tr0c1", "C\t1\t0\tr1c0",
        "C\t1\t1\tr1c1",            "PICTURES\t1"};
    // Each fact is looked up on its own, so extra lines and a different order don't fail the test,
    // while a missing one is printed with the full list.
    for (const std::string& fact : expected)
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end())
            << fact << " missing from:\n" << ::testing::PrintToString(facts);

    // Opened again: the same runs, size, styles and page-break flags.
    BareEditor b;
    ASSERT_TRUE(load_docx(b.editor, path));
    // The package ends with the paragraph the writer puts after a closing table.
    EXPECT_EQ(texts_of(b.editor), (std::vector<std::string>{"Big heading", "bold plain", "", "", "centred", ""}));
    EXPECT_EQ(b.editor.para_fmts[0].style, 1);
    EXPECT_EQ(b.editor.para_fmts[4].align, 1);
    EXPECT_FLOAT_EQ(b.editor.para_fmts[4].font_size, 18);
    // Paragraphs 2 to 4 start a page and the others don't, including the paragraph added after the
    // table, which must not inherit the break from "centred".
    for (const int p : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(b.editor.para_fmts[static_cast<size_t>(p)].page_break_before, p >= 2 && p <= 4) << p;
    b.editor.sync_char_fmts();
    // Byte 3 is the "d" of "bold" and byte 4 the space after it, so the two checks sit on either
    // side of the run boundary.
    EXPECT_EQ(b.editor.char_fmts[1][3].flags, kBold);
    EXPECT_EQ(b.editor.char_fmts[1][4].flags, 0u);
}

// A document made in the editor, as another reader sees it once saved: every style by its name,
// lists other readers draw, the page setup, a footnote under its reference, a comment with its
// author, a table's merges, widths, borders and fill; then opened again with all of it.
TEST_F(DocxWindowTest, EditorDocumentReadsRightInPythonDocx) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    // This list drives the test three times: it gives the text and styles to build, the names
    // python3-docx should report and the styles expected after reopening. A row's position is its
    // paragraph index.
    const struct {
        int32_t style;
        const char* text;
        const char* name;
    } styles[] = {{11, "Title text", "Title"},     {4, "Subtitle text", "Subtitle"},   {1, "One", "Heading 1"},
                  {2, "Two", "Heading 2"},         {3, "Three", "Heading 3"},          {14, "Four", "Heading 4"},
                  {15, "Five", "Heading 5"},       {16, "Six", "Heading 6"},           {5, "Quoted", "Quote"},
                  {6, "Intense", "Intense Quote"}, {0, "Sales rose", "Normal"}};
    std::string text;
    for (const auto& s : styles) text += std::string(s.text) + "\n";
    e.insert_text(text + "bullet one\nbullet two\nnumber one\nnumber two\nafter");
    e.sync_para_fmts();
    for (size_t i = 0; i < std::size(styles); ++i) e.para_fmts[i].style = styles[i].style;
    const size_t lists = std::size(styles);
    e.para_fmts[lists].list_kind = e.para_fmts[lists + 1].list_kind = 1;
    e.para_fmts[lists + 1].indent_level = 1;
    e.para_fmts[lists + 2].list_kind = e.para_fmts[lists + 3].list_kind = 2;
    e.page_size = 1;  // A4
    e.orientation = 1;
    e.margins = 1;  // narrow: half an inch
    // Index 10, "Sales rose". The caret goes to its end, so the footnote and the comment are
    // attached after the text.
    const int32_t noted = static_cast<int32_t>(lists) - 1;
    e.set_caret(noted, e.paragraph_length(noted));
    {
        // One script serves both commands, and its answers are used in order: the first goes to
        // the footnote's prompt and the second to the comment's. Swapping the commands would swap
        // the texts.
        DialogScript script({DialogScript::type_and_accept("Source: internal sales figures."),
                             DialogScript::type_and_accept("Check this figure")});
        w->on_command("ref.footnote");
        w->on_command("rev.comment.new");
    }
    ASSERT_EQ(e.notes.size(), 1u);
    ASSERT_EQ(e.comments.size(), 1u);
    TextEditor::Table table;
    table.anchor_para = static_cast<int32_t>(lists) + 4;
    table.rows = table.cols = 3;
    // Cells, spans and fills are listed row by row, so row r, column c is at index r × 3 + c. A
    // covered cell has an empty text here.
    table.cells = {"wide", "", "c", "d", "e", "tall", "g", "h", ""};
    // A span of 0 marks a covered cell: "wide" spans two columns and covers index 1, and in the
    // row spans "tall" at index 5 (row 1, column 2) reaches down over index 8.
    table.col_spans = {2, 0, 1, 1, 1, 1, 1, 1, 1};
    table.row_spans = {1, 1, 1, 1, 1, 2, 1, 1, 0};
    // These are proportions, not lengths; the middle column is twice as wide as its neighbours.
    table.col_widths = {1, 2, 1};
    // Index 4 is the centre cell, "e". A fill of 0 means none, which the reader reports as "-",
    // and the top byte of the colour is not part of the reported "FFFF00".
    table.cell_fills = {0, 0, 0, 0, 0xFFFFFF00, 0, 0, 0, 0};
    table.borders = 1;
    e.tables.push_back(table);
    const std::string path = home.str() + "/Documents/made.docx";
    {
        DialogScript script({answer_path(path)});
        w->on_command("file.save");
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::vector<std::string> facts = docx_facts(path);
    std::vector<std::string> expected;
    for (const auto& s : styles) expected.push_back(std::string("S\t") + s.name + "\t" + s.text);
    // Page sizes and margins are in twentieths of a point: 720 is half an inch, and landscape puts
    // A4's long side, 16838, first. A TC line gives row, position in the row, columns spanned,
    // vertical merge and fill. Row 0 has two such lines because its first cell takes up two
    // columns; "tall" starts a merge in row 1 and row 2 continues it.
    const std::vector<std::string> rest = {
        "L\tbullet one\t0\tbullet\t\u2022", "L\tbullet two\t1\tbullet\t\u2022",
        "L\tnumber one\t0\tdecimal\t%1.", "L\tnumber two\t0\tdecimal\t%1.",
        "SEC\t0\t16838\t11906\tlandscape\t720\t720\t720\t720",
        // the note's text follows a space after its mark
        "FN\tSales rose\t Source: internal sales figures.", "CM\tKestova\tCheck this figure\t1",
        "TC\t0\t0\t2\t-\t-", "TC\t0\t1\t1\t-\t-", "TC\t1\t1\t1\t-\tFFFF00", "TC\t1\t2\t1\trestart\t-",
        "TC\t2\t2\t1\tcontinue\t-", "BORDERS\tsingle,single,single,single,single,single"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    for (const std::string& fact : expected)
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end())
            << fact << " missing from:\n" << ::testing::PrintToString(facts);
    // The grid keeps the columns' proportions.
    const auto grid = std::find_if(facts.begin(), facts.end(), [](const std::string& f) { return f.rfind("GRID\t", 0) == 0; });
    // The result is dereferenced next, so the test stops here if no grid line was found.
    ASSERT_NE(grid, facts.end());
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(std::sscanf(grid->c_str(), "GRID\t%d,%d,%d", &a, &b, &c), 3) << *grid;
    // Widths are whole numbers, so rounding gets a little slack. If the first column is off by
    // half a unit, its double is off by one, and the middle column adds its own rounding.
    EXPECT_NEAR(b, 2 * a, 2) << *grid;
    EXPECT_NEAR(c, a, 1) << *grid;

    BareEditor again;
    ASSERT_TRUE(load_docx(again.editor, path));
    const TextEditor& o = again.editor;
    for (size_t i = 0; i < std::size(styles); ++i) EXPECT_EQ(o.para_fmts[i].style, styles[i].style) << i;
    EXPECT_EQ(o.para_fmts[lists + 1].list_kind, 1);
    EXPECT_EQ(o.para_fmts[lists + 1].indent_level, 1);
    EXPECT_EQ(o.para_fmts[lists + 3].list_kind, 2);
    // Page size, orientation and margins are compared as one list, so a failure prints all three
    // together.
    EXPECT_EQ((std::vector<int32_t>{o.page_size, o.orientation, o.margins}), (std::vector<int32_t>{1, 1, 1}));
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_EQ(o.notes[0].text, "Source: internal sales figures.");
    EXPECT_EQ(o.notes[0].anchor_para, noted);
    ASSERT_EQ(o.comments.size(), 1u);
    EXPECT_EQ(o.comments[0].author, "Kestova");
    EXPECT_EQ(o.comments[0].text, "Check this figure");
    ASSERT_EQ(o.tables.size(), 1u);
    // Asked by row and column: the first cell still spans two columns, and the cell at row 1,
    // column 2 still spans two rows.
    EXPECT_EQ(o.tables[0].col_span(0, 0), 2);
    EXPECT_EQ(o.tables[0].row_span(1, 2), 2);
    EXPECT_EQ(o.tables[0].text(1, 2), "tall");
}

// Heading 4 to 6, which no command sets, written by another program: they open as styles 14 to
// 16 and are saved back under the same names.
TEST_F(DocxWindowTest, HeadingsFourToSixFromPythonDocx) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string source = temp.str() + "/headings.docx";
    const auto [ok, out] = run_command(
        "/usr/bin/python3 -c \"import docx, sys\nd = docx.Document()\nfor n in (4, 5, 6): d.add_heading('level %d' % n, "
        "level=n)\nd.add_paragraph('body')\nd.save(sys.argv[1])\" '" + source + "' 2>&1");
    // The command sends its error output to the same pipe, so a Python traceback appears in the
    // failure message.
    ASSERT_TRUE(ok) << out;
    BareEditor b;
    ASSERT_TRUE(load_docx(b.editor, source));
    std::vector<int32_t> styles;
    for (const auto& f : b.editor.para_fmts) styles.push_back(f.style);
    EXPECT_EQ(texts_of(b.editor), (std::vector<std::string>{"level 4", "level 5", "level 6", "body"}));
    EXPECT_EQ(styles, (std::vector<int32_t>{14, 15, 16, 0}));
    const std::string saved = temp.str() + "/saved.docx";
    ASSERT_TRUE(export_docx(b.editor, saved));
    const auto facts = docx_facts(saved);
    // P lines carry the style's identifier, "Heading4" without a space, whereas the S lines of the
    // previous test carry its name, "Heading 4".
    for (const char* fact : {"P\tHeading4\tlevel 4", "P\tHeading5\tlevel 5", "P\tHeading6\tlevel 6"})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
}

// Tab stops of a paragraph python3-docx wrote, and one set in the editor, are on the tab stops
// python3-docx reads from the saved file: position, alignment and leader.
TEST_F(DocxWindowTest, TabStopsKeepTheirPlaceAlignmentAndLeader) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string source = temp.str() + "/tabs.docx";
    // Prints one line per paragraph: the text before its first tab, then position in points,
    // alignment and leader for each stop. The doubled backslash leaves "\t" for Python to
    // interpret.
    const std::string read_stops =
        "import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs:\n    print(p.text.split('\\t')[0] + ':' + "
        "' '.join('%g/%d/%d' % (t.position.pt, t.alignment, t.leader) for t in p.paragraph_format.tab_stops))";
    const auto [ok, out] = run_command(
        "/usr/bin/python3 -c \"import docx, sys\nfrom docx.shared import Pt\nfrom docx.enum.text import WD_TAB_ALIGNMENT as A, "
        "WD_TAB_LEADER as L\nd = docx.Document()\np = d.add_paragraph('name\\tprice')\nt = p.paragraph_format.tab_stops\n"
        "t.add_tab_stop(Pt(72))\nt.add_tab_stop(Pt(216), A.CENTER, L.DOTS)\nt.add_tab_stop(Pt(360), A.RIGHT, L.HEAVY)\n"
        "d.add_paragraph('own\\tstop')\nd.save(sys.argv[1])\" '" + source + "' 2>&1");
    ASSERT_TRUE(ok) << out;
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_docx(e, source));
    ASSERT_EQ(e.para_fmts[0].tab_stops.size(), 3u);
    EXPECT_FLOAT_EQ(e.para_fmts[0].tab_stops[1].position, 216);
    // The paragraph came without stops of its own, so this one begins in the editor at 144 points,
    // while the three above have to survive being read and written again.
    e.para_fmts[1].tab_stops = {{144, 3, 2}};  // decimal, hyphens
    const std::string saved = temp.str() + "/tabs_saved.docx";
    ASSERT_TRUE(export_docx(e, saved));
    const auto [read_ok, stops] = run_command("/usr/bin/python3 -c \"" + read_stops + "\" '" + saved + "' 2>&1");
    ASSERT_TRUE(read_ok) << stops;
    // python-docx's numbers: alignment LEFT 0, CENTER 1, RIGHT 2, DECIMAL 3; leader SPACES 0,
    // DOTS 1, DASHES 2, LINES 3 (a HEAVY line is kept as an underscore line).
    EXPECT_EQ(stops, "name:72/0/0 216/1/1 360/2/3\nown:144/3/2\n");
}

// A package read only in part: its relationships part declares more bytes than the part cap, so
// the reader skips it and keeps the paragraphs.
std::string write_partly_readable_docx(const std::string& path) {
    const std::string body = "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
        "</w:body></w:document>";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // The part is well formed and simply lists no relationships, so the size declared further down
    // is the one reason for the reader to skip it.
    const std::string document_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    EXPECT_TRUE(write_zip(path, {{"[Content_Types].xml", types},
                                 {"_rels/.rels", rels},
                                 {"word/document.xml", document},
                                 {"word/_rels/document.xml.rels", document_rels}}));
    // Done after the package is complete, because it changes the finished file. The entry now
    // claims 300 × 2^20 = 314,572,800 bytes, although its real content is a few lines.
    kstv::test::declare_size(path, "word/_rels/document.xml.rels", 300u << 20);
    // The bytes are read after that change, so the caller compares later saves with the file
    // exactly as the editor opened it.
    return read_file(path);
}

// A file read only in part: the warning when it opens, and its first save asks for a new name
// (Ctrl+S and "file.save" alike) so the original stays byte for byte.
TEST_F(DocxWindowTest, PartialImportWarnsAndTheFirstSaveAsksForAName) {
    const std::string path = home.str() + "/Documents/big.docx";
    const std::string original = write_partly_readable_docx(path);
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    {
        DialogScript script({DialogScript::accept()});
        ASSERT_TRUE(w->open_document(path));
        // Comparing the whole list means exactly one dialog appeared, the warning, and nothing
        // else asked for an answer.
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Open"}));
    }
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix.
    EXPECT_EQ(e.partial_import.rfind("partial import:", 0), 0u) << e.partial_import;
    EXPECT_NE(e.partial_import.find("word/_rels/document.xml.rels over the part size cap"), std::string::npos)
        << e.partial_import;
    EXPECT_EQ(e.read_paragraph(0), "before");
    // Column 6 is the end of "before". The typed character makes the document dirty, so the saves
    // that follow have a change to write.
    e.set_caret(0, 6);
    e.on_char('!');
    ASSERT_NE(kstv_text_document_is_dirty(e.doc), 0);
    {
        DialogScript script({DialogScript::cancel()});
        press(w->window, SDLK_s, KMOD_LCTRL);
        // The key press travels through the window's events, so they are pumped before the
        // script's record is read; the command further down is called directly and needs no pump.
        kstv_ui_test_pump(50);
        EXPECT_TRUE(saw(script, "KestovaFileWindow|Save As")) << ::testing::PrintToString(script.seen());
    }
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("file.save");
        EXPECT_TRUE(saw(script, "KestovaFileWindow|Save As"));
    }
    // Two cancelled choosers later, the original is unchanged, and the next check finds the edit
    // still marked unsaved.
    EXPECT_EQ(read_file(path), original);
    EXPECT_NE(kstv_text_document_is_dirty(e.doc), 0);
    const std::string copy = home.str() + "/Documents/copy.docx";
    {
        DialogScript script({answer_path(copy)});
        press(w->window, SDLK_s, KMOD_LCTRL);
        kstv_ui_test_pump(50);
    }
    EXPECT_EQ(read_file(path), original);
    EXPECT_TRUE(std::filesystem::exists(copy));
    // The save under a new name moves the editor over to the copy and clears the partial-import
    // note, so the original is no longer the file being edited.
    EXPECT_EQ(e.path.string(), copy);
    EXPECT_TRUE(e.partial_import.empty());
    // Later saves of the copy go over it without asking.
    e.on_char('?');
    {
        // With no answers prepared, a dialog would show up in the script's record, which has to
        // stay empty.
        DialogScript script({});
        press(w->window, SDLK_s, KMOD_LCTRL);
        kstv_ui_test_pump(50);
        EXPECT_TRUE(script.seen().empty()) << ::testing::PrintToString(script.seen());
    }
    // A clean document shows that the silent save did take place, and that the key press wasn't
    // simply ignored.
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
}

}  // namespace
}  // namespace kestova::writer::test
