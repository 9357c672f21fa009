// Tables through a save: a table python3-docx wrote (a table style, centred; merged cells, a
// cell with shading, borders, a margin and vertical alignment, formatted text in cells) opened in
// Writer, saved and read back by python3-docx and lxml; the cell's properties stay with it when
// rows and columns change; and cells whose properties the file should not have held.
#include <gtest/gtest.h>

#include "documents_support.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

std::string cells_of(const std::string& path) {
    const auto [ok, out] = run_command("/usr/bin/python3 '" + documents_script("check_docx_table.py") + "' '" + path + "' 2>&1");
    return ok ? out : "FAILED: " + out;
}

const char* const kStyled =
    "tcBorders[top(color=FF0000,space=0,sz=12,val=double) left(color=FF0000,space=0,sz=12,val=double) "
    "bottom(color=FF0000,space=0,sz=12,val=double) right(color=FF0000,space=0,sz=12,val=double)] "
    "shd(color=auto,fill=FFC000,val=clear) tcMar[left(type=dxa,w=288)] vAlign(val=center)";

// A table's borders through a save: a table style's stay the style's (none written over them),
// borders of the table's own stay as read, and lines taken away in the editor take the style's
// away too.
TEST(DocxTableRoundTrip, TableBordersStayTheFilesOrTheStyles) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "borders.docx").string(), saved = (dir / "saved.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + documents_script("make_docx_table_borders.py") + "' '" + original + "'").c_str()),
              0);
    const auto borders_of = [](const std::string& path) {
        const auto [ok, out] =
            run_command("/usr/bin/python3 '" + documents_script("check_docx_table_borders.py") + "' '" + path + "' 2>&1");
        return ok ? out : "FAILED: " + out;
    };
    const std::string own = "double/12/FF0000";
    const std::string as_read = "TableGrid -\nLightGrid-Accent1 -\n- top=" + own + " left=" + own + " bottom=" + own +
                                " right=" + own + " insideH=" + own + " insideV=" + own + "\n- -\n";
    ASSERT_EQ(borders_of(original), as_read);
    BareEditor bare;
    TextEditor& e = bare.editor;
    ASSERT_TRUE(load_docx(e, original));
    ASSERT_EQ(e.tables.size(), 4u);
    ASSERT_TRUE(export_docx(e, saved));
    EXPECT_EQ(borders_of(saved), as_read);
    // Lines off in the editor: the style's are taken away, the table's own go.
    e.tables[0].borders = 0;
    e.tables[2].borders = 0;
    ASSERT_TRUE(export_docx(e, saved));
    const std::string nil = "nil/None/None";
    EXPECT_EQ(borders_of(saved), "TableGrid top=" + nil + " left=" + nil + " bottom=" + nil + " right=" + nil +
                                     " insideH=" + nil + " insideV=" + nil + "\nLightGrid-Accent1 -\n- -\n- -\n");
}

// Documents that start with a table (tables and paragraphs by turns) or with a picture, pictures
// and tables after one paragraph, and a picture that ends a section keep the order of their body
// (and where the section ends) through a paint, which clamps anchors first, and a save.
TEST(DocxTableRoundTrip, WhatStandsBeforeTheFirstParagraphStaysFirst) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string order = documents_script("make_docx_body_order.py");
    const auto order_of = [&](const std::string& path) {
        const auto [ok, out] = run_command("/usr/bin/python3 '" + order + "' print '" + path + "' 2>&1");
        return ok ? out : "FAILED: " + out;
    };
    const struct {
        const char* script;
        const char* mode;
        const char* body;
    } cases[] = {
        {"make_docx_table_borders.py", "", "tbl p tbl p tbl p tbl p sectPr\n"},
        {"make_docx_body_order.py", "", "pic p tbl p pic sectPr\n"},
        {"make_docx_body_order.py", "tables", "pic tbl p pic tbl tbl pic p sectPr\n"},
        {"make_docx_body_order.py", "section", "p pic| p sectPr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.mode);
        const std::string original = (dir / "original.docx").string(), saved = (dir / "saved.docx").string();
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + documents_script(c.script) + "' '" + original + "' " + c.mode).c_str()),
                  0);
        ASSERT_EQ(order_of(original), c.body);
        BareEditor bare;
        TextEditor& e = bare.editor;
        ASSERT_TRUE(load_docx(e, original));
        e.tables_clamp_anchors(e.paragraph_count());  // as every paint does first
        ASSERT_TRUE(export_docx(e, saved));
        EXPECT_EQ(order_of(saved), c.body);
    }
}

