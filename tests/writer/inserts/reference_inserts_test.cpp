// References, notes, page and paragraph-block inserts and the generated lists in the program's
// editor window: the paragraphs, their formats and the editor's records read back.
#include "inserts_support.hpp"
#include "virtual_keys.hpp"

namespace kestova::writer::test {
namespace {

class ReferenceInsertsTest : public InsertWindowTest {
protected:
    const TextEditor::ParaFmt& fmt(int32_t p) {
        e->sync_para_fmts();
        return e->para_fmts.at(static_cast<size_t>(p));
    }
    std::vector<int32_t> para_styles() {
        e->sync_para_fmts();
        std::vector<int32_t> out;
        for (const auto& f : e->para_fmts) out.push_back(f.style);
        return out;
    }
};

TEST_F(ReferenceInsertsTest, NotesShareOneCounterAndTheNumbering) {
    for (const int32_t numbering : {0, 1, 2}) {
        text({"one two"});
        e->note_numbering = numbering;
        caret_at(0, 3);
        run("ref.footnote", {type("first")});
        run("ref.footnote", {type("second")});
        caret_at(0, 0);
        run("ref.endnote", {type("last")});
        run("ref.endnote", {DialogScript::cancel()});
        ASSERT_EQ(e->notes.size(), 3u);
        // Numbered by where their marks stand: the endnote put before the footnotes comes first.
        const int32_t numbers[3] = {2, 3, 1};
        for (size_t i = 0; i < 3; ++i) {
            const TextEditor::Note& note = e->notes[i];
            EXPECT_EQ(note.number, numbers[i]);
            EXPECT_EQ(note.mark, e->note_mark_text(numbers[i])) << numbering;
            EXPECT_EQ(note.endnote, i == 2);
        }
        EXPECT_EQ(e->notes[0].text, "first");
        const std::string m1 = e->note_mark_text(1), m2 = e->note_mark_text(2), m3 = e->note_mark_text(3);
        EXPECT_EQ(paras(), std::vector<std::string>{m1 + "one" + m2 + m3 + " two"}) << numbering;
        // The marks are superscript, the text around them is not.
        EXPECT_EQ(e->char_fmt_at(0, 0).baseline, 1);
        EXPECT_EQ(e->char_fmt_at(0, static_cast<int32_t>(m1.size())).baseline, 0);
        EXPECT_EQ(e->char_fmt_at(0, static_cast<int32_t>(m1.size()) + 3).baseline, 1);
        EXPECT_EQ(e->char_fmt_at(0, static_cast<int32_t>(m1.size() + m2.size() + m3.size()) + 3).baseline, 0);
        // One undo takes the last mark away with the renumbering it caused.
        run("edit.undo");
        EXPECT_EQ(paras(), std::vector<std::string>{"one" + m1 + m2 + " two"}) << numbering;
        EXPECT_EQ(e->note_counter, 3);
        // ... and the note with it, the others' numbers and marks back as they were.
        ASSERT_EQ(e->notes.size(), 2u);
        EXPECT_EQ(e->notes[0].number, 1);
        EXPECT_EQ(e->notes[0].mark, m1);
        EXPECT_EQ(e->notes[1].mark, m2);
        // Redo brings all three back, every mark raised.
        run("edit.redo");
        EXPECT_EQ(paras(), std::vector<std::string>{m1 + "one" + m2 + m3 + " two"}) << numbering;
        ASSERT_EQ(e->notes.size(), 3u);
        EXPECT_EQ(e->notes[2].mark, m1);
        EXPECT_TRUE(e->notes[2].endnote);
        for (const size_t at : {size_t{0}, m1.size() + 3, m1.size() + m2.size() + 3})
            EXPECT_EQ(e->char_fmt_at(0, static_cast<int32_t>(at)).baseline, 1) << at;
        EXPECT_EQ(e->char_fmt_at(0, static_cast<int32_t>(m1.size())).baseline, 0);
    }
    EXPECT_EQ(e->note_mark_text(3), "iii");
}

// Backspace or Delete on a note's mark takes the note away with its whole mark, and the notes
// after it are numbered again, in one step that undo takes back.
TEST_F(ReferenceInsertsTest, ErasingANotesMarkTakesTheNoteAway) {
    for (const int32_t numbering : {0, 2}) {
        SCOPED_TRACE(numbering);
        text({"one two three"});
        e->note_numbering = numbering;
        caret_at(0, 3);
        run("ref.footnote", {type("first")});
        caret_at(0, static_cast<int32_t>(e->read_paragraph(0).find(" three")));
        run("ref.footnote", {type("second")});
        caret_at(0, static_cast<int32_t>(e->read_paragraph(0).size()));
        run("ref.footnote", {type("third")});
        const std::string m1 = e->note_mark_text(1), m2 = e->note_mark_text(2), m3 = e->note_mark_text(3);
        ASSERT_EQ(paras(), std::vector<std::string>{"one" + m1 + " two" + m2 + " three" + m3});
        // Backspace just after the first mark.
        caret_at(0, static_cast<int32_t>(3 + m1.size()));
        e->on_key(kBack, false, false);
        EXPECT_EQ(paras(), std::vector<std::string>{"one two" + m1 + " three" + m2});
        ASSERT_EQ(e->notes.size(), 2u);
        EXPECT_EQ(e->notes[0].text, "second");
        EXPECT_EQ(e->notes[0].number, 1);
        EXPECT_EQ(e->notes[1].mark, m2);
        // Delete on the first byte of what is now the last mark ("ii" as roman numbers).
        caret_at(0, static_cast<int32_t>(std::string("one two" + m1 + " three").size()));
        e->on_key(kDelete, false, false);
        EXPECT_EQ(paras(), std::vector<std::string>{"one two" + m1 + " three"});
        ASSERT_EQ(e->notes.size(), 1u);
        EXPECT_EQ(e->notes[0].text, "second");
        // Each erase is one step: two undos give back all three notes and their marks.
        run("edit.undo");
        run("edit.undo");
        EXPECT_EQ(paras(), std::vector<std::string>{"one" + m1 + " two" + m2 + " three" + m3});
        ASSERT_EQ(e->notes.size(), 3u);
        EXPECT_EQ(e->notes[0].text, "first");
        EXPECT_EQ(e->notes[0].mark, m1);
        // Plain text next to a mark erases as before.
        caret_at(0, 2);
        e->on_key(kBack, false, false);
        EXPECT_EQ(e->notes.size(), 3u);
    }
}

TEST_F(ReferenceInsertsTest, CaptionsKeepCountingAndTheTableOfFiguresListsThem) {
    text({"Body"});
    run("ref.caption", {type("One")});
    run("ref.caption", {type("Two")});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Body", "Figure 1: One", "Figure 2: Two"}));
    // Deleting the first caption does not give its number back.
    e->clear_selection();
    e->set_caret(1, 0);
    e->anchor_para = 0;
    e->anchor_offset = 4;
    e->set_caret(1, 13);
    e->delete_selection();
    caret_at(1, 13);
    run("ref.caption", {type("Three")});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Body", "Figure 2: Two", "Figure 3: Three"}));
    styles({2});
    run("ref.figures");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Table of Figures", "Figure 1", "Figure 2", "Figure 3", "Body",
                                                 "Figure 2: Two", "Figure 3: Three"}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{1, 0, 0, 0, 2, 0, 0}));
    // Without captions the command only says so.
    text({"x"});
    e->caption_counter = 0;
    const auto dialogs = run("ref.figures", {DialogScript::accept()});
    EXPECT_EQ(dialogs, std::vector<std::string>{"KestovaPromptWindow|Table of Figures"});
    EXPECT_EQ(paras(), std::vector<std::string>{"x"});
}

