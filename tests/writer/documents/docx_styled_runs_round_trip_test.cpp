// Looks that a file's styles give, through a save: a file python3-docx wrote with Normal, Title
// and Heading 1 redefined, runs in character styles and a formatted header, opened in Writer, its body
// edited or left alone, saved and read back by python3-docx, then opened again. A file of this
// program's own keeps the editor's looks of its styles.
#include <gtest/gtest.h>

#include "documents_support.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

using records::kBold;

// The format of the byte at `offset` of paragraph `p`.
TextEditor::CharFmt fmt_at(const TextEditor& e, int32_t p, size_t offset) {
    const CharRuns& row = e.char_fmts[static_cast<size_t>(p)];
    return row.runs()[row.run_at(offset)].fmt;
}

TEST(DocxStyledRunsRoundTrip, StyleLooksAndCharacterStylesStayThroughOpenAndSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "styled.docx").string();
    const std::string maker = std::string(kstv::test::source_dir()) + "/tests/writer/paint/make_styled_runs_docx.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + maker + "' '" + original + "'").c_str()), 0);
    const std::string expected_body =
        "Title 30 C00000 | Big title/-/-/-\n"
        "Heading 1 20 0000FF | Blue heading/-/-/-\n"
        "Normal - 800080 | Plain /-/-/- strong/b/-/-  and /-/-/- loud/b/008000/16  quiet/-/008000/16";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "body edited" : "as read");
        BareEditor bare;
        TextEditor& e = bare.editor;
        ASSERT_TRUE(load_docx(e, original));
        ASSERT_EQ(e.paragraph_count(), 3);
        // The file's own definitions of the editor's styles.
        struct Look {
            int32_t p;
            float size;
            uint32_t colour, bits;
        };
        for (const Look& want : {Look{0, 30, 0xffc00000, 0}, Look{1, 20, 0xff0000ff, kBold}}) {
            const TextEditor::ParaFmt& f = e.para_fmts[static_cast<size_t>(want.p)];
            EXPECT_TRUE(f.file_look) << want.p;
            EXPECT_FLOAT_EQ(f.file_look_size, want.size) << want.p;
            EXPECT_EQ(f.file_look_color, want.colour) << want.p;
            EXPECT_EQ(f.file_look_bits, want.bits) << want.p;
        }
        EXPECT_EQ(fmt_at(e, 1, 0).font_family, "Arial");
        // The default paragraph style's font and colour for the Normal paragraph.
        EXPECT_EQ(fmt_at(e, 2, 0).font_family, "DejaVu Serif");
        EXPECT_EQ(e.para_fmts[2].text_color, 0xff800080u);
        // Character styles, and a run's own bold over its style's.
        struct Run {
            size_t at;
            uint32_t flags, colour;
            float size;
        };
        for (const Run& want : {Run{0, 0, 0, 0}, Run{6, kBold, 0, 0}, Run{17, kBold, 0xff008000, 16},
                                Run{22, 0, 0xff008000, 16}}) {
            const TextEditor::CharFmt f = fmt_at(e, 2, want.at);
            EXPECT_EQ(f.flags, want.flags) << want.at;
            EXPECT_EQ(f.color, want.colour) << want.at;
            EXPECT_FLOAT_EQ(f.size, want.size) << want.at;
        }
        std::string body = expected_body;
        if (edited) {
            kstv_text_document_insert(e.doc, 0, 9, "!", 1, nullptr);
            e.sync_char_fmts();
            body.replace(body.find("Big title"), 9, "Big title!");
        }
        const std::string saved = (dir / "saved.docx").string();
        ASSERT_TRUE(export_docx(e, saved));
        const auto [ok, out] =
            run_command("/usr/bin/python3 '" + documents_script("check_docx_styled_runs.py") + "' '" + saved + "' 2>&1");
        ASSERT_TRUE(ok) << out;
        EXPECT_EQ(out, body + "\nHDR | Bold head/b/-/-  and /-/-/- red/-/FF0000/-\n");
        // Opened again, the looks are the same.
        BareEditor back;
        ASSERT_TRUE(load_docx(back.editor, saved));
        EXPECT_EQ(back.editor.para_fmts[1].file_look_size, 20);
        EXPECT_EQ(fmt_at(back.editor, 2, 17).color, 0xff008000u);
    }
}

TEST(DocxStyledRunsRoundTrip, AFileOfThisProgramKeepsTheEditorsLooksOfItsStyles) {
    kstv::test::TempDir dir;
    BareEditor bare;
    TextEditor& e = bare.editor;
    e.insert_text("Title\nHeading one\nSubtitle\nQuote\nHeading four");
    e.sync_para_fmts();
    const int32_t styles[] = {11, 1, 4, 5, 14};
    for (size_t p = 0; p < 5; ++p) e.para_fmts[p].style = styles[p];
    for (const int32_t preset : {0, 1}) {
        SCOPED_TRACE(preset);
        e.setup.docx_style_pack = preset;
        const std::string saved = (dir / "own.docx").string();
        ASSERT_TRUE(export_docx(e, saved));
        BareEditor back;
        ASSERT_TRUE(load_docx(back.editor, saved));
        ASSERT_EQ(back.editor.para_fmts.size(), 5u);
        for (size_t p = 0; p < 5; ++p) {
            EXPECT_EQ(back.editor.para_fmts[p].style, styles[p]) << p;
            EXPECT_FALSE(back.editor.para_fmts[p].file_look) << p;
        }
    }
}

}  // namespace
}  // namespace kestova::writer::test