TEST(DocxTableRoundTrip, CellPropertiesSurviveASaveAndFollowTheirCells) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "table.docx").string(), saved = (dir / "saved.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + documents_script("make_docx_table.py") + "' '" + original + "'").c_str()), 0);
    const std::string before = cells_of(original);
    ASSERT_NE(before.find(kStyled), std::string::npos) << before;
    ASSERT_EQ(before.rfind("TBL tblStyle(val=LightGrid-Accent1) jc(val=center) tblLook(", 0), 0u) << before;
    BareEditor bare;
    TextEditor& e = bare.editor;
    ASSERT_TRUE(load_docx(e, original));
    ASSERT_EQ(e.tables.size(), 1u);
    ASSERT_NE(before.find("2.0 tcW(type=dxa,w=2880) | r2c0{b}\n2.1 tcW(type=dxa,w=2880) | r2c1 more{i}\n"),
              std::string::npos)
        << before;
    // Saved as opened, every cell reads back as the file had it: widths, spans, merges, fill,
    // borders, margin, alignment and the formatted text.
    ASSERT_TRUE(export_docx(e, saved));
    EXPECT_EQ(cells_of(saved), before);
    // Opened again and saved, nothing is gained or lost.
    BareEditor again;
    ASSERT_TRUE(load_docx(again.editor, saved));
    ASSERT_TRUE(export_docx(again.editor, saved));
    EXPECT_EQ(cells_of(saved), before);

    // A cell whose text is edited keeps its runs' formatting: text added at the end or inside a
    // run takes that run's; the other cells' stays, and so do the cell's own properties.
    {
        BareEditor edited;
        ASSERT_TRUE(load_docx(edited.editor, original));
        edited.editor.tables[0].text(2, 0) += "x";
        edited.editor.tables[0].text(2, 1) = "r2c1 much more";
        edited.editor.tables[0].text(1, 0) = "new";
        ASSERT_TRUE(export_docx(edited.editor, saved));
        const std::string got = cells_of(saved);
        EXPECT_NE(got.find("2.0 tcW(type=dxa,w=2880) | r2c0x{b}\n2.1 tcW(type=dxa,w=2880) | r2c1 much more{i}\n"),
                  std::string::npos)
            << got;
        EXPECT_NE(got.find(std::string(kStyled) + " | new\n"), std::string::npos) << got;
        EXPECT_NE(got.find("| <center>r0c2\n"), std::string::npos) << got;
    }

    // A table style chosen here replaces the file's; its alignment and look stay.
    {
        BareEditor restyled;
        ASSERT_TRUE(load_docx(restyled.editor, original));
        restyled.editor.tables[0].style = 2;
        ASSERT_TRUE(export_docx(restyled.editor, saved));
        const std::string got = cells_of(saved);
        EXPECT_EQ(got.rfind("TBL ", 0), 0u) << got;
        EXPECT_EQ(got.find("tblStyle"), std::string::npos) << got;
    }

    // Rows and columns come and go: the styled cell keeps its look (the edits drop the merges).
    struct Step {
        const char* what;
        void (*edit)(TextEditor&);
        const char* line;  // the styled cell's place, "row.index"
    };
    const Step steps[] = {
        {"row above", [](TextEditor& t) { t.table_insert_row(0, 1); }, "2.0 "},
        {"column before", [](TextEditor& t) { t.table_insert_column(0, 0); }, "1.1 "},
        {"row above deleted", [](TextEditor& t) { t.table_delete_row(0, 0); }, "0.0 "},
        {"column before deleted", [](TextEditor& t) {
             t.table_insert_column(0, 0);
             t.table_delete_column(0, 0);
         }, "1.0 "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        BareEditor edited;
        ASSERT_TRUE(load_docx(edited.editor, original));
        step.edit(edited.editor);
        ASSERT_TRUE(export_docx(edited.editor, saved));
        const std::string got = cells_of(saved);
        const std::string want = std::string(step.line) + "tcW(type=dxa,w=";
        const size_t at = got.find(want);
        ASSERT_NE(at, std::string::npos) << got;
        const std::string line = got.substr(at, got.find('\n', at) - at);
        EXPECT_NE(line.find(kStyled), std::string::npos) << got;
        EXPECT_NE(line.find("| r1c0"), std::string::npos) << got;
        EXPECT_EQ(got.find("tcBorders"), got.rfind("tcBorders")) << got;  // on that cell alone
    }
}

// Properties of other namespaces, a cell far too long, and kept properties that are not
// well-formed: the cells open, save and read back; what cannot be written goes.
TEST(DocxTableRoundTrip, HostileCellPropertiesOpenAndSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    std::string huge = "<w:tcMar>";
    for (int i = 0; i < 20000; ++i) huge += "<w:left w:w=\"1\"/>";
    huge += "</w:tcMar>";
    const std::string body =
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>"
        "<w:tc><w:tcPr><w:vAlign w:val=\"bottom\"/><x:odd xmlns:x=\"urn:x\"/>"
        "<w:tcBorders><w:top w:val=\"single\" x:a=\"1\" xmlns:x=\"urn:x\"/></w:tcBorders></w:tcPr>"
        "<w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:tcPr>" + huge + "<w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc>"
        "</w:tr><w:tr>"
        // Formatted cells that hold marks and links the package numbers anew: written from their text.
        "<w:tc><w:p><w:bookmarkStart w:id=\"3\" w:name=\"m\"/><w:r><w:rPr><w:b/></w:rPr><w:t>c</w:t></w:r>"
        "<w:bookmarkEnd w:id=\"3\"/></w:p></w:tc>"
        "<w:tc><w:p><w:hyperlink r:id=\"rId9\" xmlns:r=\"urn:r\"><w:r><w:rPr><w:i/></w:rPr><w:t>d</w:t></w:r>"
        "</w:hyperlink></w:p></w:tc></w:tr></w:tbl><w:p/>";
    kstv::test::TempDir dir;
    const std::string path = (dir / "hostile.docx").string(), saved = (dir / "saved.docx").string();
    ASSERT_TRUE(write_zip(path, {{"word/document.xml", "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + w +
                                                           "\"><w:body>" + body + "</w:body></w:document>"}}));
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, path));
    ASSERT_EQ(bare.editor.tables.size(), 1u);
    EXPECT_EQ(bare.editor.tables[0].cells, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Damaged kept properties in the editor's record are not written either.
    bare.editor.tables[0].cell_props.resize(2);
    bare.editor.tables[0].cell_props[1] = "<w:tcPr><w:vAlign w:val=\"top\"/><w:tcMar>";
    ASSERT_TRUE(export_docx(bare.editor, saved));
    // The element of another namespace goes, and so does the attribute of one on the border.
    EXPECT_EQ(cells_of(saved), "TBL \n"
                               "0.0 tcW(type=dxa,w=2000) tcBorders[top(val=single)] vAlign(val=bottom) | a\n"
                               "0.1 tcW(type=dxa,w=2000) | b\n"
                               "1.0 tcW(type=dxa,w=2000) | c\n"
                               "1.1 tcW(type=dxa,w=2000) | d\n");
}

}  // namespace
}  // namespace kestova::writer::test
