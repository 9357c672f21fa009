// Templates, reused slides, header and footer boxes, hyperlinks, the options forms and the
// built-in macros, and which dialog every command id of these dialogs opens.
#include "deck_support.hpp"

namespace kestova::slides::test {
namespace {

using TemplatesAndReuse = DeckDialogs;
using HeadersAndLinks = DeckDialogs;
using OptionsAndMacros = DeckDialogs;
using DialogIds = DeckDialogs;

// A deck of `n` slides whose first boxes read prefix + number.
Presentation numbered_deck(int n, const std::string& prefix) {
    Presentation d;
    for (int i = 0; i < n; ++i) {
        d.add_blank_slide();
        // The tests look for this text at box index 0, so a blank slide must come without boxes of
        // its own. Numbering starts at 1: index 1 of a "Report " deck reads "Report 2".
        d.slides.back().boxes.push_back(text_box_at(0.1f, 0.05f, 0.8f, 0.15f, prefix + std::to_string(i + 1)));
    }
    return d;
}

TEST_F(TemplatesAndReuse, OnlyRegularPptxFilesAreTemplatesAndOneOpensUntitled) {
    const fs::path folder = home.path() / ".kestova" / "slides" / "templates";
    // A folder whose name ends in .pptx must not be listed as a template. Creating it also creates
    // the templates folder above it.
    fs::create_directories(folder / "sub.pptx");
    w.deck = numbered_deck(2, "Report ");
    // The upper-case extension checks that matching ignores case. The wait matters because the
    // command lists the folder straight afterwards.
    w.export_pptx((folder / "Report.PPTX").string())->wait();
    write_bytes((folder / "old.ppt").string(), "old");
    write_bytes((folder / "notes.txt").string(), "notes");
    // The open deck gets its own content, path and unsaved mark, so the checks can tell that
    // opening a template replaces all three.
    w.deck = numbered_deck(1, "Mine ");
    w.file_path = at("mine.pptx");
    w.dirty = true;

    // The capture has to exist before the command runs, or the log line would be missed.
    LogCapture log;
    const std::vector<ShownDialog> shown = run("file.newtemplate", {pick(0)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "New from Template");
    // Of the four entries in the folder one qualifies, and it is listed without its extension.
    EXPECT_EQ(shown[0].rows, std::vector<std::string>{"Report"});
    ASSERT_EQ(w.deck.slides.size(), 2u);
    EXPECT_EQ(w.deck.slides[1].boxes.at(0).text, "Report 2");
    // The path stays empty so that a later plain save cannot write over the template.
    EXPECT_TRUE(w.file_path.empty());
    EXPECT_FALSE(w.dirty);
    EXPECT_NE(log.text().find("slides: new document from template " + (folder / "Report.PPTX").string()),
              std::string::npos)
        << log.text();

    // Cancelled list: the deck stays.
    run("file.opentemplate", {escape()});
    EXPECT_EQ(w.deck.slides.size(), 2u);
}

TEST_F(TemplatesAndReuse, AnEmptyOrMissingFolderSaysSo) {
    // The test's own home has no templates folder at all. No answer is queued, because a message
    // takes the place of the list.
    const std::vector<ShownDialog> shown = run("file.newtemplate");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Templates");
    EXPECT_EQ(shown[0].text, "No templates saved yet.\nUse File > Save as Template to create one.");
}

TEST_F(TemplatesAndReuse, WithoutAHomeTheWorkingFolderHoldsTheTemplates) {
    const fs::path work = home.path() / "work";
    // Without a home the same .kestova/slides/templates path is looked up under the current
    // folder.
    const fs::path folder = work / ".kestova" / "slides" / "templates";
    fs::create_directories(folder);
    w.export_pptx((folder / "Plain.pptx").string())->wait();
    // The working folder and the environment belong to the whole process, so what is changed here
    // has to be put back for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(work);
    unsetenv("HOME");
    setenv("USERPROFILE", "", 1);  // set but empty counts as unset
    const std::vector<ShownDialog> shown = run("file.newtemplate", {escape()});
    // Everything is restored before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would skip the clean-up.
    setenv("HOME", home.str().c_str(), 1);
    unsetenv("USERPROFILE");
    fs::current_path(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows, std::vector<std::string>{"Plain"});
}

TEST_F(TemplatesAndReuse, ReusedSlidesGoAfterTheCurrentOneInOneUndoEntry) {
    w.deck = numbered_deck(3, "Source ");
    // Notes on the middle source slide show that more than the boxes is carried over.
    w.deck.slides[1].notes = "source notes";
    const std::string source = at("source.pptx");
    w.export_pptx(source)->wait();
    w.deck = numbered_deck(5, "Old ");
    // Slide indexes start at 0, so the current slide is "Old 2" and the reused slides belong at
    // index 2.
    w.current_slide = 1;
    w.undo_stack.clear();

    LogCapture log;
    run("slide.reuse", {pick_file(source)});
    ASSERT_EQ(w.deck.slides.size(), 8u);
    const std::vector<std::string> want = {"Old 1",    "Old 2", "Source 1", "Source 2",
                                           "Source 3", "Old 3", "Old 4",    "Old 5"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(w.deck.slides[i].boxes.at(0).text, want[i]) << i;
    // The middle source slide lands at index 3: insertion begins at 2 and it is one further on.
    EXPECT_EQ(w.deck.slides[3].notes, "source notes");
    // The first reused slide becomes the current one.
    EXPECT_EQ(w.current_slide, 2u);
    EXPECT_EQ(w.undo_stack.size(), 1u);
    EXPECT_NE(log.text().find("slides: reused 3 slides from " + source), std::string::npos) << log.text();
    w.undo();
    EXPECT_EQ(w.deck.slides.size(), 5u);
    // Undo takes all three slides out in one step, and "Old 3" moves back from index 5 to index 2.
    EXPECT_EQ(w.deck.slides[2].boxes.at(0).text, "Old 3");
}

TEST_F(TemplatesAndReuse, RefusedSourcesLeaveTheDeck) {
    // The upper-case extension must be recognised as the old format and get its own message. The
    // second file has an accepted name, but its content is no package, so it fails only when read.
    write_bytes(at("deck.PPT"), "legacy");
    write_bytes(at("broken.pptx"), "not a zip");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {at("deck.PPT"), "Legacy PowerPoint 97-2003 .ppt files are not supported. Save as .pptx first."},
        {at("broken.pptx"), "Could not read the source presentation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<ShownDialog> shown = run("ImportSlideFromFile", {pick_file(c.path)});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        // A refused file leaves the fixture's single slide and no undo entry, so Undo does not
        // offer a step that did nothing.
        EXPECT_EQ(w.deck.slides.size(), 1u);
        EXPECT_TRUE(w.undo_stack.empty());
    }
    run("slide.reuse", {escape()});
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(HeadersAndLinks, PresetBoxesOnOneSlideOrAll) {
    // With the fixture's first slide this makes three, enough to tell "this slide" from "all
    // slides".
    w.deck.add_blank_slide();
    w.deck.add_blank_slide();
    for (Slide& s : w.deck.slides) s.boxes.clear();
    w.undo_stack.clear();
    // The first answer picks the preset, the second where it goes: 0 is the current slide and 1 is
    // all slides.
    run("ins.header", {pick(3), pick(1)});
    for (const Slide& s : w.deck.slides) {
        ASSERT_EQ(s.boxes.size(), 1u);
        const TextBox& b = s.boxes[0];
        EXPECT_EQ(b.text, "CONFIDENTIAL");
        EXPECT_EQ(b.font_size, 54);
        // The top byte is alpha: 0x40 is 64 of 255, about a quarter opaque, so the slide shows
        // through the large text.
        EXPECT_EQ(b.color, 0x40C0392Bu);
        EXPECT_EQ(b.anchor, 1);
        EXPECT_EQ(b.align, 1);
    }
    // One entry covers all three slides, so a single undo clears them together.
    ASSERT_EQ(w.undo_stack.size(), 1u);
    w.undo();
    for (const Slide& s : w.deck.slides) EXPECT_TRUE(s.boxes.empty());

    // The company header: a cancelled prompt keeps "Kestova"; a typed name is used.
    run("ins.header", {pick(2), pick(0), escape()});
    ASSERT_EQ(slide(0).boxes.size(), 1u);
    EXPECT_EQ(slide(0).boxes[0].text, "Kestova");
    EXPECT_TRUE(slide(0).boxes[0].bold);
    run("ins.header", {pick(2), pick(0), type_and_enter("Acme")});
    // The command adds a box each time and leaves the earlier ones, so the newest is read from the
    // back.
    EXPECT_EQ(slide(0).boxes.back().text, "Acme");
    run("ins.header", {pick(1), pick(0)});
    EXPECT_EQ(slide(0).boxes.back().text.size(), 10u);  // YYYY-MM-DD
    run("ins.header", {pick(0), pick(0)});
    // The first preset adds a marked placeholder, not just a box of text.
    EXPECT_EQ(slide(0).boxes.back().placeholder_kind, 3);
    EXPECT_TRUE(slide(0).boxes.back().is_placeholder);
    // The four single-slide inserts above must not have touched the second slide.
    EXPECT_EQ(slide(1).boxes.size(), 0u);
}

TEST_F(HeadersAndLinks, LinksJoinTheEditedBoxOrMakeTheirOwn) {
    const int32_t box = add_box("Word");
    // The reference is good only until another box is added; after the next add_box the test goes
    // through the index instead.
    TextBox& b = slide().boxes[static_cast<size_t>(box)];
    // Two runs, the second bold, show where the link text goes: it joins the last run with a space
    // before it and takes that run's format, so the run count stays 2.
    b.runs = {TextRun{}, TextRun{}};
    b.runs[0].text = "Wo";
    b.runs[1].text = "rd";
    b.runs[1].bold = true;
    w.selected_box = box;
    run("ins.link", {pick(4)});
    EXPECT_EQ(b.text, "Word Next slide");
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_EQ(b.runs[1].text, "rd Next slide");
    // The address, underline and colour belong to the whole box, not to the added words.
    EXPECT_EQ(b.hyperlink, "#next");
    EXPECT_TRUE(b.underline);
    EXPECT_EQ(b.color, 0xFF2E74B5u);
    EXPECT_EQ(w.caret, b.text.size());

    // An empty edited box takes the text without a space; the typed address is kept as typed.
    const int32_t empty = add_box("");
    w.selected_box = empty;
    // The typed address becomes both the link and the visible text, with no scheme added and
    // nothing removed.
    run("ins.link", {pick(0), type_and_enter("javascript:alert(1)")});
    EXPECT_EQ(slide().boxes[static_cast<size_t>(empty)].text, "javascript:alert(1)");
    EXPECT_EQ(slide().boxes[static_cast<size_t>(empty)].hyperlink, "javascript:alert(1)");

    // Without an edited box: a box of its own near the bottom, being edited.
    w.selected_box = -1;
    // The old count is also the index the new box will get, which the selection check below uses.
    const size_t before = slide().boxes.size();
    run("ins.link", {pick(5)});
    ASSERT_EQ(slide().boxes.size(), before + 1);
    const TextBox& own = slide().boxes.back();
    EXPECT_EQ(own.text, "Previous slide");
    EXPECT_EQ(own.hyperlink, "#prev");
    EXPECT_EQ(own.font_size, 18);
    EXPECT_EQ((Rect{own.x, own.y, own.w, own.h}), (Rect{0.1f, 0.85f, 0.8f, 0.08f}));
    EXPECT_EQ(w.selected_box, static_cast<int32_t>(before));

    // An empty custom address or a cancelled list: nothing.
    const size_t entries = w.undo_stack.size();
    // The field is emptied first in case it opens with text, so Return confirms a truly empty
    // address.
    run("ins.link", {pick(0), [](kstv_ui_window* d) {
                         press(d, SDLK_a, KMOD_LCTRL);
                         press(d, SDLK_BACKSPACE);
                         press(d, SDLK_RETURN);
                     }});
    run("ins.link", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
}

TEST_F(OptionsAndMacros, UppercaseTitlesChangesTheRunsAndSurvivesSaveAndOpen) {
    const int32_t box = add_box("");
    TextBox& t = slide().boxes[static_cast<size_t>(box)];
    // The first slide's box is a title placeholder; the second slide's box, added below, is an
    // ordinary one. Both must be changed and counted.
    t.is_placeholder = true;
    t.placeholder_kind = 0;
    t.runs = {TextRun{}, TextRun{}};
    t.runs[0].text = "hello ";
    t.runs[1].text = "wörld 3!";
    t.runs[1].italic = true;
    // The box keeps its text both whole and in runs; this makes the two agree before the macro,
    // which has to change both.
    t.sync_text_from_runs();
    w.deck.add_blank_slide();
    slide(1).boxes.push_back(text_box_at(0.1f, 0.1f, 0.5f, 0.1f, "plain title"));
    const std::vector<ShownDialog> shown = run("tools.macros", {pick(1)});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Macro applied (2 slides).");
    // Only ASCII letters are raised. The ö takes two bytes in UTF-8 and must pass through whole,
    // not be damaged byte by byte.
    EXPECT_EQ(slide(0).boxes[0].text, "HELLO WöRLD 3!");
    EXPECT_EQ(slide(0).boxes[0].runs[0].text, "HELLO ");
    EXPECT_EQ(slide(0).boxes[0].runs[1].text, "WöRLD 3!");
    EXPECT_EQ(slide(1).boxes[0].text, "PLAIN TITLE");

    const std::string path = at("upper.pptx");
    w.export_pptx(path)->wait();
    const ReadBack back = read_back(path);
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.boxes.size(), 2u);
    std::string joined;
    // The reader may return the box in several pieces, so they are joined before comparing.
    for (const std::string& piece : back.boxes[0]) joined += piece;
    EXPECT_EQ(joined, "HELLO WöRLD 3!");
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_EQ(w.deck.slides[0].boxes.at(0).text, "HELLO WöRLD 3!");
}

TEST_F(OptionsAndMacros, OtherMacros) {
    // Three empty slides, one holding a comment only: two go, the first stays, current clamped.
    w.deck.add_blank_slide();
    w.deck.add_blank_slide();
    for (Slide& s : w.deck.slides) s.boxes.clear();
    // A comment does not count as content, so this slide is removed as well. One slide is always
    // left, since a deck needs at least one.
    slide(2).comments.push_back(Comment{});
    // The current slide is one that will be removed, so its index has to come down from 2 to 0.
    w.current_slide = 2;
    run("MacrosMenu", {pick(2)});
    EXPECT_EQ(w.deck.slides.size(), 1u);
    EXPECT_EQ(w.current_slide, 0u);

    run("view.macros", {pick(0)});
    ASSERT_EQ(slide(0).boxes.size(), 1u);
    EXPECT_EQ(slide(0).boxes[0].placeholder_kind, 3);
    const size_t entries = w.undo_stack.size();
    // The slide already has this box, so the second run adds none and reports 0 slides. It still
    // leaves an undo entry, which the counts below rely on.
    const std::vector<ShownDialog> again = run("tools.macros", {pick(0)});
    EXPECT_EQ(again.back().text, "Macro applied (0 slides).");
    EXPECT_EQ(w.undo_stack.size(), entries + 1);

    // The starting state is set by hand so that the macro has both the kind and the flag to
    // change.
    slide(0).transition = 0;
    slide(0).has_transition = false;
    run("tools.macros", {pick(4)});
    EXPECT_EQ(slide(0).transition, 1);
    EXPECT_TRUE(slide(0).has_transition);
    run("tools.macros", {escape()});
    // The two entries are the repeated macro and the transition macro; the cancelled list adds
    // none.
    EXPECT_EQ(w.undo_stack.size(), entries + 2);
}

TEST_F(OptionsAndMacros, OptionsAndAutoCorrectForms) {
    w.handout_per_page = 4;  // not a choice: opens on "1"
    w.show_ruler = false;
    // Confirming without touching a row stores what the form shows, so the 4 is replaced by 1.
    run("tools.options", {fill_form({std::nullopt, std::nullopt, std::nullopt, std::nullopt})});
    EXPECT_EQ(w.handout_per_page, 1);
    // Options belong to the window, not the deck, so they are not undoable.
    EXPECT_TRUE(w.undo_stack.empty());

    // Three Tabs lead from the ruler box to the handout list. Space opens it, and three Downs go
    // from 1 to 6. The first Return takes the choice and the second confirms the form.
    run("OptionsTreeDialog", {[](kstv_ui_window* d) {
            press(d, SDLK_SPACE);  // ruler on
            press(d, SDLK_TAB);
            press(d, SDLK_TAB);
            press(d, SDLK_TAB);
            press(d, SDLK_SPACE);
            press(d, SDLK_DOWN);
            press(d, SDLK_DOWN);
            press(d, SDLK_DOWN);
            press(d, SDLK_RETURN);
            press(d, SDLK_RETURN);
        }});
    EXPECT_TRUE(w.show_ruler);
    EXPECT_EQ(w.handout_per_page, 6);

    LogCapture log;
    run("tools.autocorrect", {escape()});
    EXPECT_TRUE(w.ac_cap_first);
    // Space flips the first box alone, so its flag must go off while the others, as the log line
    // shows, stay on.
    run("tools.autocorrect", {[](kstv_ui_window* d) {
            press(d, SDLK_SPACE);
            press(d, SDLK_RETURN);
        }});
    EXPECT_FALSE(w.ac_cap_first);
    EXPECT_TRUE(w.ac_fix_caps);
    EXPECT_NE(log.text().find("slides: autocorrect flags cap_first=false fix_caps=true cap_sentence=true "
                              "replace_typos=true"),
              std::string::npos)
        << log.text();
}

// The layout chooser's title and names follow the UI language; the choice is the same layout.
TEST_F(DialogIds, TheLayoutChooserInEachLanguage) {
    const struct {
        bool spanish;
        const char* title;
        std::vector<std::string> rows;
    } cases[] = {
        {false, "Slide Layout", {"Title Slide", "Title and Content", "Blank"}},
        {true, "Diseno de diapositiva", {"Diapositiva de titulo", "Titulo y contenido", "En blanco"}},
    };
    for (const auto& c : cases) {
        w.spanish = c.spanish;
        const std::vector<ShownDialog> shown = run("slide.layout", {pick(2)});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].rows, c.rows);
        // The stored value is the row's index, so it must not depend on the language the names are
        // shown in.
        EXPECT_EQ(slide().layout, 2) << c.spanish;
        // Reset so that the next language has to set it again; otherwise the first case's result
        // would pass for both.
        slide().layout = 0;
    }
    w.spanish = false;
}

// Each id opens its command's first dialog (cancelled here).
TEST_F(DialogIds, EveryIdReachesItsDialog) {
    // The table commands need a selected table, and its cells have to be created to match its size
    // first.
    slide().tables.push_back(Table{});
    slide().tables[0].resize_cells();
    w.selected_table_index = 0;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"des.theme", "Themes"}, {"des.colors", "Colors"}, {"des.variants", "Theme Variants"},
        {"des.themevariants", "Theme Variants"}, {"ThemeDialog", "Theme Variants"},
        {"des.designer", "Design Ideas"}, {"des.styles", "Design Ideas"}, {"DesignerDialog", "Design Ideas"},
        {"slide.layout", "Slide Layout"}, {"des.slidesize", "Slide Size"},
        {"des.masterdesign", "Slide Master Design"}, {"des.masterstyle", "Slide Master Design"},
        {"des.master", "Slide Master"}, {"des.masterview", "Slide Master"}, {"view.masterview", "Slide Master"},
        {"view.master", "Slide Master"}, {"SlideMasterPage", "Slide Master"},
        {"des.mastergeom", "Master Placeholder Geometry"}, {"master.geometry", "Master Placeholder Geometry"},
        {"des.masterlayouts", "Master Layouts"}, {"MasterLayouts", "Master Layouts"},
        {"des.placeholder", "Insert Placeholder"}, {"ins.placeholder", "Insert Placeholder"},
        {"master.placeholder", "Insert Placeholder"}, {"ins.table", "Insert Table"},
        {"table.borders", "Border Color"}, {"table.shading", "Shading Color"}, {"table.fill", "Shading Color"},
        {"table.style", "Table Styles"}, {"file.properties", "Document Properties"},
        {"file.signature", "Digital Signature"}, {"file.sign", "Digital Signature"},
        {"ins.header", "Header / Footer"}, {"ins.link", "Insert Hyperlink"},
        {"file.newtemplate", "Templates"}, {"file.opentemplate", "Templates"},
        {"tools.options", "Options"}, {"OptionsTreeDialog", "Options"},
        {"tools.autocorrect", "AutoCorrect Options"}, {"tools.macros", "Macros"}, {"view.macros", "Macros"},
        {"MacrosMenu", "Macros"}, {"view.zoom", "Zoom"}, {"view.handout", "Handouts (per page)"},
    };
    for (const auto& [id, title] : cases) {
        SCOPED_TRACE(id);
        // Escape closes the dialog before it changes anything, so one window serves the whole list
        // and the undo stack must still be empty at the end.
        const std::vector<ShownDialog> shown = run(id, {escape()});
        // This has to stop the test, because the next line reads the first element.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].title, title);
    }
    EXPECT_TRUE(w.undo_stack.empty());