TEST_F(ReferenceInsertsTest, CitationsBookmarksAndCrossReferences) {
    const struct {
        const char* source;
        const char* inserted;
    } citations[] = {{"Smith, 2020, T", "(Smith)"}, {"NoComma", "(NoComma)"}, {", lead", "()"}};
    text({""});
    for (const auto& c : citations) {
        text({""});
        run("ref.citation", {type(c.source)});
        EXPECT_EQ(paras(), std::vector<std::string>{c.inserted}) << c.source;
    }
    // The sources in order, each a paragraph of its own after the Heading 1 title at the end.
    text({"Start", "End"});
    caret_at(0, 5);
    run("ref.citation", {type("Smith, 2020, T")});
    run("ref.citation", {type("Jones, 2019")});
    run("ref.citation", {DialogScript::cancel()});
    run("ref.bibliography");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Start(Smith)(Jones)", "End", "Bibliography", "Smith, 2020, T",
                                                 "Jones, 2019"}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{0, 0, 1, 0, 0}));
    int32_t p = 0, o = 0;
    e->caret(&p, &o);
    EXPECT_EQ(p, 4);
    EXPECT_EQ(o, 11);

    // One bookmark and two Heading 2 paragraphs: three candidates, the bookmark first.
    text({"Intro", "Part A", "Part B", "Sub"});
    styles({0, 2, 2, 4});
    caret_at(0, 5);
    run("ins.bookmark", {type("here")});
    ASSERT_EQ(e->bookmarks.size(), 1u);
    // The bookmark marks its marker.
    EXPECT_EQ(e->bookmarks[0], (TextEditor::Bookmark{"here", 0, 5, 0, 11}));
    e->bookmarks.push_back({"_GoBack", 1, 0, 1, 0});  // a file's hidden bookmark is not offered
    caret_at(3, 3);
    run("ins.crossref", {DialogScript::choose_row(0)});
    run("ref.crossref", {DialogScript::choose_row(2)});
    run("ref.crossref", {DialogScript::choose_row(9)});  // past the end: the last, Part B
    EXPECT_EQ(paras(), (std::vector<std::string>{"Intro[here]", "Part A", "Part B",
                                                 "Sub(see: Bookmark: here)(see: H2: Part B)(see: H2: Part B)"}));
    text({"plain"});
    e->bookmarks.clear();
    const auto none = run("ins.crossref", {DialogScript::accept()});
    EXPECT_EQ(none, std::vector<std::string>{"KestovaPromptWindow|Cross-reference"});
}

