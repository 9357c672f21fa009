// Header, footer, footnote and comment texts through a save: a file python3-docx wrote, opened in
// Writer, its stories edited as the header dialog, the note edit and a reply edit them (or left
// alone), saved and read back by python3-docx and lxml, then opened again; paragraphs and line
// breaks stay apart.
#include <gtest/gtest.h>

#include "docx_structure.hpp"
#include "documents_support.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

// The header dialog's round: shown with fields as "{PAGE}", the text typed on, stored back.
std::string edited(const std::string& text, const std::string& typed) {
    return docx_structure::fields_from_editing(docx_structure::fields_for_editing(text) + typed);
}

TEST(DocxStoriesRoundTrip, ParagraphsAndLineBreaksStayApartThroughEditAndSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "stories.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + documents_script("make_docx_stories.py") + "' '" + original + "'").c_str()),
              0);
    const std::string br(1, KSTV_LINE_BREAK);
    struct Case {
        const char* name;
        const char* header_typed;  // nullptr: left as read
        const char* footer_typed;
        const char* note_typed;
        const char* comment_typed;
    };
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, nullptr, nullptr},
        {"header edited", " x", nullptr, nullptr, nullptr},
        {"all edited", " x", " y", " z", "\n  > Kestova: w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareEditor bare;
        TextEditor& e = bare.editor;
        ASSERT_TRUE(load_docx(e, original));
        EXPECT_EQ(e.setup.header_text, "Head one" + br + "head two\nHead para");
        EXPECT_EQ(e.setup.footer_text, "Foot one" + br + "foot two\nFoot para");
        ASSERT_EQ(e.notes.size(), 1u);
        // The space after the note's mark is not the note's text.
        EXPECT_EQ(e.notes[0].text, "Note one" + br + "note two\nNote para");
        ASSERT_EQ(e.comments.size(), 1u);
        EXPECT_EQ(e.comments[0].text, "Remark one" + br + "remark two\nRemark para");
        // Drawn, each paragraph and each break is a line of its own.
        EXPECT_EQ(docx_structure::fields_drawn(e.setup.header_text, 1, 1), "Head one\nhead two\nHead para");
        if (c.header_typed != nullptr) e.setup.header_text = edited(e.setup.header_text, c.header_typed);
        if (c.footer_typed != nullptr) e.setup.footer_text = edited(e.setup.footer_text, c.footer_typed);
        if (c.note_typed != nullptr) e.notes[0].text += c.note_typed;
        if (c.comment_typed != nullptr) e.comments[0].text += c.comment_typed;
        const std::string saved = (dir / "saved.docx").string(), twice = (dir / "twice.docx").string();
        ASSERT_TRUE(export_docx(e, saved));
        const auto [ok, out] = run_command("/usr/bin/python3 '" + documents_script("check_docx_stories.py") + "' '" + saved + "' 2>&1");
        ASSERT_TRUE(ok) << out;
        const std::string h = c.header_typed ? c.header_typed : "", f = c.footer_typed ? c.footer_typed : "",
                          n = c.note_typed ? c.note_typed : "", r = c.comment_typed ? " |   > Kestova: w" : "";
        EXPECT_EQ(out, "HDR\tHead one<br>head two | Head para" + h + "\nFTR\tFoot one<br>foot two | Foot para" + f +
                           "\nFN\t Note one<br>note two | Note para" + n + "\nCM\tRemark one<br>remark two | Remark para" +
                           r + "\n");
        // Opened and saved again, nothing moves and no space is gained.
        BareEditor back;
        ASSERT_TRUE(load_docx(back.editor, saved));
        EXPECT_EQ(back.editor.setup.header_text, e.setup.header_text);
        EXPECT_EQ(back.editor.setup.footer_text, e.setup.footer_text);
        ASSERT_EQ(back.editor.notes.size(), 1u);
        EXPECT_EQ(back.editor.notes[0].text, e.notes[0].text);
        ASSERT_EQ(back.editor.comments.size(), 1u);
        EXPECT_EQ(back.editor.comments[0].text, e.comments[0].text);
        ASSERT_TRUE(export_docx(back.editor, twice));
        BareEditor third;
        ASSERT_TRUE(load_docx(third.editor, twice));
        EXPECT_EQ(third.editor.setup.header_text, e.setup.header_text);
        ASSERT_EQ(third.editor.notes.size(), 1u);
        EXPECT_EQ(third.editor.notes[0].text, e.notes[0].text);
        ASSERT_EQ(third.editor.comments.size(), 1u);
        EXPECT_EQ(third.editor.comments[0].text, e.comments[0].text);
    }
}

}  // namespace
}  // namespace kestova::writer::test