    // The Spanish interface titles them in Spanish, and lists its own rows in Spanish.
    w.spanish = true;
    // Accented letters are written as UTF-8 bytes. A hex escape swallows any hex digits that
    // follow it, so a letter from a to f right after one would need the string to be split.
    const std::vector<std::pair<const char*, const char*>> spanish = {
        {"des.theme", "Temas"}, {"des.colors", "Colores"}, {"des.variants", "Variantes del tema"},
        {"des.slidesize", "Tama\xC3\xB1o de diapositiva"}, {"tools.macros", "Macros"}, {"view.zoom", "Zoom"},
        {"ins.equation", "Insertar ecuaci\xC3\xB3n"},
    };
    for (const auto& [id, title] : spanish) {
        SCOPED_TRACE(id);
        const std::vector<ShownDialog> shown = run(id, {escape()});
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].title, title);
        if (std::string(id) == "des.slidesize") {
            EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"Panor\xC3\xA1mica (16:9)", "Est\xC3\xA1ndar (4:3)",
                                                               "Panor\xC3\xA1mica (16:10)"}));
        }
    }
    w.spanish = false;

    // The file dialog and the prompts are not recorded: the seam sees them.
    for (const auto& [id, title] : std::vector<std::pair<const char*, const char*>>{
             {"slide.reuse", "Reuse Slides"}, {"ImportSlideFromFile", "Reuse Slides"},
             {"view.notesmaster", "Notes Master"}, {"view.notesMaster", "Notes Master"}}) {
        SCOPED_TRACE(id);
        // run keeps its own Dialogs object to itself, so this loop makes one here to read what it
        // saw.
        Dialogs d;
        // Three escapes are queued so that a command that opens several prompts in turn has an
        // answer for each.
        d.queue(escape());
        d.queue(escape());
        d.queue(escape());
        w.on_command(id);
        ASSERT_FALSE(d.seen().empty());
        EXPECT_EQ(d.seen()[0].title, title);
    }
    const size_t entries = w.undo_stack.size();
    // The reset opens no list to answer; it acts at once and must leave exactly one undo entry.
    run("slide.reset");
    EXPECT_EQ(w.undo_stack.size(), entries + 1);
}

}  // namespace
}  // namespace kestova::slides::test