TEST_F(ReferenceInsertsTest, ParagraphBlocksAndBreaks) {
    // A rule in abc|def.
    text({"abcdef"});
    caret_at(0, 3);
    run("ins.hline");
    EXPECT_EQ(paras(), (std::vector<std::string>{"abc", "", "def"}));
    EXPECT_EQ(fmt(1).border, 2);
    EXPECT_TRUE(fmt(1).no_spacing);
    EXPECT_EQ(fmt(0).border, 0);
    int32_t p = 0, o = 0;
    e->caret(&p, &o);
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(2, 0));

    // A blank page keeps a selection and starts two pages.
    text({"abcdef"});
    select(0, 1, 0, 3);
    run("ins.blank");
    EXPECT_EQ(paras(), (std::vector<std::string>{"abc", "", "def"}));
    EXPECT_FALSE(fmt(0).page_break_before);
    EXPECT_TRUE(fmt(1).page_break_before);
    EXPECT_TRUE(fmt(2).page_break_before);

    // An equation takes the rest of its paragraph into one centred paragraph.
    text({"abcdef"});
    select(0, 1, 0, 3);
    run("ins.equation");
    EXPECT_EQ(paras(), (std::vector<std::string>{"a", "[ Equation:  E = m c^2 ]def"}));
    EXPECT_EQ(fmt(1).align, 1);
    EXPECT_EQ(e->format_undo_steps(), 0u);

    // A text box at the start of a paragraph leaves an empty one before it.
    text({"abc"});
    caret_at(0, 0);
    run("ins.textbox", {type("Boxed")});
    EXPECT_EQ(paras(), (std::vector<std::string>{"", "Boxedabc"}));
    EXPECT_EQ(fmt(1).border, 1);
    EXPECT_EQ(fmt(1).shading, 0xFFF5F5F5u);

    // Sections count on; a continuous one still gets the small heading.
    text({"ab"});
    caret_at(0, 1);
    run("ins.section", {form({})});
    caret_at(1, e->paragraph_length(1));
    run("ins.section", {form({keep(), choice(1), toggle()})});
    run("ins.section", {DialogScript::cancel()});
    ASSERT_EQ(e->sections.size(), 2u);
    EXPECT_EQ(e->sections[0].name, "Section 1");
    EXPECT_EQ(e->sections[1].name, "Section 2");
    EXPECT_FALSE(e->sections[1].new_page);
    EXPECT_TRUE(e->sections[1].is_protected);
    EXPECT_EQ(paras(), (std::vector<std::string>{"a", "\xE2\x94\x80\xE2\x94\x80 Section: Section 1 \xE2\x94\x80\xE2\x94\x80" "b",
                                                 "\xE2\x94\x80\xE2\x94\x80 Section: Section 2 (protected) \xE2\x94\x80\xE2\x94\x80"}));
    EXPECT_TRUE(fmt(1).page_break_before);
    EXPECT_FALSE(fmt(2).page_break_before);
    EXPECT_EQ(fmt(2).font_size, 10.0f);

    // The signature block goes to the end; an empty signer reads Signer.
    text({"Letter", "Body"});
    caret_at(0, 0);
    run("ins.signature", {form({})});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Letter", "Body", "X ______________________________", "Signer",
                                                 "\xE2\x94\x80\xE2\x94\x80 Signature Line \xE2\x94\x80\xE2\x94\x80"}));
    EXPECT_EQ(fmt(2).border, 1);
    run("ins.signature", {form({typed("Ana"), keep(), typed("a@b.test"), typed("Sign")})});
    EXPECT_EQ(paras().size(), 10u);
    EXPECT_EQ(paras()[6], "Ana");
    EXPECT_EQ(paras()[7], "a@b.test");
    EXPECT_EQ(paras()[9], "Instructions: Sign");

    // The breaks menu: a page break flips the caret paragraph's flag; a column break splits.
    text({"abcd"});
    caret_at(0, 2);
    menu_answers() = {1, 2, 0};
    run("lay.breaks");
    EXPECT_TRUE(fmt(0).page_break_before);
    run("lay.breaks");
    EXPECT_EQ(paras(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(fmt(1).page_break_before);
    run("lay.breaks");
    ASSERT_EQ(menus().size(), 3u);
    EXPECT_EQ(menus()[0].labels, (std::vector<std::string>{"Page Break", "Column Break", "Section Break (Next Page)"}));
    EXPECT_EQ(std::make_pair(menus()[0].x, menus()[0].y), std::make_pair(180, 72));
    run("ins.pagebreak");
    EXPECT_FALSE(fmt(1).page_break_before);
    run("ins.colbreak");
    EXPECT_EQ(paras(), (std::vector<std::string>{"ab", "", "cd"}));
}

TEST_F(ReferenceInsertsTest, PageInserts) {
    // The envelope: the return address, two empty lines, then the delivery lines.
    text({"Letter"});
    styles({1});
    run("mail.envelopes", {form({typed("A, B"), typed("Me, Street")})});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Me, Street", "", "", "        A", " B", "Letter"}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
    text({"x"});
    run("mail.envelopes", {form({})});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Sender, Address, City", "", "", "        Name", " Address", " City", "x"}));
    text({"x"});
    run("mail.envelopes", {DialogScript::cancel()});
    EXPECT_EQ(paras(), std::vector<std::string>{"x"});

    // The cover styles only the title and subtitle.
    text({"Body"});
    select(0, 0, 0, 4);
    run("ins.cover");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Document Title", "Subtitle", "Body"}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(fmt(0).align, 1);
    EXPECT_EQ(fmt(1).align, 1);
    EXPECT_EQ(fmt(2).align, 0);

    // Fontwork: a new centred 36-point line, coloured and bold.
    text({"ab"});
    caret_at(0, 1);
    run("ins.fontwork", {type("Wow"), DialogScript::choose_row(1)});
    EXPECT_EQ(paras(), (std::vector<std::string>{"ab", "Wow"}));
    EXPECT_EQ(fmt(1).align, 1);
    EXPECT_EQ(fmt(1).font_size, 36.0f);
    EXPECT_EQ(e->char_fmt_at(1, 0).color, 0xFFD13438u);
    EXPECT_EQ(e->char_fmt_at(1, 2).flags & records::kBold, records::kBold);

    // The footer prompt replaces the text; an empty answer does not clear it.
    run("ins.footer", {type("Page foot")});
    EXPECT_EQ(e->setup.footer_text, "Page foot");
    EXPECT_TRUE(e->setup.header_footer);
    run("ins.footer", {type("")});
    EXPECT_EQ(e->setup.footer_text, "Page foot");

    // Promote stops at level 8 and heading level 4; a level of 0 stays 0.
    text({"a", "b", "c"});
    e->para_fmts[0].indent_level = 8;
    e->para_fmts[1].indent_level = 2;
    e->outline_levels = {4, 0};
    select(0, 0, 2, 0);
    e->mark_saved();
    const size_t snapshots = e->format_undo_steps();
    run("par.promote");
    EXPECT_EQ(fmt(0).indent_level, 8);
    EXPECT_EQ(fmt(1).indent_level, 3);
    EXPECT_EQ(fmt(2).indent_level, 1);
    EXPECT_EQ(e->outline_levels, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(e->format_undo_steps(), snapshots);
    EXPECT_TRUE(e->is_modified());
}

TEST_F(ReferenceInsertsTest, HeaderFooterPageNumbersAndLineNumbering) {
    text({"x"});
    menu_answers() = {5, 7, 0};
    run("ins.pagenum");
    EXPECT_EQ(e->setup.page_number_position, 4);
    EXPECT_TRUE(e->setup.page_number_field);
    EXPECT_TRUE(e->setup.header_footer);
    run("ins.pagenum");  // removed: the position stays
    EXPECT_FALSE(e->setup.page_number_field);
    EXPECT_EQ(e->setup.page_number_position, 4);
    run("ins.pagenum");
    ASSERT_EQ(menus().size(), 3u);
    EXPECT_EQ(menus()[1].checked[4], true);
    EXPECT_EQ(std::count(menus()[2].checked.begin(), menus()[2].checked.end(), true), 0);
    EXPECT_EQ(menus()[0].labels.size(), 7u);

    run("ins.header", {form({typed("Head"), typed("Foot"), toggle()})});
    EXPECT_EQ(e->setup.header_text, "Head");
    EXPECT_EQ(e->setup.footer_text, "Foot");
    EXPECT_TRUE(e->setup.page_number_field);

    const struct {
        const char* start;
        const char* step;
        int32_t start_value, step_value;
    } numbering[] = {{"0", "1", 1, 1}, {"-5", "3", 1, 3}, {"12abc", "x", 12, 1}, {"99999999999", "2", INT32_MAX, 2}};
    for (const auto& c : numbering) {
        run("lay.linenumbering", {form({toggle(), typed(c.start), typed(c.step), choice(1)})});
        EXPECT_EQ(e->line_number_start, c.start_value) << c.start;
        EXPECT_EQ(e->line_number_step, c.step_value) << c.step;
        EXPECT_TRUE(e->line_numbers_continuous);
        e->line_numbers = false;
    }
}

TEST_F(ReferenceInsertsTest, GeneratedLists) {
    // Table of contents: title (Heading 1), the entries indented by level, then the document.
    text({"A", "B", "C", ""});
    styles({2, 0, 1, 1});
    run("ref.toc");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Table of Contents", "    A", "C", "A", "B", "C", ""}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{1, 0, 0, 2, 0, 1, 1}));
    run("ref.toc.update");  // a second table above the first lists the first one's title
    EXPECT_EQ(paras()[0], "Table of Contents");
    EXPECT_EQ(paras()[1], "Table of Contents");
    EXPECT_EQ(paras()[2], "    A");
    text({"plain"});
    run("ref.toc");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Table of Contents (mark headings with Heading 1/2)", "plain"}));

    // Index: the headings in byte order at the end, upper-case first.
    text({"Zeta", "alpha", "x", "Beta"});
    styles({1, 2, 0, 3});
    run("ref.index");
    EXPECT_EQ(paras(), (std::vector<std::string>{"Zeta", "alpha", "x", "Beta", "Index", "Beta", "Zeta", "alpha"}));
    EXPECT_EQ(para_styles()[4], 1);
    EXPECT_EQ(para_styles()[5], 0);
    EXPECT_TRUE(e->index_present);
    text({"plain"});
    const auto dialogs = run("ref.index", {DialogScript::accept()});
    EXPECT_EQ(dialogs, std::vector<std::string>{"KestovaPromptWindow|Index"});

    // Labels: one label of the default address, or a full page of 30.
    text({"Doc"});
    styles({1});
    run("mail.labels", {form({})});
    EXPECT_EQ(paras(), (std::vector<std::string>{"Name", "Address", "City / ZIP", "Doc"}));
    EXPECT_EQ(para_styles(), (std::vector<int32_t>{0, 0, 0, 1}));
    text({"Doc"});
    run("mail.labels", {form({typed("Ann,  Main St,,Town"), choice(1)})});
    const auto page = paras();
    EXPECT_EQ(std::count(page.begin(), page.end(), "Ann"), 30);
    EXPECT_EQ(std::count(page.begin(), page.end(), " Main St"), 30);
    EXPECT_EQ(std::count(page.begin(), page.end(), "Town"), 30);
    EXPECT_EQ(std::count(page.begin(), page.end(), ""), 29);
    EXPECT_EQ(page.size(), 30u * 3 + 29 + 1);
    EXPECT_EQ(page.back(), "Doc");
    text({"Doc"});
    run("mail.labels", {DialogScript::cancel()});
    EXPECT_EQ(paras(), std::vector<std::string>{"Doc"});
}

}  // namespace
}  // namespace kestova::writer::test
